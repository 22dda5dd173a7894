#include "engine/wolf/DeviceWrite.h"

#include "platform/Errors.h"

#include <QFileDevice>

namespace {

[[noreturn]] void RaiseDeviceError(QIODevice& device, const char* what)
{
    QString message = QString::fromLatin1(what);
    if (const auto* file = qobject_cast<QFileDevice*>(&device); file && !file->fileName().isEmpty())
        message += QStringLiteral(" \"%1\"").arg(file->fileName());
    if (!device.errorString().isEmpty())
        message += QStringLiteral(": ") + device.errorString();
    throw EFileError(message);
}

} // namespace

void WriteToDevice(QIODevice& device, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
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
