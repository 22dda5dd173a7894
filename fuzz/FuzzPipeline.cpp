// Bytes as an FB2 book through the whole road of one book: loaded, converted,
// paginated and saved as a Wolf file.

#include "FuzzSupport.h"

#include "engine/facade/QuillConvertor.h"
#include "engine/facade/SaveWorkers.h"
#include "platform/Errors.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzInit(argc, argv);
    // Two save workers take the threaded path (one draws, both compress) without a
    // thread and fonts per core for every small book; a run may ask for more.
    setenv(kSaveWorkersVariable, "2", 0);
    // One book through the pipeline first fills Qt's font caches, so that the leak
    // check does not rerun every input that only warms them further.
    TQuillConvertor convertor;
    convertor.LoadBook(QStringLiteral(QUILL_FUZZ_BOOK));
    convertor.Convert();
    convertor.SaveWolf(FuzzDir() + QStringLiteral("book.wol"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(QStringLiteral("book.fb2"), data, size);
    TQuillConvertor convertor;
    // Small pages are quicker to draw; the page options follow the input's length,
    // which leaves the book itself well-formed while they vary.
    TBookScheme& scheme = convertor.Scheme;
    scheme.PageWidth = 240;
    scheme.PageHeight = 320;
    scheme.BookColors = 1 + int(size % 2);
    scheme.PageRotate = uint8_t(size / 2 % 3);
    scheme.CoverPage = uint8_t(size / 6 % 3);
    scheme.RotateCover = size / 18 % 2 != 0;
    scheme.ShowFooter = size / 36 % 2 != 0;
    scheme.TOCLevels = int(size / 72 % 4);
    if (scheme.PageRotate != 0)
        scheme.PageHeight = 256; // the turned page's width must pack at 1 bit per pixel
    const bool hyphenate = size / 144 % 2 != 0;
    const bool keep = size / 288 % 2 != 0;
    for (TStyleParamsItem& style : scheme.Styles) {
        style.Hyphenation = hyphenate;
        style.KeepLines = keep;
        style.KeepNext = keep;
        if (size / 576 % 2 != 0)
            style.Alignment = 3; // justified
    }
    scheme.Styles[TStyleKind::SectionTitle].PageBreak = size / 1152 % 2 != 0;

    // Progress stays within 0..100, and a cancel answered to any report leaves a
    // converter that loads, converts and saves the book cleanly afterwards.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    const int cancelAt = int(hash % 16); // the report that answers Cancel; 0 never
    int reports = 0;
    convertor.OnProgress = [&](const QString&, int percent, bool& cancel) {
        if (percent < 0 || percent > 100)
            FuzzFail("progress of " + std::to_string(percent) + "%");
        cancel = ++reports == cancelAt;
    };
    const auto run = [&] {
        if (!convertor.IsBookLoaded())
            convertor.LoadBook(path);
        convertor.Convert();
        if (convertor.PageCount <= 0)
            return;
        const QString wolf = FuzzDir() + QStringLiteral("book.wol");
        QFile::remove(wolf);
        convertor.SaveWolf(wolf);
        // The device's page is the turned one when the scheme turns pages.
        const bool turned = scheme.PageRotate != 0;
        CheckWolfFile(wolf, convertor.PageCount, turned ? scheme.PageHeight : scheme.PageWidth,
                      turned ? scheme.PageWidth : scheme.PageHeight);
    };
    try {
        run();
    } catch (const EUserBreak&) {
        try {
            run();
        } catch (const EQuillError&) {
        }
    } catch (const EQuillError&) {
    }
    return 0;
}
