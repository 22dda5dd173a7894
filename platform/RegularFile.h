#pragma once
// Opening a file for reading without ever blocking: a directory, FIFO or device
// is refused with a clear error instead of hanging the program.

#include <QString>

// A read-only descriptor of a regular file, closed on destruction.
class TRegularFile {
public:
    // Throws EFileError "Cannot open file "<full path>". <reason>".
    explicit TRegularFile(const QString& path);
    ~TRegularFile();
    TRegularFile(const TRegularFile&) = delete;
    TRegularFile& operator=(const TRegularFile&) = delete;

    int Handle() const { return fd_; }
    // The file's size when it was opened.
    qint64 Size() const { return size_; }
    // Hands the descriptor over; the caller closes it from now on.
    int Release();

    // The error text for a file that cannot be opened.
    static QString OpenErrorText(const QString& path, const QString& reason);

private:
    int fd_ = -1;
    qint64 size_ = 0;
};
