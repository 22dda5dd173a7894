/*
 * Opens a path read-only and keeps the descriptor only when it names a regular file, recording
 * that file's size. Every failure throws EFileError with the absolute path and the reason.
 */
#include "platform/RegularFile.h"

#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TRegularFile::TRegularFile(const QString& path)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        throw EFileError(OpenErrorText(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    QString reason;
    if (::fstat(fd_, &st) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISDIR(st.st_mode))
        reason = QString::fromLocal8Bit(std::strerror(EISDIR));
    else if (!S_ISREG(st.st_mode))
        reason = QStringLiteral("Not a regular file");
    // The descriptor is closed here because the destructor does not run when the constructor
    // throws.
    if (!reason.isEmpty()) {
        ::close(fd_);
        fd_ = -1;
        throw EFileError(OpenErrorText(path, reason));
    }
    size_ = qint64(st.st_size);
}

TRegularFile::~TRegularFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int TRegularFile::Release()
{
    // After Release the caller owns the descriptor; the destructor sees -1 and closes nothing.
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

QString TRegularFile::OpenErrorText(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), reason);
}
