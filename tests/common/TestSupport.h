#pragma once
// Paths and small helpers shared by the tests.

#include <QByteArray>
#include <QString>

// tests/fixtures/<name>
QString FixturePath(const QString& name);
// A book of the shared real-book collection; empty when the collection is absent.
QString TestDataPath(const QString& name);
// Skips the current test when the shared collection is not there.
#define QUILL_REQUIRE_TESTDATA(path)                                     \
    do {                                                                 \
        if ((path).isEmpty())                                            \
            GTEST_SKIP() << "shared test data not available";            \
    } while (0)

QByteArray ReadFileBytes(const QString& path);
// A PNG of one flat colour, base64-encoded as a book's binary holds it.
QByteArray FlatPng(int width, int height, unsigned rgb);
QByteArray FlatPngBase64(int width, int height, unsigned rgb);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
