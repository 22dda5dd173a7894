#include "FuzzSupport.h"

#include "common/WolfReader.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The application object is never destroyed: the fuzzer leaves through exit(),
// and tearing Qt down from an exit handler crashes. The scratch folder is removed
// at exit.
QGuiApplication* application = nullptr;
std::unique_ptr<QTemporaryDir> scratch;
QString scratchPath;

} // namespace

void FuzzInit(int* argc, char*** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    application = new QGuiApplication(*argc, *argv);
    // In memory where the system offers it: every INI and Wolf save syncs its file to
    // the disk, and on a disk those syncs, not the engine, would set the pace.
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    scratch = memory.isDir() && memory.isWritable()
        ? std::make_unique<QTemporaryDir>(memory.filePath() + QStringLiteral("/quill-fuzz-XXXXXX"))
        : std::make_unique<QTemporaryDir>();
    if (!scratch->isValid())
        FuzzFail("cannot create a scratch folder");
    scratchPath = scratch->path() + QLatin1Char('/');
}

const QString& FuzzDir()
{
    return scratchPath;
}

QByteArray FuzzBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString FuzzFile(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = scratchPath + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        FuzzFail("cannot write " + path.toStdString());
    return path;
}

void FuzzFail(const std::string& what)
{
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::abort();
}

void CheckWolfFile(const QString& path, int pageCount, int pageWidth, int pageHeight)
{
    const auto fail = [&](const std::string& what) { FuzzFail(path.toStdString() + ": " + what); };
    try {
        const WolfFile wolf = ReadWolfFile(path);
        if (wolf.pages.size() != size_t(pageCount))
            fail("holds " + std::to_string(wolf.pages.size()) + " pages, not " + std::to_string(pageCount));
        for (const WolfPage& page : wolf.pages)
            if (page.width != pageWidth || page.height != pageHeight || page.image.width != pageWidth
                || page.image.height != pageHeight)
                fail("a page is " + std::to_string(page.width) + " x " + std::to_string(page.height));
    } catch (const WolfFormatError& e) {
        fail(e.what());
    }
}
