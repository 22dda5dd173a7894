// Bytes as a ZIP archive: every entry listed and extracted by the archive reader,
// then the archive loaded as a book the way the programs open one.

#include "FuzzSupport.h"

#include "engine/facade/QuillConvertor.h"
#include "platform/Errors.h"
#include "platform/ZipReader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(QStringLiteral("book.fb2.zip"), data, size);
    try {
        TZipReader reader(path);
        for (int i = 0; i < reader.EntryCount() && i < 64; ++i) {
            (void)reader.EntryRawName(i);
            (void)reader.EntryName(i);
            try {
                (void)reader.Extract(i);
            } catch (const EZipError&) {
            }
        }
    } catch (const EQuillError&) {
    }

    TQuillConvertor convertor;
    try {
        convertor.LoadBook(path);
        (void)convertor.GetBookTitle();
    } catch (const EQuillError&) {
    }
    // The default Wolf name of a book from an archive never reaches into a folder.
    const QString wolf = convertor.GetDefaultWolName();
    if (wolf.contains(QLatin1Char('/')) || wolf.contains(QLatin1Char('\\')))
        FuzzFail("default Wolf name " + wolf.toStdString());
    return 0;
}
