/*
 * Tests for page headers and footers and the pixel helpers that draw pages. One group covers the
 * texts: how templates expand, how a line is shared between a left and a right text, and which
 * pages show a header or footer. Another covers sizes: heights stored per page, nominal heights
 * and the height left for the body. The last group checks bitmaps: quarter turns, reduction to
 * four greys, conversion from grey surfaces, and clipped drawing. Each test builds a TBookScheme
 * or bitmap from scratch, so no state passes between tests.
 */
#include "engine/facade/HeadFoot.h"
#include "engine/facade/HeadFootHeights.h"
#include "engine/facade/PagePixels.h"
#include "engine/facade/RotateBitmap.h"
#include "engine/scheme/BookScheme.h"

#include <gtest/gtest.h>

namespace {

TEST(HeadFootTemplate, Expansion)
{
    // Values are author, title, page and page count; the cases below read them back as %A, %T, %P
    // and %C.
    const THeadFootValues values{QStringLiteral("Ann Author"), QStringLiteral("The Title"), 7, 123};
    const struct {
        const char* pattern;
        const char* expanded;
    } cases[] = {
        {"%T", "The Title"},
        {"%A", "Ann Author"},
        {"%P/%C", "7/123"},
        {"Page %P of %C", "Page 7 of 123"},
        {"%X%%P%", "%X%P%"}, // the pair gives one "%", not taken with the P after it
        {"100%", "100%"},    // a "%" at the end stays
        {"%p %a %t %c", "%p %a %t %c"}, // upper case only
        {"%%%%", "%%"},
        {"%%%T", "%The Title"},
        {"%", "%"},
        {"", ""},
        {"%A%T", "Ann AuthorThe Title"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandHeadFootTemplate(QString::fromLatin1(c.pattern), values), QString::fromLatin1(c.expanded))
            << c.pattern;
    // Values are inserted, not expanded again.
    EXPECT_EQ(ExpandHeadFootTemplate("%T", {"", "50%P", 1, 1}), "50%P");
}

TEST(HeadFootSplit, SharesTheLine)
{
    // Cases give this rule: when wl + wr fits, the split is avail * wl / (wl + wr) rounded half to
    // even. Otherwise the wider text gives way if the narrower one fits, and when neither fits the
    // split is proportional again.
    const struct {
        int avail, wl, wr, split;
    } cases[] = {
        {600, 105, 55, 394},  // 600 * 105 / 160 = 393.75
        {140, 105, 55, 85},   // too wide, left wider: the right text keeps its width
        {140, 55, 105, 55},   // too wide, left narrower: the left text keeps its width
        {100, 150, 200, 43},  // neither fits alone: proportional (42.86)
        {100, 150, 90, 10},   // wl >= wr and wr fits: avail - wr
        {100, 90, 150, 90},   // wl < wr and wl fits
        {600, 5, 5, 300},     // both empty
        {601, 5, 5, 300},     // 300.5: halves to even
        {603, 5, 5, 302},     // 301.5: halves to even
        {600, 5, 105, 27},    // 27.27
        {65535, 60000, 5, 65530},   // 65529.54, with no 32-bit overflow of the product
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeadFootSplit(c.avail, c.wl, c.wr), c.split) << c.avail << " " << c.wl << " " << c.wr;
}

TEST(HeadFootPresence, ByPageParityAndFirstPage)
{
    // Each value names the template pairs that are cleared below: the even pair, the odd pair, or
    // both.
    enum Tmpl { Default, EvenEmpty, OddEmpty, AllEmpty };
    const struct {
        bool show, onFirst, diffEven;
        Tmpl tmpl;
        bool pages[4]; // pages 1..4 carry the header
    } cases[] = {
        {true, false, true, Default, {false, true, true, true}},
        {true, true, true, Default, {true, true, true, true}},
        {false, true, true, Default, {false, false, false, false}},
        {true, false, true, EvenEmpty, {false, false, true, false}},
        {true, true, true, OddEmpty, {false, true, false, true}},
        {true, true, false, EvenEmpty, {true, true, true, true}}, // even templates unused
        {true, true, false, OddEmpty, {false, false, false, false}},
        {true, true, true, AllEmpty, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        for (const THeadFootPart part : {THeadFootPart::Header, THeadFootPart::Footer}) {
            TBookScheme s;
            const bool header = part == THeadFootPart::Header;
            (header ? s.ShowHeader : s.ShowFooter) = c.show;
            (header ? s.HeaderOnFirstPage : s.FooterOnFirstPage) = c.onFirst;
            (header ? s.HeaderDiffEvenPages : s.FooterDiffEvenPages) = c.diffEven;
            QString& leftOdd = header ? s.HeaderLeftOddText : s.FooterLeftOddText;
            QString& rightOdd = header ? s.HeaderRightOddText : s.FooterRightOddText;
            QString& leftEven = header ? s.HeaderLeftEvenText : s.FooterLeftEvenText;
            QString& rightEven = header ? s.HeaderRightEvenText : s.FooterRightEvenText;
            // Odd pages have text only on the left and even pages only on the right, so a pair
            // shows when either side is not empty.
            leftOdd = "%T";
            rightOdd = "";
            leftEven = "";
            rightEven = "%P"; // one of the two is enough
            if (c.tmpl == EvenEmpty || c.tmpl == AllEmpty)
                rightEven.clear();
            if (c.tmpl == OddEmpty || c.tmpl == AllEmpty)
                leftOdd.clear();
            for (int page = 1; page <= 4; ++page)
                EXPECT_EQ(HeadFootShown(s, part, page), c.pages[page - 1])
                    << "case " << (&c - cases) << (header ? " header" : " footer") << " page " << page;
            // Pages 2 to 4 give both parities past the first page. For example, case 3 (EvenEmpty,
            // not on the first page) gives only page 3, so the part is still shown somewhere.
            const bool ever = c.pages[1] || c.pages[2] || c.pages[3];
            EXPECT_EQ(header ? HeaderEverShown(s) : FooterEverShown(s), ever) << "case " << (&c - cases);
        }
    }
}

TEST(HeadFootTemplates, OddAndEvenTexts)
{
    TBookScheme s;
    s.FooterLeftOddText = "lo";
    s.FooterRightOddText = "ro";
    s.FooterLeftEvenText = "le";
    s.FooterRightEvenText = "re";
    s.FooterDiffEvenPages = true;
    // With different even pages, page 2 takes the even texts and page 3 the odd ones. With them
    // off, page 2 falls back to the odd texts.
    EXPECT_EQ(HeadFootTemplates(s, THeadFootPart::Footer, 2).Left, "le");
    EXPECT_EQ(HeadFootTemplates(s, THeadFootPart::Footer, 2).Right, "re");
    EXPECT_EQ(HeadFootTemplates(s, THeadFootPart::Footer, 3).Left, "lo");
    s.FooterDiffEvenPages = false;
    EXPECT_EQ(HeadFootTemplates(s, THeadFootPart::Footer, 2).Right, "ro");
    // The default header: title and authors alternate.
    EXPECT_EQ(HeadFootTemplates(TBookScheme(), THeadFootPart::Header, 2).Left, "%A");
    EXPECT_EQ(HeadFootTemplates(TBookScheme(), THeadFootPart::Header, 3).Left, "%T");
}

TEST(HeadFootHeights, PacksTwoHeightsPerEntry)
{
    // Each entry holds a header and a footer height, each from 0 to 65535. The extremes check that
    // neither half spills into the other.
    THeadFootHeights h;
    h.AddHeights(31, 0);
    h.AddHeights(0, 65535);
    h.AddHeights(65535, 1);
    ASSERT_EQ(h.Count(), 3);
    EXPECT_EQ(h.HeaderHeight(0), 31);
    EXPECT_EQ(h.FooterHeight(0), 0);
    EXPECT_EQ(h.HeaderHeight(1), 0);
    EXPECT_EQ(h.FooterHeight(1), 65535);
    EXPECT_EQ(h.HeaderHeight(2), 65535);
    EXPECT_EQ(h.FooterHeight(2), 1);
    h.Truncate(1);
    EXPECT_EQ(h.Count(), 1);
    // Truncating to more entries than exist leaves the count as it is.
    h.Truncate(5);
    EXPECT_EQ(h.Count(), 1);
    h.Clear();
    EXPECT_EQ(h.Count(), 0);
}

TEST(HeadFootHeights, NominalHeightsAndBodyBand)
{
    TBookScheme s;
    TStyleParamsItem& header = s.Styles[TStyleKind::Header];
    // The text height comes from the font of the header style, built with the book's colour
    // setting.
    const int text = HeadFootTextHeight(HeadFootFont(header, s.BookColors));
    EXPECT_GT(text, 20); // 18 pt is 24 px
    EXPECT_LT(text, 40);
    header.SpaceBefore = 3;
    header.SpaceAfter = 4;
    s.HeaderLineSize = 2;
    s.Styles[TStyleKind::Footer].SpaceAfter = 10;
    s.FooterLineSize = 1;
    const TNominalHeights n = MeasureNominalHeights(s);
    // Header height is the text height plus space before (3), space after (4) and the rule line
    // (2).
    EXPECT_EQ(n.Header, text + 9);
    // The footer's text height plus its space after of 10 and line of 1 must come to more than 10.
    EXPECT_GT(n.Footer, 10);

    s.MarginTop = 20;
    s.MarginBottom = 30;
    // The footer is off by default: only the header is taken off.
    EXPECT_EQ(BodyBandHeight(s), 800 - 50 - n.Header);
    s.ShowFooter = true;
    EXPECT_EQ(BodyBandHeight(s), 800 - 50 - n.Header - n.Footer);
    // With all four header texts empty the header is never shown, so only the footer is taken off.
    s.HeaderLeftOddText = s.HeaderLeftEvenText = s.HeaderRightOddText = s.HeaderRightEvenText = "";
    EXPECT_EQ(BodyBandHeight(s), 800 - 50 - n.Footer);
}

TEST(HeadFootFont, PlainFontOfTheStyle)
{
    TStyleParamsItem style(TStyleKind::Header);
    style.BaseFontName = "DejaVu Sans";
    style.BaseFontSize = 18;
    style.BaseFontBold = true;
    // The second argument is the colour setting: 1 turns antialiasing off and 2 keeps it on, while
    // size and boldness come from the style.
    const QFont mono = HeadFootFont(style, 1);
    EXPECT_EQ(mono.pixelSize(), 24);
    EXPECT_TRUE(mono.bold());
    EXPECT_FALSE(mono.italic());
    EXPECT_FALSE(mono.underline());
    EXPECT_FALSE(mono.strikeOut());
    EXPECT_EQ(mono.styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
    EXPECT_EQ(HeadFootFont(style, 2).styleStrategy() & QFont::NoAntialias, 0);
}

// A w x h bitmap whose pixel (x, y) has a colour derived from its position.
TBitmap Numbered(int w, int h, TPixelFormat format)
{
    TBitmap b(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each format gets a value that changes with position: RGB from x and y in 24 bits, a
            // 3-in-7 pattern in 1 bit, and (x + 3y) mod 16 in 4 bits.
            if (format == pf24bit)
                b.SetPixelColor(x, y, {uint8_t(x), uint8_t(y), uint8_t(x * 7 + y)});
            else if (format == pf1bit)
                b.SetPixelIndex(x, y, (x * 3 + y * 5) % 7 < 3);
            else
                b.SetPixelIndex(x, y, (x + 3 * y) % 16);
        }
    return b;
}

TEST(RotateBitmap, QuarterTurnsEitherWay)
{
    for (const TPixelFormat format : {pf24bit, pf1bit, pf4bit}) {
        // 13 x 6 is neither square nor even, so a swapped width and height or an off-by-one edge
        // would show.
        const int w = 13, h = 6;
        const TBitmap source = Numbered(w, h, format);
        TBitmap left, right;
        RotateBitmap(source, left, true);
        RotateBitmap(source, right, false);
        ASSERT_EQ(left.Width(), h);
        ASSERT_EQ(left.Height(), w);
        ASSERT_EQ(right.Width(), h);
        EXPECT_EQ(left.PixelFormat(), format);
        EXPECT_EQ(right.PixelFormat(), format);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Turning left sends (x, y) to (h - 1 - y, x) and turning right sends it to (y, w
                // - 1 - x). With w = 13 and h = 6, the pixel at (0, 0) lands at (5, 0) on the left
                // turn and at (0, 12) on the right.
                ASSERT_EQ(left.PixelColor(h - 1 - y, x), source.PixelColor(x, y)) << x << "," << y;
                ASSERT_EQ(right.PixelColor(y, w - 1 - x), source.PixelColor(x, y)) << x << "," << y;
            }
        // Left then right gives the source back.
        TBitmap back;
        RotateBitmap(left, back, false);
        EXPECT_TRUE(back == source);
    }
}

TEST(RotateBitmap, PageEdges)
{
    // A 600 x 800 page with a black top row.
    TBitmap page(600, 800, pf1bit);
    // Index 0 is black in pf1bit, and a new pf1bit bitmap reads 1 at pixels never set.
    for (int x = 0; x < 600; ++x)
        page.SetPixelIndex(x, 0, 0);
    page.SetPixelIndex(0, 799, 0); // bottom left corner
    TBitmap turned;
    RotateBitmap(page, turned, true); // turned left: the top row is the right column
    ASSERT_EQ(turned.Width(), 800);
    ASSERT_EQ(turned.Height(), 600);
    for (int y = 0; y < 600; ++y)
        ASSERT_EQ(turned.PixelIndex(799, y), 0);
    // Column 798 holds the source's second row, which was never blackened.
    EXPECT_EQ(turned.PixelIndex(798, 10), 1);
    EXPECT_EQ(turned.PixelIndex(0, 0), 0); // the bottom left corner goes to the top left

    RotateBitmap(page, turned, false); // the top row is the left column, its left end at the bottom
    for (int y = 0; y < 600; ++y)
        ASSERT_EQ(turned.PixelIndex(0, y), 0);
    EXPECT_EQ(turned.PixelIndex(1, 10), 1);
    EXPECT_EQ(turned.PixelIndex(799, 599), 0); // the bottom left corner goes to the bottom right
}

TEST(PagePixels, FourGreys)
{
    const struct {
        int r, g, b, index;
    } cases[] = {
        {0, 0, 0, 0},       {64, 64, 64, 0},    {65, 65, 65, 7},    {128, 128, 128, 7}, {160, 160, 160, 7},
        {161, 161, 161, 8}, {223, 223, 223, 8}, {224, 224, 224, 15}, {255, 255, 255, 15},
        {70, 70, 70, 7}, // closer to maroon than to black in the full palette: stays a grey
        {255, 0, 0, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearestGreyIndex(c.r, c.g, c.b), c.index) << c.r << "," << c.g << "," << c.b;

    TBitmap b(5, 1, pf24bit);
    const int greys[] = {0, 70, 150, 200, 255};
    for (int x = 0; x < 5; ++x)
        b.SetPixelColor(x, 0, {uint8_t(greys[x]), uint8_t(greys[x]), uint8_t(greys[x])});
    ReduceToFourGreys(b);
    ASSERT_EQ(b.PixelFormat(), pf4bit);
    // 70 and 150 both fall in the band of 7 and 200 in the band of 8, so the five greys become 0,
    // 7, 7, 8, 15.
    const int expected[] = {0, 7, 7, 8, 15};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(b.PixelIndex(x, 0), expected[x]);
}

TEST(PagePixels, SurfaceIntoBitmaps)
{
    // Wider than the sixteen pixels taken at once, with a tail.
    const int w = 37;
    QImage surface(w, 2, QImage::Format_Grayscale8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x)
            surface.scanLine(y)[x] = uint8_t((x * 37 + y * 101) % 256);
    TBitmap b;
    SurfaceToBitmap(surface, b, pf1bit);
    ASSERT_EQ(b.PixelFormat(), pf1bit);
    ASSERT_EQ(b.Width(), w);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(b.PixelIndex(x, y), surface.scanLine(y)[x] >= 128 ? 1 : 0) << x << "," << y;
    SurfaceToBitmap(surface, b, pf24bit);
    ASSERT_EQ(b.PixelFormat(), pf24bit);
    SurfaceToBitmap(surface, b, pf4bit);
    ASSERT_EQ(b.PixelFormat(), pf4bit);
    // A 4-bit target takes each grey's nearest index, the same one NearestGreyIndex gives for an
    // equal r, g and b.
    for (int x = 0; x < w; ++x) {
        const int v = surface.scanLine(1)[x];
        EXPECT_EQ(b.PixelIndex(x, 1), NearestGreyIndex(v, v, v)) << x;
    }
}

TEST(PagePixels, DrawBitmapAtCutsAtTheEdges)
{
    TBitmap target(8, 4, pf1bit);
    TBitmap black(3, 3, pf1bit);
    black.Fill({0, 0, 0});
    // The 3 x 3 block placed at (6, -1) covers columns 6 to 8 and rows -1 to 1. Only columns 6 and
    // 7 of rows 0 and 1 fall inside the 8 x 4 target.
    DrawBitmapAt(target, black, 6, -1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(target.PixelIndex(x, y), (x >= 6 && y <= 1) ? 0 : 1) << x << "," << y;
}

} // namespace
