#pragma once
// Reading ZIP archives: list the entries in archive order and extract one into
// memory. The archive is opened by its own (Unicode) file name.

#include "platform/Errors.h"

#include <QByteArray>
#include <QString>

struct zip;

// Any failure of the archive reader; the message names the archive.
class EZipError : public EQuillError {
public:
    using EQuillError::EQuillError;
};

// An entry that inflates to more than the caller takes; whatever size the archive
// declares, the bytes are counted as they come.
class EZipEntryTooLarge : public EZipError {
public:
    using EZipError::EZipError;
};

class TZipReader {
public:
    // Throws EFileError when the file cannot be opened (or is not a regular file)
    // and EZipError when it is not a readable archive.
    explicit TZipReader(const QString& fileName);
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    int EntryCount() const;
    // The entry's name as stored (8-bit text).
    QByteArray EntryRawName(int index) const;
    // The same name as text: UTF-8 when the archive says so or it is valid UTF-8,
    // otherwise read as the DOS code page ZIP archives default to.
    QString EntryName(int index) const;
    // The whole entry, decompressed and checked. Throws EZipEntryTooLarge once more
    // than maxSize bytes come out (or the archive declares more), EZipError else.
    QByteArray Extract(int index, qint64 maxSize = MaxEntrySize) const;

    // An entry larger than this is refused rather than read into memory.
    static constexpr qint64 MaxEntrySize = qint64(1) << 30;

private:
    [[noreturn]] void Fail(const QString& what) const;
    void CheckIndex(int index) const;

    QString fileName_;
    zip* archive_ = nullptr;
};
