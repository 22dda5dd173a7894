// A picture a book shows many times costs one decoding; the pictures of a book
// together may hold only so many pixels, and a book past that is refused.

#include "FacadeTestSupport.h"
#include "common/TestSupport.h"
#include "engine/facade/QuillConvertor.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Three 1000 x 1000 pictures; the first is shown five times, as a block and inline.
QByteArray PicturesBook()
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
                      "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info><book-title>Pictures"
                      "</book-title></title-info></description><body>";
    for (const char* id : {"p1", "p2", "p3"})
        text += QByteArray("<section><p>Text</p><image l:href=\"#") + id +
                "\"/><p>Inline <image l:href=\"#p1\"/> and <image l:href=\"#P1\"/>.</p></section>";
    text += "</body>";
    const unsigned colours[] = {0x000000, 0x808080, 0xC0C0C0};
    for (int i = 0; i < 3; ++i)
        text += "<binary id=\"p" + QByteArray::number(i + 1) + "\" content-type=\"image/png\">" +
                FlatPngBase64(1000, 1000, colours[i]) + "</binary>";
    return text + "</FictionBook>";
}

} // namespace

TEST(PictureBudget, EachPictureIsDecodedOnceAndTheBookStaysWithinItsPixels)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pictures.fb2");
    WriteFileBytes(path, PicturesBook());
    TQuillConvertor c;
    c.Scheme.EnlargeImages = true; // block and inline pictures differ in size
    c.LoadBook(path);
    c.Book.Pictures().PixelBudget = 3'000'000;
    c.Convert();
    EXPECT_GT(c.PageCount, 0);
    EXPECT_EQ(c.Book.Pictures().Decodes(), 3u);
    c.Convert(); // all made already
    EXPECT_EQ(c.Book.Pictures().Decodes(), 3u);
    EXPECT_LE(c.Book.Pictures().Decoded.Used(), TPictureCache::kDecodedBudget);
    EXPECT_LE(c.Book.Pictures().Prepared.Used(), TPictureCache::kPreparedBudget);

    // One picture too many: the conversion stops with the reason, and every conversion
    // of the book does the same.
    c.Book.Pictures().PixelBudget = 2'500'000;
    c.LoadBook(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(ErrorOf([&] { c.Convert(); }),
                  "The pictures of this book hold more than 2 million pixels together: too many to convert.");
        EXPECT_EQ(c.PageCount, 0);
    }
}
