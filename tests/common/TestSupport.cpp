/*
 * Shared test helpers: paths under the fixture and shared-data folders fixed at build time,
 * one-colour PNGs drawn with QImage, and whole-file reads and writes. Failures go through
 * ADD_FAILURE, which fails the test but lets it continue. Callers therefore still get a value,
 * such as an empty or partial array after a failed read or a failed PNG save.
 */
#include "common/TestSupport.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

QString FixturePath(const QString& name)
{
    return QStringLiteral(QUILL_FIXTURES_DIR "/") + name;
}

QString TestDataPath(const QString& name)
{
    const QString path = QStringLiteral(QUILL_TESTDATA_DIR "/") + name;
    // An absent file gives an empty string, which QUILL_REQUIRE_TESTDATA turns into a skipped
    // test.
    return QFileInfo::exists(path) ? QFileInfo(path).absoluteFilePath() : QString();
}

QByteArray FlatPng(int width, int height, unsigned rgb)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        ADD_FAILURE() << "cannot make a PNG of " << width << " x " << height;
    return png;
}

QByteArray FlatPngBase64(int width, int height, unsigned rgb)
{
    return FlatPng(width, height, rgb).toBase64();
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return f.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write is reported like a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}
