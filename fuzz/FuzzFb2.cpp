// Bytes as an FB2 book: parsed into the book model, its description read, its
// cover prepared and the whole book turned into a rich-text document.

#include "FuzzSupport.h"

#include "engine/book/FictionBook2.h"
#include "engine/convert/FB2RVConvertor.h"
#include "engine/richtext/RVReport.h"
#include "engine/richtext/RVStyle.h"
#include "engine/scheme/BookScheme.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"

#include <QBuffer>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer input;
    input.setData(FuzzBytes(data, size));
    input.open(QIODevice::ReadOnly);

    TFictionBook2 book;
    try {
        book.LoadFromStream(input);
    } catch (const EQuillError&) {
        return 0;
    }
    try {
        (void)book.GetAuthors();
        (void)book.GetBookTitle();
        (void)book.GetTranslators();
        (void)book.GetPublisher();
        (void)book.GetISBN();
        (void)book.GetAnnotation();
        TBitmap cover;
        (void)book.GetCoverImage(cover, 120, 160, true, 2);
    } catch (const EQuillError&) {
    }

    // Small pages keep the pictures small; the walk is the same. Hyphenation is off
    // by default and would leave the hyphenator unfuzzed.
    TBookScheme scheme;
    scheme.PageWidth = 160;
    scheme.PageHeight = 200;
    for (TStyleParamsItem& style : scheme.Styles)
        style.Hyphenation = true;
    TRVStyle sheet;
    TReportRichView document;
    document.SetStyle(&sheet);
    TFB2RVConvertor convertor;
    try {
        convertor.Convert(book, document, scheme);
    } catch (const EQuillError&) {
    }
    return 0;
}
