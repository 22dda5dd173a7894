// Pagination and page drawing of the converter on documents built directly through
// the rich-text layer, so the page rules are seen apart from the book conversion.

#include "engine/facade/HeadFoot.h"
#include "engine/facade/QuillConvertor.h"
#include "engine/richtext/RVRecordingCanvas.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <set>

namespace {

bool IsBlack(const TBitmap& page, int x, int y)
{
    const TPaletteEntry c = page.PixelColor(x, y);
    return c.red + c.green + c.blue < 3 * 128;
}

// Black pixels in the rectangle [x0, x1) x [y0, y1).
int BlackIn(const TBitmap& page, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += IsBlack(page, x, y);
    return n;
}

int FirstBlackRow(const TBitmap& page)
{
    for (int y = 0; y < page.Height(); ++y)
        if (BlackIn(page, 0, y, page.Width(), y + 1) > 0)
            return y;
    return -1;
}

int LastBlackRow(const TBitmap& page)
{
    for (int y = page.Height() - 1; y >= 0; --y)
        if (BlackIn(page, 0, y, page.Width(), y + 1) > 0)
            return y;
    return -1;
}

class PageLayout : public testing::Test {
protected:
    void SetUp() override
    {
        TStyleParamsItem& header = c.Scheme.Styles[TStyleKind::Header];
        header.BaseFontName = "DejaVu Sans";
        TStyleParamsItem& footer = c.Scheme.Styles[TStyleKind::Footer];
        footer.BaseFontName = "DejaVu Sans";
        c.Scheme.HeaderLeftOddText = c.Scheme.HeaderLeftEvenText = "LEFT";
        c.Scheme.HeaderRightOddText = c.Scheme.HeaderRightEvenText = "%P/%C";
    }
    // count numbered paragraphs of one line each in a plain 18 pt style.
    void Fill(int count, TFontStyles fontStyle = 0)
    {
        TFontInfo font;
        font.FontName = "DejaVu Sans";
        font.Size = 18;
        font.Style = fontStyle;
        c.RVStyle.TextStyles.Add(font);
        c.RVStyle.ParaStyles.Add();
        for (int i = 1; i <= count; ++i)
            c.ReportHelper.RichView().AddNL(QStringLiteral("Line %1 of the body text").arg(i), 0, 0);
    }
    int Nominal() const { return c.HeadFootHeights.HeaderHeight(0); }

    TQuillConvertor c;
};

TEST_F(PageLayout, HeightsPerPageFollowTheHeader)
{
    Fill(200);
    c.FormatPages();
    ASSERT_GT(c.PageCount, 4);
    ASSERT_EQ(c.HeadFootHeights.Count(), c.PageCount + 1);
    // "Abfgy" in the style's font, plus the spaces (0) and the one-pixel rule.
    const int text = HeadFootTextHeight(HeadFootFont(c.Scheme.Styles[TStyleKind::Header], 1));
    EXPECT_GE(text, 24);
    EXPECT_EQ(Nominal(), text + 1);
    EXPECT_EQ(c.HeadFootHeights.FooterHeight(0), text); // measured even when not shown
    EXPECT_EQ(c.HeadFootHeights.HeaderHeight(1), 0);
    for (int n = 2; n <= c.PageCount; ++n) {
        EXPECT_EQ(c.HeadFootHeights.HeaderHeight(n), Nominal());
        EXPECT_EQ(c.HeadFootHeights.FooterHeight(n), 0);
    }
    // The first page has no header, so it holds more of the text.
    const TRVPageItems first = c.ReportHelper.PageItems(1);
    const TRVPageItems second = c.ReportHelper.PageItems(2);
    EXPECT_GT(first.LastItem - first.FirstItem, second.LastItem - second.FirstItem);

    // Both templates of even pages empty: they reserve nothing.
    c.ClearPages();
    c.Scheme.HeaderLeftEvenText = c.Scheme.HeaderRightEvenText = "";
    Fill(200);
    c.FormatPages();
    for (int n = 1; n <= c.PageCount; ++n)
        EXPECT_EQ(c.HeadFootHeights.HeaderHeight(n), n % 2 == 1 && n > 1 ? Nominal() : 0) << n;
}

TEST_F(PageLayout, HeaderFromPageTwoWithItsRule)
{
    c.Scheme.MarginLeft = 20;
    c.Scheme.MarginRight = 40;
    c.Scheme.MarginTop = 10;
    Fill(100);
    c.FormatPages();
    ASSERT_GT(c.PageCount, 2);

    c.DrawPage(1);
    const TBitmap& page = c.PageBitmap;
    ASSERT_EQ(page.PixelFormat(), pf1bit);
    ASSERT_EQ(page.Width(), 600);
    ASSERT_EQ(page.Height(), 800);
    // No header: the body begins just below the top margin.
    const int first = FirstBlackRow(page);
    EXPECT_GE(first, 10);
    EXPECT_LT(first, 10 + 10);

    c.DrawPage(2);
    const int hh = Nominal();
    // The rule is the header's last row, from the left margin to as far from the right edge.
    for (int x = 0; x < 600; ++x)
        EXPECT_EQ(IsBlack(page, x, hh - 1), x >= 20 && x < 580) << x;
    EXPECT_EQ(BlackIn(page, 0, hh - 2, 600, hh - 1), 0);
    // Left text at the left margin, the right one ending at the right margin.
    EXPECT_GT(BlackIn(page, 20, 0, 120, hh - 1), 0);
    EXPECT_EQ(BlackIn(page, 0, 0, 20, hh), 0);
    EXPECT_GT(BlackIn(page, 500, 0, 560, hh - 1), 0);
    EXPECT_EQ(BlackIn(page, 560, 0, 600, hh - 1), 0);
    // The body starts below the header plus the top margin.
    EXPECT_EQ(BlackIn(page, 0, hh, 600, hh + 10), 0);
    EXPECT_GT(BlackIn(page, 0, hh + 10, 600, hh + 40), 0);
}

TEST_F(PageLayout, FooterAloneAtTheBottom)
{
    c.Scheme.ShowHeader = false;
    c.Scheme.ShowFooter = true;
    c.Scheme.FooterOnFirstPage = true;
    c.Scheme.FooterLineSize = 2;
    c.Scheme.FooterRightOddText = "%P";
    c.Scheme.Styles[TStyleKind::Footer].SpaceAfter = 3;
    Fill(100);
    c.FormatPages();
    const int fh = c.HeadFootHeights.FooterHeight(0);
    EXPECT_EQ(c.HeadFootHeights.FooterHeight(1), fh);
    EXPECT_EQ(c.HeadFootHeights.HeaderHeight(1), 0);

    c.DrawPage(1);
    const TBitmap& page = c.PageBitmap;
    const int top = 800 - fh;
    EXPECT_LT(FirstBlackRow(page), 10); // body from the top: no header
    // Rules one and two rows below the footer's top, full width (no margins).
    EXPECT_EQ(BlackIn(page, 0, top, 600, top + 1), 0);
    EXPECT_EQ(BlackIn(page, 0, top + 1, 600, top + 3), 1200);
    // The number sits at the right, above the footer's space after.
    EXPECT_GT(BlackIn(page, 550, top + 3, 600, 800 - 3), 0);
    EXPECT_EQ(BlackIn(page, 0, 800 - 3, 600, 800), 0);
    EXPECT_LT(LastBlackRow(page), 800 - 3);
}

TEST_F(PageLayout, TooLongLeftTextYieldsToTheRightOne)
{
    c.Scheme.PageWidth = 240;
    c.Scheme.HeaderOnFirstPage = true;
    c.Scheme.HeaderRightOddText = "RIGHT";
    Fill(3);
    c.FormatPages();
    const int hh = Nominal();
    c.DrawPage(1);
    const TBitmap shortLeft = c.PageBitmap;
    c.Scheme.HeaderLeftOddText = QString(60, QLatin1Char('W'));
    c.DrawPage(1);
    const TBitmap& longLeft = c.PageBitmap;

    const QFontMetrics metrics(HeadFootFont(c.Scheme.Styles[TStyleKind::Header], 1));
    const int rightStart = 240 - metrics.horizontalAdvance("RIGHT");
    // The right text keeps its place and its full width ...
    for (int y = 0; y < hh; ++y)
        for (int x = rightStart - 2; x < 240; ++x)
            ASSERT_EQ(IsBlack(longLeft, x, y), IsBlack(shortLeft, x, y)) << x << "," << y;
    // ... and the left one is cut (with an ellipsis) before it.
    EXPECT_EQ(BlackIn(longLeft, rightStart - 5, 0, rightStart - 2, hh - 1), 0);
    EXPECT_GT(BlackIn(longLeft, 0, 0, rightStart - 20, hh - 1), BlackIn(shortLeft, 0, 0, rightStart - 20, hh - 1));
}

TEST_F(PageLayout, HeaderFontIsPlainWhateverTheTextBefore)
{
    Fill(60, fsUnderline | fsStrikeOut);
    c.FormatPages();
    c.DrawPage(1);
    c.DrawPage(2);
    const TBitmap afterDecorated = c.PageBitmap;
    c.ClearPages();
    c.RVStyle.TextStyles.Clear();
    c.RVStyle.ParaStyles.Clear();
    Fill(60);
    c.FormatPages();
    c.DrawPage(2);
    const int hh = Nominal();
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < 600; ++x)
            ASSERT_EQ(IsBlack(c.PageBitmap, x, y), IsBlack(afterDecorated, x, y)) << x << "," << y;
}

TEST_F(PageLayout, ColourModes)
{
    Fill(40);
    c.FormatPages();
    c.RenderPage(2);
    ASSERT_EQ(c.PageBitmap.PixelFormat(), pf1bit);

    c.ClearPages();
    c.Scheme.BookColors = 2;
    c.RVStyle.TextStyles.Clear();
    c.RVStyle.ParaStyles.Clear();
    Fill(40);
    c.FormatPages();
    c.DrawPage(2);
    EXPECT_EQ(c.PageBitmap.PixelFormat(), pf24bit);
    c.RenderPage(2);
    ASSERT_EQ(c.PageBitmap.PixelFormat(), pf4bit);
    std::set<int> indices;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 600; ++x)
            indices.insert(c.PageBitmap.PixelIndex(x, y));
    // Antialiased text: both middle greys, and nothing but the four greys.
    EXPECT_EQ(indices, (std::set<int>{0, 7, 8, 15}));
    // Drawing again starts from 24 bits.
    c.DrawPage(3);
    EXPECT_EQ(c.PageBitmap.PixelFormat(), pf24bit);
}

TEST_F(PageLayout, NothingToPaginate)
{
    c.FormatPages();
    EXPECT_EQ(c.PageCount, 0);
    EXPECT_EQ(c.HeadFootHeights.Count(), 1);
    c.DrawPage(1);
    EXPECT_EQ(c.PageBitmap.Width(), 600);
    EXPECT_EQ(FirstBlackRow(c.PageBitmap), -1);
    // Before any formatting there is nothing to draw on.
    c.ClearPages();
    c.RenderPage(1);
    EXPECT_TRUE(c.PageBitmap.Empty());
}

TEST_F(PageLayout, FormattingReportsAndCancels)
{
    Fill(40);
    std::vector<int> percents;
    c.OnProgress = [&](const QString& text, int percent, bool& cancel) {
        EXPECT_EQ(text, "Format pages...");
        percents.push_back(percent);
        cancel = percent == 100;
    };
    EXPECT_THROW(c.FormatPages(), EUserBreak);
    EXPECT_EQ(percents, (std::vector<int>{0, 100}));
    // The step alone keeps what it formatted; Convert drops it (see the pipeline's tests).
    EXPECT_GT(c.PageCount, 0);
}

TEST_F(PageLayout, ContentsFromThePagesOfTheHeadings)
{
    Fill(30);
    TReportRichView& doc = c.ReportHelper.RichView();
    const auto heading = [&](const char* name, int level, const QString& text) {
        doc.AddNamedCheckpoint(name, level);
        doc.AddNL(text, 0, 0);
    };
    heading("One", 1, "One");
    heading("Sub", 2, "Sub");
    for (int i = 0; i < 34; ++i)
        doc.AddNL("filler", 0, 0);
    // A heading of many lines that crosses a page break.
    QString longText;
    for (int i = 0; i < 400; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    heading("Long", 1, longText);
    heading("Deep", 3, "Deep");
    heading("Other", 4, "Other"); // no entry for other tags
    doc.AddNL("end", 0, 0);
    c.FormatPages();

    // The first page on which a word is drawn, seen from the drawing calls.
    std::vector<QStringList> pageWords(size_t(c.PageCount) + 1);
    for (int p = 1; p <= c.PageCount; ++p) {
        TRVRecordingCanvas canvas;
        c.ReportHelper.DrawPage(p, canvas, 0, 0, 800);
        pageWords[size_t(p)] = canvas.JoinedText(" ").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    const auto firstPage = [&](const char* word) {
        for (int p = 1; p <= c.PageCount; ++p)
            if (pageWords[size_t(p)].contains(QLatin1String(word)))
                return p;
        return -1;
    };
    const int longPage = firstPage("word0");
    ASSERT_GT(firstPage("word399"), longPage) << "the long heading should cross a page break";

    c.BuildTOC();
    const TWolfTOCList& toc = c.Writer.TOCList();
    ASSERT_EQ(toc.Count(), 4);
    const struct {
        int c1, c2, c3;
        const char* name;
        int page;
    } expected[] = {
        {1, 0, 0, "One", firstPage("One") - 1},
        {1, 1, 0, "Sub", firstPage("Sub") - 1},
        {2, 0, 0, "Long", longPage - 1},
        {2, 0, 1, "Deep", firstPage("Deep") - 1},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(toc.Items(i).C1(), expected[i].c1) << i;
        EXPECT_EQ(toc.Items(i).C2(), expected[i].c2) << i;
        EXPECT_EQ(toc.Items(i).C3(), expected[i].c3) << i;
        EXPECT_EQ(toc.Items(i).Name(), expected[i].name) << i;
        EXPECT_EQ(toc.Items(i).Page(), expected[i].page) << i;
    }

    c.Writer.Reset();
    c.Scheme.TOCLevels = 0;
    c.BuildTOC();
    EXPECT_TRUE(c.Writer.TOCList().Empty());
}

} // namespace
