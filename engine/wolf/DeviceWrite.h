#pragma once
// Checked writes to a Qt device: a short write or a failed seek becomes an EFileError
// that names the file when the device is one.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstddef>

void WriteToDevice(QIODevice& device, const void* data, size_t size);
inline void WriteToDevice(QIODevice& device, const QByteArray& bytes)
{
    WriteToDevice(device, bytes.constData(), size_t(bytes.size()));
}
void SeekDevice(QIODevice& device, qint64 position);

// The file a device writes, empty for any other device.
QString DeviceFileName(const QIODevice& device);
// Why the device's last operation failed, in words; a file that took only part of a
// write has no space left.
QString DeviceErrorString(const QIODevice& device);
