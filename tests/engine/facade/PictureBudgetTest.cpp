// A picture a book shows many times costs one decoding and one bitmap per size; the
// pictures of a book may hold only so many pixels for the bytes of picture data it
// carries, and a book past that is refused before any picture is decoded.

#include "FacadeTestSupport.h"
#include "common/TestSupport.h"
#include "engine/facade/QuillConvertor.h"
#include "platform/PictureDecoders.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

QByteArray Book(const QByteArray& body, const QByteArray& binaries, const QByteArray& cover = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
           "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info><book-title>Pictures</book-title>" +
           (cover.isEmpty() ? QByteArray() : "<coverpage><image l:href=\"#" + cover + "\"/></coverpage>") +
           "</title-info></description><body>" + body + "</body>" + binaries + "</FictionBook>";
}

QByteArray Binary(const QByteArray& id, const QByteArray& base64)
{
    return "<binary id=\"" + id + "\" content-type=\"image/png\">" + base64 + "</binary>";
}

// The same picture under the ids p0, p1, ..., each shown once as a block.
QByteArray Pages(int count, const QByteArray& base64)
{
    QByteArray body, binaries;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = "p" + QByteArray::number(i);
        body += "<section><p>Page</p><image l:href=\"#" + id + "\"/></section>";
        binaries += Binary(id, base64);
    }
    return Book(body, binaries);
}

// Three 1000 x 1000 pictures; the first is shown five times, as a block and inline.
QByteArray PicturesBook()
{
    QByteArray body, binaries;
    for (const char* id : {"p1", "p2", "p3"})
        body += QByteArray("<section><p>Text</p><image l:href=\"#") + id +
                "\"/><p>Inline <image l:href=\"#p1\"/> and <image l:href=\"#P1\"/>.</p></section>";
    const unsigned colours[] = {0x000000, 0x808080, 0xC0C0C0};
    for (int i = 0; i < 3; ++i)
        binaries += Binary("p" + QByteArray::number(i + 1), FlatPngBase64(1000, 1000, colours[i]));
    return Book(body, binaries);
}

// A PNG header declaring width x height, followed by a few bytes of data and no end.
QByteArray TruncatedPng(int width, int height)
{
    QByteArray png = FlatPng(8, 8, 0xA0A0A4);
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char((uint32_t(width) >> (24 - 8 * i)) & 0xFF);
        png[20 + i] = char((uint32_t(height) >> (24 - 8 * i)) & 0xFF);
    }
    return png.left(33 + 60).toBase64(); // signature, header (its CRC now wrong) and some data
}

// A photograph-like page: smooth shapes with noise, as a scanned page compresses.
QByteArray JpegPage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random() % 16);
            row[x] = qRgb((x * 255 / width + noise) & 0xFF, ((x + y) * 255 / (width + height) + noise) & 0xFF,
                          (y * 255 / height + noise) & 0xFF);
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 75);
    return jpeg;
}

class PictureBudget : public ::testing::Test {
protected:
    void Load(const QByteArray& book)
    {
        const QString path = dir.filePath("pictures.fb2");
        WriteFileBytes(path, book);
        c.LoadBook(path);
    }
    QTemporaryDir dir;
    TQuillConvertor c;
};

} // namespace

TEST_F(PictureBudget, EachPictureIsDecodedOnceAndTheBookStaysWithinItsPixels)
{
    c.Scheme.EnlargeImages = true; // block and inline pictures differ in size
    Load(PicturesBook());
    c.Book.Pictures().PixelBudget = 3'000'000;
    c.Book.Pictures().PixelsPerByte = 0; // flat pictures: their bytes would pay for them
    c.Convert();
    EXPECT_GT(c.PageCount, 0);
    EXPECT_EQ(c.Book.Pictures().Decodes(), 3u);
    c.Convert(); // all made already
    EXPECT_EQ(c.Book.Pictures().Decodes(), 3u);
    EXPECT_LE(c.Book.Pictures().Decoded.Used(), TPictureCache::kDecodedBudget);
    EXPECT_LE(c.Book.Pictures().Prepared.Used(), TPictureCache::kPreparedBudget);

    // One picture too many: the conversion stops with the reason before any picture is
    // decoded, and every conversion of the book does the same.
    Load(PicturesBook());
    c.Book.Pictures().PixelBudget = 2'500'000;
    c.Book.Pictures().PixelsPerByte = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString error = ErrorOf([&] { c.Convert(); });
        EXPECT_TRUE(error.startsWith("The pictures of this book hold 3 million pixels in "))
            << error.toStdString();
        EXPECT_TRUE(error.endsWith(" of picture data, more than can be decoded in a reasonable time (at most 2 "
                                   "million for that much data). Make the book's pictures smaller and convert it "
                                   "again."))
            << error.toStdString();
        EXPECT_EQ(c.PageCount, 0);
        EXPECT_EQ(c.Book.Pictures().Decodes(), 0u);
    }
}

// Every showing of one picture at one size, block or inline, holds the same bitmap.
TEST_F(PictureBudget, APictureShownManyTimesIsHeldOnce)
{
    QByteArray body;
    for (int i = 0; i < 40; ++i)
        body += "<section><image l:href=\"#p\"/><p>Inline <image l:href=\"#P\"/> twice <image "
                "l:href=\"#p\"/>.</p></section>";
    c.Scheme.EnlargeImages = true;
    c.Scheme.BookColors = 2;
    Load(Book(body, Binary("p", FlatPngBase64(1, 1, 0x808080))));
    c.Convert();
    const TReportRichView& document = c.ReportHelper.RichView();
    std::set<const TBitmap*> blocks, inlines;
    for (int i = 0; i < document.ItemCount(); ++i)
        if (const TBitmap* picture = document.ItemPicture(i))
            (picture->Width() == 1 ? inlines : blocks).insert(picture);
    EXPECT_EQ(blocks.size(), 1u);
    EXPECT_EQ(inlines.size(), 1u);
    ASSERT_FALSE(blocks.empty());
    EXPECT_GT((*blocks.begin())->Width(), 100);
    EXPECT_EQ(c.Book.Pictures().Decodes(), 1u);
}

// Pictures declaring far more pixels than their data holds: refused at once when
// together they pass the budget; otherwise each is charged, fails on its data, and
// is dropped, while the book converts.
TEST_F(PictureBudget, PicturesDeclaringHugeSizesAreChargedBeforeDecoding)
{
    Load(Pages(120, TruncatedPng(10000, 10000)));
    EXPECT_TRUE(ErrorOf([&] { c.Convert(); }).startsWith("The pictures of this book hold 12000 million pixels"));
    EXPECT_EQ(c.Book.Pictures().Decodes(), 0u);
    EXPECT_EQ(c.PageCount, 0);

    Load(Pages(3, TruncatedPng(10000, 1000)));
    c.Convert();
    EXPECT_EQ(c.Book.Pictures().Decodes(), 3u);
    EXPECT_GT(c.PageCount, 0);
    EXPECT_EQ(c.ReportHelper.RichView().ItemCount(), 3); // the text only

    // A picture that failed to decode stays charged.
    Load(Pages(2, TruncatedPng(10000, 1000)));
    c.Book.Pictures().PixelBudget = 25'000'000;
    c.Book.Pictures().PixelsPerByte = 0;
    c.Convert();
    EXPECT_EQ(c.Book.Pictures().Decodes(), 2u);
    EXPECT_THROW(c.Book.Pictures().Charge({{"more", {10'000'000, 0}}}), EPicturesTooLarge);
}

// Zero-filled pictures pack hundreds of pixels into a byte: a book of them is refused
// before any is decoded. Photographs and scans hold far fewer pixels a byte, so a book
// of them converts even past the fixed part of the budget.
TEST_F(PictureBudget, TheBudgetGrowsWithTheBytesOfPictureData)
{
    const QByteArray png = FlatPng(2000, 2000, 0x000000);
    ASSERT_GT(4'000'000 / png.size(), int(TPictureCache::kPixelsPerByte)); // packed tighter than any scan
    Load(Pages(6, png.toBase64()));
    c.Book.Pictures().PixelBudget = 10'000'000; // the fixed part, scaled down with the pictures
    EXPECT_TRUE(ErrorOf([&] { c.Convert(); }).startsWith("The pictures of this book hold 24 million pixels"));
    EXPECT_EQ(c.Book.Pictures().Decodes(), 0u);

    // Scanned pages, scaled down: 30 pages of 150 x 200 hold 900,000 pixels, beyond the
    // fixed part, and convert on the bytes they carry.
    const QByteArray page = JpegPage(150, 200);
    ASSERT_LT(30'000 / page.size(), int(TPictureCache::kPixelsPerByte));
    QByteArray body, binaries;
    for (int i = 0; i < 30; ++i) {
        const QByteArray id = "s" + QByteArray::number(i);
        body += "<section><image l:href=\"#" + id + "\"/></section>";
        binaries += "<binary id=\"" + id + "\" content-type=\"image/jpeg\">" + page.toBase64() + "</binary>";
    }
    Load(Book(body, binaries));
    c.Book.Pictures().PixelBudget = 100'000;
    c.Convert();
    EXPECT_EQ(c.PageCount, 30);
    EXPECT_EQ(c.Book.Pictures().Decodes(), 30u);
}

// A page of a scanned comic, 3000 x 4000 in JPEG, costs its real size: 150 of them
// (1,800 million pixels) fit the standard budget.
TEST(PictureCost, ARealSizedScannedPageFitsTheBudget)
{
    const QByteArray page = JpegPage(3000, 4000);
    size_t width = 0, height = 0;
    ASSERT_TRUE(ReadJpegSize(page, width, height));
    EXPECT_EQ(width * height, 12'000'000u);
    std::vector<std::pair<QString, TPictureCost>> book;
    for (int i = 0; i < 150; ++i)
        book.emplace_back(QString::number(i), TPictureCost{width * height, uint64_t(page.size())});
    TPictureCache cache;
    EXPECT_NO_THROW(cache.Charge(book));
}

// The cover is charged when it is asked for, after the bodies' pictures: when it
// alone passes the budget the message offers the way out.
TEST_F(PictureBudget, ACoverPastTheBudgetSaysHowToConvertWithoutIt)
{
    const QByteArray book = Book("<section><p>Text</p><image l:href=\"#p\"/></section>",
                                 Binary("p", FlatPngBase64(1000, 1000, 0x808080)) +
                                     Binary("c", FlatPngBase64(1000, 2000, 0x404040)),
                                 "c");
    c.Scheme.CoverPage = 2;
    Load(book);
    c.Book.Pictures().PixelBudget = 2'000'000;
    c.Book.Pictures().PixelsPerByte = 0;
    const QString error = ErrorOf([&] { c.Convert(); });
    EXPECT_TRUE(error.startsWith("With its cover picture, the pictures of this book hold 3 million pixels"))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith("Make the cover picture smaller, or set the scheme's cover page to \"Don't add cover "
                               "page\"."))
        << error.toStdString();
    EXPECT_FALSE(c.CoverBitmap);

    c.Scheme.CoverPage = 0;
    Load(book);
    c.Book.Pictures().PixelBudget = 2'000'000;
    c.Book.Pictures().PixelsPerByte = 0;
    c.Convert();
    EXPECT_GT(c.PageCount, 0);
    EXPECT_FALSE(c.CoverBitmap);
}
