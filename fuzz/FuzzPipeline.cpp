// Bytes as an FB2 book through the whole road of one book: loaded, converted,
// paginated and saved as a Wolf file.

#include "FuzzSupport.h"

#include "engine/facade/QuillConvertor.h"
#include "platform/Errors.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(QStringLiteral("book.fb2"), data, size);
    TQuillConvertor convertor;
    // Small pages of four greys: quicker to draw, and the 2-bit packing is the
    // one with more to go wrong.
    convertor.Scheme.PageWidth = 240;
    convertor.Scheme.PageHeight = 320;
    convertor.Scheme.BookColors = 1 + int(size & 1);
    try {
        convertor.LoadBook(path);
        convertor.Convert();
        if (convertor.PageCount > 0)
            convertor.SaveWolf(FuzzDir() + QStringLiteral("book.wol"));
    } catch (const EQuillError&) {
    }
    return 0;
}
