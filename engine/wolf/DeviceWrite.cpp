/*
 * Writes and seeks on a Qt device, turning a failure into an EFileError. The message is built from
 * a fixed text, the file name when the device is a file, and a reason. A file whose write failed
 * without a system reason is reported as out of space.
 */
#include "engine/wolf/DeviceWrite.h"

#include "platform/Errors.h"

#include <QFileDevice>

namespace {

// For example: Stream write error "out.bin": No space left on device.
[[noreturn]] void RaiseDeviceError(QIODevice& device, const char* what)
{
    QString message = QString::fromLatin1(what);
    if (const QString name = DeviceFileName(device); !name.isEmpty())
        message += QStringLiteral(" \"%1\"").arg(name);
    if (const QString reason = DeviceErrorString(device); !reason.isEmpty())
        message += QStringLiteral(": ") + reason;
    throw EFileError(message);
}

} // namespace

void WriteToDevice(QIODevice& device, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    // A device may accept only part of the data, so writing repeats until every byte is taken. A
    // result of zero counts as a failure, so the loop cannot spin forever.
    while (size > 0) {
        const qint64 written = device.write(p, qint64(size));
        if (written <= 0)
            RaiseDeviceError(device, "Stream write error");
        p += written;
        size -= size_t(written);
    }
}

void SeekDevice(QIODevice& device, qint64 position)
{
    if (!device.seek(position))
        RaiseDeviceError(device, "Stream seek error");
}

QString DeviceFileName(const QIODevice& device)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    return file ? file->fileName() : QString();
}

QString DeviceErrorString(const QIODevice& device)
{
    // When the system writes fewer bytes than it was given, Qt's buffered file gives
    // up without a reason of the system's: the disk or the file's quota is full.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    // The reason is matched against Qt's translated "Unknown error" text, so it is replaced only
    // when Qt supplied no reason of its own.
    if (file && (file->error() == QFileDevice::WriteError || file->error() == QFileDevice::ResourceError) &&
        file->errorString() == QIODevice::tr("Unknown error"))
        return QStringLiteral("No space left on device");
    return device.errorString();
}
