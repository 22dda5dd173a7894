/*
 * Exercises the book's picture path: Base64 decoding of binary text, box fitting and colour
 * reduction through FitPictureSize and PreparePicture, and TFictionBook2 lookups that find a
 * binary by id, choose a decoder and return a fitted bitmap. Helpers build PNG or JPEG bytes from
 * a synthetic gradient, wrap their Base64 in lines and embed them as binary elements in a minimal
 * book loaded through LoadFromStream. Later tests check that decoded pictures are kept per loaded
 * book, so a reload resets the decode count. They also check that TBitmapCache and TPictureCache
 * keep memory and pixel charges within their budgets.
 */
#include "engine/book/Base64.h"
#include "engine/book/FictionBook2.h"
#include "engine/pictures/PreparePicture.h"
#include "platform/PictureDecoders.h"

#include "common/TestSupport.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <set>

namespace {

// Saves the image into an in-memory buffer in the given Qt format. A failed save is recorded as a
// test failure, but the function still returns whatever bytes were written, so the caller carries
// on.
QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// A colour gradient, so that every reduction has work to do.
QImage Gradient(int width, int height)
{
    // Red and green scale with position, so neighbouring pixels differ; for a width of 40, red
    // runs from 0 up to 39 * 255 / 40 = 248 by integer division.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 90));
    return image;
}

// Base64 with a line break after every `width` characters and one before the first.
// Real books wrap at 71 or 73 too, so that a break falls inside a group.
QByteArray Wrapped(const QByteArray& data, int width = 76, const QByteArray& lineBreak = "\n")
{
    // toBase64 gives one unbroken padded string. The loop cuts it into chunks of width characters,
    // so the last chunk may be shorter: 8 characters at width 3 give 3, 3 and 2.
    const QByteArray text = data.toBase64();
    // Starting with a break puts whitespace before the first group, as in a real binary element.
    QByteArray out = lineBreak;
    for (qsizetype i = 0; i < text.size(); i += width)
        out += text.mid(i, width) + lineBreak;
    return out;
}

// Places the description inside title-info and appends the binary elements after a one-paragraph
// body, then loads the text from an in-memory buffer. Loading again into the same book replaces
// what it held, which KeptPicturesBelongToTheLoadedBook relies on.
void Load(TFictionBook2& book, const QByteArray& description, const QByteArray& binaries)
{
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
                       "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info>"
        + description + "</title-info></description><body><section><p>x</p></section></body>" + binaries
        + "</FictionBook>";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    book.LoadFromStream(buffer);
}

// The id, type and text go in unescaped, so none of them may hold XML markup characters; Base64
// and the plain strings used here hold none.
QByteArray Binary(const QByteArray& id, const QByteArray& type, const QByteArray& text)
{
    return "<binary id=\"" + id + "\" content-type=\"" + type + "\">" + text + "</binary>";
}

// Collects the grey level of every pixel, with -1 standing for any pixel whose channels differ. A
// set containing -1 means colour survived; a set of levels alone means the picture was reduced to
// those greys.
std::set<int> Greys(const TBitmap& b)
{
    std::set<int> greys;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const TPaletteEntry c = b.PixelColor(x, y);
            greys.insert(c.red == c.green && c.green == c.blue ? c.red : -1);
        }
    return greys;
}

} // namespace

// Each case checks both the result and the bytes written, because groups decoded before a failure
// stay in the output; for example, "TWFuTW!u" keeps "Man" from its first group.
TEST(Base64, GroupsPaddingAndWhitespace)
{
    struct Case {
        const char* name;
        QByteArray text;
        bool ok;
        QByteArray bytes; // what was written, also after a failure
    };
    const Case cases[] = {
        {"plain", "TWFu", true, "Man"},
        {"two groups with padding", "TWFuTWE=", true, "ManMa"},
        {"one byte", "TQ==", true, "M"},
        {"whitespace between groups", "\r\n TWFu\t\nTWFu \r\n", true, "ManMan"},
        // A third '=' writes one byte whatever the fourth character is, and the text goes on.
        {"third place padding", "TQ=zTWFu", true, QByteArray("M") + "Man"},
        {"padding does not end the text", "TQ==TWFu", true, "MMan"},
        // A comma counts 127 and does not stop decoding; "!" lies outside '+'..'z'.
        {"comma", "TW,u", true, QByteArray::fromHex("4d7fee")},
        {"exclamation", "TWFuTW!u", false, "Man"},
        {"'=' first counts 127", "=WFu", true, QByteArray::fromHex("fd616e")},
        {"one character short", "TWFuTWF", false, "Man"},
        {"three characters", "TWF", false, ""},
        {"one character", "T", false, ""},
        {"line break inside a group", "TW\nFu", true, "Man"},
        {"whitespace between every character", " T\r\nW \tF\nu\n", true, "Man"},
        {"line break before the padding", "TWFuTQ\r\n==", true, "ManM"},
        {"padding split from its group", "TQ=\n=TWFu", true, "MMan"},
        {"short group spread over lines", "TWFu\nT\nW\nF\n", false, "Man"},
        {"bad character after a line break", "TW\n!u", false, ""},
        {"empty", "", false, ""},
        {"only whitespace", " \r\n\t", false, ""},
        {"character past 'z'", "TWF{", false, ""},
    };
    // Comparing hex strings makes a mismatch print readably, even for bytes such as 0x7f.
    for (const Case& c : cases) {
        QByteArray out;
        EXPECT_EQ(DecodeBase64(c.text, out), c.ok) << c.name;
        EXPECT_EQ(out.toHex().toStdString(), c.bytes.toHex().toStdString()) << c.name;
    }
    // DecodeBase64 appends to its output rather than replacing it, so the existing "ab" stays in
    // front.
    QByteArray appended = "ab";
    EXPECT_TRUE(DecodeBase64("TWFu", appended));
    EXPECT_EQ(appended, QByteArray("abMan"));
}

// FitPictureSize returns whether the size changed and writes the fitted size. A box side of zero
// or less turns fitting off, and enlarge lets a smaller picture grow. For example, 1200x600 in
// 600x800 is limited by width at scale 0.5, giving 600x300.
TEST(PictureFitting, BoxExamples)
{
    struct Case {
        int w, h, maxW, maxH;
        bool enlarge;
        bool resized;
        int fitW, fitH;
    };
    const Case cases[] = {
        {1200, 600, 600, 800, false, true, 600, 300},
        {300, 1200, 600, 800, false, true, 200, 800},
        {300, 400, 600, 800, false, false, 300, 400},
        {300, 400, 600, 800, true, true, 600, 800},
        {600, 800, 600, 800, false, false, 600, 800},
        {4, 3, 2, 2, false, true, 2, 2}, // 1.5 rounds away from zero
        {5, 3, 2, 2, false, true, 2, 1}, // 1.2
        {1200, 600, 0, 800, true, false, 1200, 600},
        {1200, 600, 600, -1, true, false, 1200, 600},
        // Very elongated pictures keep at least one pixel across.
        {10000, 1, 600, 800, false, true, 600, 1},
        {3, 5000, 600, 800, false, true, 1, 800},
    };
    for (const Case& c : cases) {
        // Both outputs start at -1, so the cases where resized is false show that the call still
        // writes the original size.
        int fitW = -1, fitH = -1;
        EXPECT_EQ(FitPictureSize(c.w, c.h, c.maxW, c.maxH, c.enlarge, fitW, fitH), c.resized)
            << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
        EXPECT_EQ(fitW, c.fitW) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
        EXPECT_EQ(fitH, c.fitH) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
    }
}

// A 40x30 gradient in a 20x20 box is limited by its width at scale 0.5, so every colour mode gives
// 20x15. Mode 1 yields one bit of black and white. Mode 2 stays 24 bit but holds only the greys 0,
// 128, 192 and 255. Modes 0 and 3 keep colour.
TEST(PictureFitting, PreparedPictureFormats)
{
    const TBitmap gradient = TBitmap::FromQImage(Gradient(40, 30));
    struct Case {
        int colorMode;
        TPixelFormat format;
    };
    for (const Case c : {Case{1, pf1bit}, Case{2, pf24bit}, Case{0, pf24bit}, Case{3, pf24bit}}) {
        TBitmap b = gradient;
        PreparePicture(b, 20, 20, false, c.colorMode);
        EXPECT_EQ(b.Width(), 20);
        EXPECT_EQ(b.Height(), 15);
        EXPECT_EQ(b.PixelFormat(), c.format);
        if (c.colorMode == 2) {
            EXPECT_EQ(Greys(b), (std::set<int>{0, 128, 192, 255}));
        } else if (c.colorMode == 1) {
            EXPECT_EQ(Greys(b), (std::set<int>{0, 255}));
        } else {
            EXPECT_EQ(Greys(b).count(-1), 1u); // still in colour
        }
    }
    // A picture that fits keeps its size and its format.
    TBitmap small(3, 2, pf8bit);
    // With nothing to resize and mode 0, the 8-bit picture is not converted to 24 bit.
    PreparePicture(small, 600, 800, false, 0);
    EXPECT_EQ(small.PixelFormat(), pf8bit);
    // Three columns squeezed into one take their mean.
    TBitmap thin(3, 50, pf24bit);
    for (int y = 0; y < 50; ++y) {
        thin.SetPixelColor(0, y, {0, 0, 0});
        thin.SetPixelColor(1, y, {30, 30, 30});
        thin.SetPixelColor(2, y, {90, 90, 90});
    }
    // Height limits the 3x50 picture in a 60x10 box at scale 0.2, which would make it 0.6 wide. It
    // keeps one pixel across, whose value is the column mean (0 + 30 + 90) / 3 = 40.
    PreparePicture(thin, 60, 10, false, 0);
    ASSERT_EQ(thin.Width(), 1);
    ASSERT_EQ(thin.Height(), 10);
    EXPECT_EQ(thin.PixelColor(0, 5), (TPaletteEntry{40, 40, 40}));
}

// Each test gets a fresh book, which Load may fill several times.
class BookPicturesTest : public testing::Test {
protected:
    TFictionBook2 book;
};

TEST_F(BookPicturesTest, GetBinaryFindsByIdIgnoringCase)
{
    // "Pic.PNG" is looked up below as "pic.png", showing that ids match regardless of case. The
    // "bad" binary has seven Base64 characters, one short of two full groups.
    Load(book, "", Binary("Pic.PNG", "image/png", Wrapped("hello")) + Binary("bad", "image/png", "aGVsbG8"));
    QByteArray data;
    // The stale type shows that a successful lookup overwrites it and a failed one empties it.
    QString type = "stale";
    EXPECT_TRUE(book.GetBinary("pic.png", data, type));
    EXPECT_EQ(data, QByteArray("hello"));
    EXPECT_EQ(type, QString("image/png"));

    EXPECT_FALSE(book.GetBinary("missing", data, type));
    EXPECT_TRUE(type.isEmpty());
    EXPECT_FALSE(book.GetBinary("", data, type));
    EXPECT_FALSE(book.GetBinary("bad", data, type)); // last group one character short
}

// Decodes the same PNG at every mix of line width and line break, checking both the raw bytes and
// the decoded picture. Widths 71, 73 and 77 put breaks inside four-character groups, width 1 puts
// each character on its own line, and the tab breaks add whitespace after each line.
TEST_F(BookPicturesTest, LinesOfAnyWidthDecode)
{
    const QByteArray png = Encoded(Gradient(64, 48), "PNG");
    for (const int width : {71, 73, 1, 77}) {
        for (const QByteArray& lineBreak : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\n\t\t")}) {
            SCOPED_TRACE(width);
            Load(book, "", Binary("pic", "image/png", Wrapped(png, width, lineBreak)));
            QByteArray data;
            QString type;
            ASSERT_TRUE(book.GetBinary("pic", data, type));
            EXPECT_EQ(data, png);
            TBitmap b;
            // A 0 by 0 box turns fitting off, so the picture keeps its source width of 64.
            ASSERT_TRUE(book.GetImage("pic", b, 0, 0, false, 0));
            EXPECT_EQ(b.Width(), 64);
        }
    }
}

// The declared type says whether a binary is a picture; the picture's own signature
// says which decoder reads it.
TEST_F(BookPicturesTest, SignatureChoosesTheDecoder)
{
    const QImage gradient = Gradient(50, 20);
    const QByteArray png = Wrapped(Encoded(gradient, "PNG"));
    const QByteArray jpeg = Wrapped(Encoded(gradient, "JPG"));
    Load(book, "",
         Binary("jpg", "image/jpg", jpeg) + Binary("JPG-upper", "IMAGE/JPG", jpeg)
             + Binary("png-as-jpeg", "image/jpeg", png) + Binary("jpeg-as-png", "image/png", jpeg)
             + Binary("png-as-jpg", "image/jpg", png) + Binary("png-as-gif", "image/gif", png)
             + Binary("jpeg-as-bmp", "image/bmp", jpeg) + Binary("png-untyped", "", png)
             + Binary("text-as-jpg", "image/jpg", Wrapped("as if it were a picture")));
    // Each of these ids has a picture type in some spelling or case, and each is read by the
    // decoder its bytes call for, even where the declared type names the other format.
    for (const char* id : {"jpg", "JPG-upper", "png-as-jpeg", "jpeg-as-png", "png-as-jpg"}) {
        TBitmap b;
        ASSERT_TRUE(book.GetImage(id, b, 0, 0, false, 0)) << id;
        EXPECT_EQ(b.Width(), 50) << id;
        EXPECT_EQ(b.Height(), 20) << id;
    }
    // The signature never turns another type into a picture.
    for (const char* id : {"png-as-gif", "jpeg-as-bmp", "png-untyped"}) {
        // GIF, BMP and empty types do not count as picture types here, so GetImage returns false
        // and the 5x5 bitmap keeps its size.
        TBitmap untouched(5, 5, pf4bit);
        EXPECT_FALSE(book.GetImage(id, untouched, 0, 0, false, 0)) << id;
        EXPECT_EQ(untouched.Width(), 5) << id;
    }
    // Without a known signature the declared type decides, and its decoder fails.
    TBitmap b;
    // The text carries no picture signature, so the declared JPEG type picks the decoder and its
    // failure surfaces as an EPictureError naming JPEG. ADD_FAILURE flags a call that returns
    // without throwing.
    try {
        book.GetImage("text-as-jpg", b, 0, 0, false, 0);
        ADD_FAILURE() << "no error";
    } catch (const EPictureError& e) {
        EXPECT_TRUE(e.message().contains("JPEG")) << e.message().toStdString();
    }
}

TEST_F(BookPicturesTest, GetImageDecodesFitsAndReduces)
{
    const QImage gradient = Gradient(120, 60);
    // "c.gif" holds PNG bytes under a GIF type, and "broken.png" holds only the first 60 bytes of
    // a PNG.
    Load(book, "",
         Binary("a.png", "IMAGE/PNG", Wrapped(Encoded(gradient, "PNG")))
             + Binary("b.jpg", "image/jpeg", Wrapped(Encoded(gradient, "JPG")))
             + Binary("c.gif", "image/gif", Wrapped(Encoded(gradient, "PNG")))
             + Binary("broken.png", "image/png", Wrapped(Encoded(gradient, "PNG").left(60))));

    struct Case {
        const char* id;
        int colorMode;
        TPixelFormat format;
    };
    for (const Case& c : {Case{"a.png", 0, pf24bit}, Case{"a.png", 1, pf1bit}, Case{"b.jpg", 2, pf24bit}}) {
        TBitmap b;
        // A 60x800 box limits the 120x60 gradient by width at scale 0.5, so each case comes out
        // 60x30, in the format its colour mode sets.
        ASSERT_TRUE(book.GetImage(c.id, b, 60, 800, false, c.colorMode)) << c.id;
        EXPECT_EQ(b.Width(), 60);
        EXPECT_EQ(b.Height(), 30);
        EXPECT_EQ(b.PixelFormat(), c.format);
    }
    TBitmap decoded;
    // Even with enlarge set, a zero box gives back the decoded picture, equal pixel for pixel to
    // the source gradient.
    ASSERT_TRUE(book.GetImage("a.png", decoded, 0, 0, true, 0)); // no box: the decoded picture
    EXPECT_TRUE(decoded == TBitmap::FromQImage(gradient));

    // Not a picture type, or no such binary: false, the bitmap untouched.
    TBitmap untouched(5, 5, pf4bit);
    EXPECT_FALSE(book.GetImage("c.gif", untouched, 600, 800, false, 2));
    EXPECT_FALSE(book.GetImage("nothing", untouched, 600, 800, false, 2));
    EXPECT_EQ(untouched.Width(), 5);
    EXPECT_EQ(untouched.PixelFormat(), pf4bit);

    // A truncated picture of a picture type throws rather than returning false.
    EXPECT_THROW(book.GetImage("broken.png", untouched, 600, 800, false, 2), EPictureError);
}

TEST_F(BookPicturesTest, CoverImage)
{
    const QByteArray png = Wrapped(Encoded(Gradient(30, 40), "PNG"));
    Load(book, "<coverpage><image l:href=\"#cover\"/><image l:href=\"#other\"/></coverpage>",
         Binary("cover", "image/png", png));
    TBitmap cover;
    // The first image in coverpage is used, a 30x40 PNG. With enlarge it grows by 20 in each
    // direction to fill 600x800 exactly, since 30:40 matches 600:800.
    ASSERT_TRUE(book.GetCoverImage(cover, 600, 800, true, 2));
    EXPECT_EQ(cover.Width(), 600);
    EXPECT_EQ(cover.Height(), 800);

    TBitmap untouched(5, 5, pf4bit);
    // A reference to a missing binary, an image without a reference, and a book without coverpage
    // each give false and leave the bitmap as it was.
    Load(book, "<coverpage><image l:href=\"#nowhere\"/></coverpage>", Binary("cover", "image/png", png));
    EXPECT_FALSE(book.GetCoverImage(untouched, 600, 800, true, 2));
    Load(book, "<coverpage><image/></coverpage>", Binary("cover", "image/png", png));
    EXPECT_FALSE(book.GetCoverImage(untouched, 600, 800, true, 2));
    Load(book, "", Binary("cover", "image/png", png));
    EXPECT_FALSE(book.GetCoverImage(untouched, 600, 800, true, 2));
    EXPECT_EQ(untouched.Width(), 5);
}

TEST_F(BookPicturesTest, RealBookCover)
{
    // Needs the named file in the test data before it loads the whole book from memory.
    const QString path = TestDataPath("05_tolstoy_anna_karenina_excerpt_cover.cp1251.fb2");
    QUILL_REQUIRE_TESTDATA(path);
    QByteArray bytes = ReadFileBytes(path);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    book.LoadFromStream(buffer);
    TBitmap cover;
    ASSERT_TRUE(book.GetCoverImage(cover, 600, 800, false, 1));
    EXPECT_EQ(cover.PixelFormat(), pf1bit);
    // Whatever the cover's proportions, it must touch one side of the box or lie wholly inside it.
    EXPECT_TRUE(cover.Width() == 600 || cover.Height() == 800 || (cover.Width() < 600 && cover.Height() < 800));
}

// Kept pictures belong to the book loaded: a damaged one fails alike every time, and
// the next book's pictures are its own even under the same ids.
TEST_F(BookPicturesTest, KeptPicturesBelongToTheLoadedBook)
{
    const QByteArray broken = Wrapped(Encoded(Gradient(120, 60), "PNG").left(60));
    Load(book, "", Binary("a", "image/png", Wrapped(Encoded(Gradient(120, 60), "PNG"))) +
                       Binary("broken", "image/png", broken));
    TBitmap first, again, other;
    // Three requests, one by an id in another case and one with a narrower box, together cause a
    // single decode; the kept picture is fitted again for each request.
    ASSERT_TRUE(book.GetImage("a", first, 60, 800, false, 2));
    ASSERT_TRUE(book.GetImage("A", again, 60, 800, false, 2));
    ASSERT_TRUE(book.GetImage("a", other, 30, 800, false, 2));
    EXPECT_TRUE(first == again);
    EXPECT_EQ(other.Width(), 30);
    EXPECT_EQ(book.Pictures().Decodes(), 1u);
    // The damaged picture is asked for twice and must fail with the same non-empty message both
    // times.
    QString message[2];
    for (QString& m : message)
        try {
            book.GetImage("broken", other, 60, 800, false, 2);
        } catch (const EPictureError& e) {
            m = e.message();
        }
    EXPECT_FALSE(message[0].isEmpty());
    EXPECT_EQ(message[0], message[1]);

    // Loading another book with the same id resets the decode count. It serves the new 40x40
    // picture, not enlarged into the 60-wide box, and no longer knows "broken".
    Load(book, "", Binary("a", "image/png", Wrapped(Encoded(Gradient(40, 40), "PNG"))));
    EXPECT_EQ(book.Pictures().Decodes(), 0u);
    ASSERT_TRUE(book.GetImage("a", again, 60, 800, false, 2));
    EXPECT_EQ(again.Width(), 40);
    EXPECT_FALSE(book.GetImage("broken", other, 60, 800, false, 2));
}

TEST(BitmapCache, KeepsTheMostRecentlyUsedWithinItsBudget)
{
    // The budget is three 100x10 24-bit bitmaps, measured as stride times height.
    const size_t one = TBitmap(100, 10, pf24bit).Stride() * 10;
    const auto make = [](int height) { return std::make_shared<const TBitmap>(100, height, pf24bit); };
    TBitmapCache cache(3 * one);
    for (const char* key : {"a", "b", "c"})
        cache.Add(key, make(10));
    EXPECT_EQ(cache.Used(), 3 * one);
    // Find counts as a use, so adding "d" evicts "b", now the least recently used, rather than
    // "a".
    ASSERT_NE(cache.Find("a"), nullptr); // now the most recent
    cache.Add("d", make(10));
    EXPECT_EQ(cache.Find("b"), nullptr);
    EXPECT_NE(cache.Find("a"), nullptr);
    EXPECT_NE(cache.Find("c"), nullptr);
    EXPECT_NE(cache.Find("d"), nullptr);
    EXPECT_EQ(cache.Used(), 3 * one);
    // A bitmap larger than the whole budget is not stored and evicts nothing.
    cache.Add("huge", make(40)); // larger than the whole budget
    EXPECT_EQ(cache.Find("huge"), nullptr);
    EXPECT_EQ(cache.Used(), 3 * one);

    // One still held elsewhere is found again, past the budget too: never a second copy.
    const TSharedBitmap held = make(40);
    // "held" stays findable while the test keeps its own reference, even after three more adds and
    // past the budget.
    cache.Add("held", held);
    EXPECT_EQ(cache.Find("held"), held);
    for (const char* key : {"e", "f", "g"})
        cache.Add(key, make(10));
    EXPECT_EQ(cache.Find("held"), held);
    // Clear drops every entry, held ones included, and brings Used back to zero.
    cache.Clear();
    EXPECT_EQ(cache.Used(), 0u);
    EXPECT_EQ(cache.Find("a"), nullptr);
    EXPECT_EQ(cache.Find("held"), nullptr);
}

// Pixels are charged before decoding, all of a request or none, against a budget that
// grows with the bytes of the pictures charged.
TEST(PictureCache, ChargedPixelsStayWithinWhatTheirBytesAllow)
{
    // PixelBudget is the base allowance, and PixelsPerByte adds 100 pixels for each byte of a
    // charged picture.
    TPictureCache cache;
    cache.PixelBudget = 1'000'000;
    cache.PixelsPerByte = 100;
    cache.Charge({{"a", {600'000, 0}}});
    // Charging "a" again counts once, so 600000 plus 400000 for "b" reaches the budget exactly.
    cache.Charge({{"a", {600'000, 0}}}); // charged once
    cache.Charge({{"b", {400'000, 0}}});                // exactly the budget
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW(cache.Charge({{"c", {1, 0}}}), EPicturesTooLarge);
    EXPECT_FALSE(cache.Charged("c"));
    // The 10 bytes of "c" raise the budget by 1000, covering its 1000 pixels.
    cache.Charge({{"c", {1000, 10}}}); // its own bytes pay for it
    EXPECT_TRUE(cache.Charged("c"));
    // "d" adds 1000 pixels of allowance, but "e" needs 1001, one pixel too many. The whole request
    // fails, and "d" is not charged either.
    EXPECT_THROW(cache.Charge({{"d", {0, 10}}, {"e", {1001, 0}}}), EPicturesTooLarge);
    EXPECT_FALSE(cache.Charged("d"));
    cache.Clear();
    EXPECT_FALSE(cache.Charged("a"));
    // After Clear, a picture of exactly PixelBudget pixels fits again.
    cache.Charge({{"c", {1'000'000, 0}}});

    // At the real rate: 150 scanned pages of 3000 x 4000 in about 273 KB each pass, 30
    // black 10000 x 10000 PNGs of about 290 KB each do not, and neither do 120 of
    // 10000 x 10000 with 100 bytes each.
    const auto book = [](int count, uint64_t pixels, uint64_t bytes) {
        // Gives count pictures of equal cost under the ids "0", "1" and so on.
        std::vector<std::pair<QString, TPictureCost>> pictures;
        for (int i = 0; i < count; ++i)
            pictures.emplace_back(QString::number(i), TPictureCost{pixels, bytes});
        return pictures;
    };
    // Uses the default PixelBudget and PixelsPerByte.
    TPictureCache standard;
    EXPECT_NO_THROW(standard.Charge(book(150, 12'000'000, 273'000)));
    standard.Clear();
    EXPECT_THROW(standard.Charge(book(30, 100'000'000, 290'000)), EPicturesTooLarge);
    EXPECT_THROW(standard.Charge(book(120, 100'000'000, 100)), EPicturesTooLarge);
}
