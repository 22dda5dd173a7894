// Pagination: pages of changing heights, keep options, page breaks, and the
// guarantees that every page takes something and every book ends.
#include "RichTextTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 300;

// One-line paragraphs "L00", "L01", ... in a paragraph style that never wraps.
void AddLines(TestReport& t, int count, int paraNo, const char* prefix = "L")
{
    for (int i = 0; i < count; ++i)
        t.doc().AddNL(QString("%1%2").arg(prefix).arg(i, 2, 10, QChar('0')), 0, paraNo);
}

int NoWrap(TestReport& t)
{
    // Returns the number of the new no-wrap paragraph style, so every AddLines item fills exactly
    // one line.
    TParaInfo para;
    para.Options = rvpaoNoWrap;
    return t.para(para);
}

// Lines of the drawn log on one page, top to bottom.
std::vector<TRVDrawCall> OnPage(const TRVRecordingCanvas& canvas, int page)
{
    // Filters the recorded calls by their page number, keeping the order in which they were drawn.
    std::vector<TRVDrawCall> result;
    for (const TRVDrawCall& call : canvas.TextCalls())
        if (call.Page == page)
            result.push_back(call);
    return result;
}

} // namespace

TEST(Pagination, AlternatingPageHeightsPutEachLineWhereCounted)
{
    TestReport t;
    t.doc().TopMargin = 7;
    t.doc().BottomMargin = 5;
    const int para = NoWrap(t);
    AddLines(t, 30, para);
    const int h = t.lineHeight();
    // Odd pages hold three lines with room to spare, even pages exactly five.
    const std::vector<int> heights = {7 + 5 + 4 * h - 1, 7 + 5 + 5 * h};
    const int pages = t.paginate(kWidth, heights);

    int expectedPage = 1, onPage = 0;
    std::vector<int> pageOf, slot;
    for (int i = 0; i < 30; ++i) {
        const int capacity = expectedPage % 2 ? 3 : 5;
        if (onPage == capacity) {
            ++expectedPage;
            onPage = 0;
        }
        pageOf.push_back(expectedPage);
        slot.push_back(onPage++);
    }
    EXPECT_EQ(pages, expectedPage);
    const TRVRecordingCanvas canvas = t.drawAll(1000);
    for (int i = 0; i < 30; ++i) {
        const QString text = QString("L%1").arg(i, 2, 10, QChar('0'));
        SCOPED_TRACE(text.toStdString());
        bool found = false;
        for (const TRVDrawCall& call : canvas.TextCalls())
            if (call.Text == text) {
                found = true;
                EXPECT_EQ(call.Page, pageOf[size_t(i)]);
                // Each line's top is the top margin 7 plus its slot on the page times the line
                // height.
                EXPECT_EQ(call.Box.top(), 7 + slot[size_t(i)] * h);
            }
        EXPECT_TRUE(found);
    }
}

TEST(Pagination, EmptyDocumentHasNoPages)
{
    TestReport t;
    // With nothing in the document, the first FormatNextPage reports no page, and asking for page
    // 1 throws.
    t.report.Init(kWidth);
    EXPECT_FALSE(t.report.FormatNextPage(500));
    EXPECT_EQ(t.report.PagesCount(), 0);
    EXPECT_THROW(t.report.PageItems(1), std::out_of_range);
}

TEST(Pagination, KeepWithNextMovesTheTitleToTheNextParagraphsPage)
{
    const int h = TestReport().lineHeight();
    struct Case {
        const char* what;
        int fillers;
        int keptLines;     // consecutive keep-with-next lines before the body
        int firstPageLines; // lines on page 1
    };
    // Pages hold five lines. A lone title that would end page 1 moves down with its body, as does
    // a spacer chained to the title. A chain of six kept lines is taller than a page, so it is
    // split and page 1 fills up.
    const Case cases[] = {
        {"title would end page 1", 4, 1, 4},
        {"spacer and title move together", 3, 2, 3},
        {"title fits with the body", 3, 1, 5},
        {"a chain taller than a page is not held", 0, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestReport t;
        const int plain = NoWrap(t);
        TParaInfo kept;
        kept.Options = rvpaoNoWrap | rvpaoKeepWithNext;
        const int keep = t.para(kept);
        AddLines(t, c.fillers, plain, "F");
        AddLines(t, c.keptLines, keep, "K");
        AddLines(t, 3, plain, "B");
        t.paginate(kWidth, {5 * h});
        const TRVRecordingCanvas canvas = t.drawAll(5 * h);
        EXPECT_EQ(int(OnPage(canvas, 1).size()), c.firstPageLines);
        // The check applies only to chains short enough to be held together.
        if (c.keptLines < 6) {
            EXPECT_EQ(t.pageOf(canvas, QString("K%1").arg(c.keptLines - 1, 2, 10, QChar('0'))),
                      t.pageOf(canvas, "B00"));
        }
    }
}

TEST(Pagination, KeepLinesTogetherMovesAShortParagraphWhole)
{
    const int h = TestReport().lineHeight();
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "kept together" : "free");
        TestReport t;
        const int plain = NoWrap(t);
        TParaInfo para;
        para.Options = together ? TRVParaOptions(rvpaoKeepLinesTogether) : 0;
        const int words = t.para(para);
        AddLines(t, 3, plain, "F");
        t.doc().AddNL("Wwwwww Wwwwww Wwwwww", 0, words); // one word per line at width 120
        t.paginate(120, {5 * h});
        const TRVRecordingCanvas canvas = t.drawAll(5 * h);
        ASSERT_EQ(canvas.TextCalls().size(), 6u);
        // Free, two of the paragraph's three lines join the three fillers on page 1. Kept
        // together, the whole paragraph moves to page 2.
        EXPECT_EQ(OnPage(canvas, 1).size(), together ? 3u : 5u);
        EXPECT_EQ(t.report.PagesCount(), 2);
    }
    // A paragraph taller than the page is split anyway, filling page 1 first.
    TestReport t;
    TParaInfo para;
    para.Options = rvpaoKeepLinesTogether;
    t.doc().AddNL("F", 0, 0);
    // Eight words make eight lines at width 120, which no 5-line page can hold. Page 1 takes "F"
    // and the first four lines anyway.
    t.doc().AddNL(QString("Wwwwww ").repeated(8), 0, t.para(para));
    t.paginate(120, {5 * h});
    const TRVRecordingCanvas canvas = t.drawAll(5 * h);
    EXPECT_EQ(OnPage(canvas, 1).size(), 5u);
    EXPECT_EQ(t.report.PagesCount(), 2);
}

TEST(Pagination, PageBreakStartsANewPageUnlessAtATopAlready)
{
    TestReport t;
    const int para = NoWrap(t);
    AddLines(t, 4, para);
    t.doc().SetPageBreakBefore(0, true); // already at the top: no empty page
    t.doc().SetPageBreakBefore(1, true);
    t.doc().SetPageBreakBefore(2, true);
    t.doc().AddNL("-tail", 0, -1); // a flag on a continuing item breaks before its paragraph
    t.doc().SetPageBreakBefore(4, true);
    // Page breaks come before L01 and L02. The flag on item 4, "-tail", moves its whole paragraph,
    // L03 included, onto page 4.
    EXPECT_EQ(t.paginate(kWidth, {1000}), 4);
    const TRVRecordingCanvas canvas = t.drawAll(1000);
    EXPECT_EQ(t.pageOf(canvas, "L00"), 1);
    EXPECT_EQ(t.pageOf(canvas, "L01"), 2);
    EXPECT_EQ(t.pageOf(canvas, "L02"), 3);
    EXPECT_EQ(t.pageOf(canvas, "L03"), 4);
    EXPECT_EQ(t.pageOf(canvas, "-tail"), 4);
}

TEST(Pagination, EveryPageTakesSomethingSoEveryBookEnds)
{
    const int h = TestReport().lineHeight();
    struct Case {
        const char* what;
        int pageHeight;
        int margins;
    };
    // Each degenerate height still gives one line per page, so ten lines make exactly ten pages
    // and page p starts at item p-1.
    const Case cases[] = {
        {"page lower than a line", h / 2, 0},
        {"no room at all", 0, 0},
        {"negative height", -50, 0},
        {"margins larger than the page", 100, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestReport t;
        t.doc().TopMargin = t.doc().BottomMargin = c.margins;
        AddLines(t, 10, NoWrap(t));
        EXPECT_EQ(t.paginate(kWidth, {c.pageHeight}), 10);
        for (int p = 1; p <= 10; ++p)
            EXPECT_EQ(t.report.PageItems(p).FirstItem, p - 1);
    }
}

TEST(Pagination, PictureTallerThanThePageGetsAPageOfItsOwn)
{
    TestReport t;
    t.doc().TopMargin = t.doc().BottomMargin = 10;
    t.doc().AddNL("before", 0, 0);
    // At 900 pixels the picture is taller than any 300-pixel page, so it goes on page 2 alone,
    // between the lines before and after it.
    t.doc().AddPicture("", TBitmap(40, 900, pf24bit), 0);
    t.doc().AddNL("after", 0, 0);
    EXPECT_EQ(t.paginate(kWidth, {300}), 3);
    const TRVRecordingCanvas canvas = t.drawAll(300);
    ASSERT_EQ(canvas.Calls().size(), 3u);
    EXPECT_EQ(canvas.Calls()[1].What, TRVDrawCall::Picture);
    EXPECT_EQ(canvas.Calls()[1].Page, 2);
    EXPECT_EQ(canvas.Calls()[1].Box.top(), 10); // top of the text area; the rest is cut
    EXPECT_EQ(t.pageOf(canvas, "after"), 3);
}

TEST(Pagination, LineHeightIsTheLargestAscentPlusTheLargestDescent)
{
    TestReport t;
    TFontInfo raised = TestFont();
    raised.VShift = 50; // raised by half the pixel size (8 of 16)
    const int up = t.font(raised);
    const int big = t.font(TestFont(24));
    TParaInfo spaced;
    spaced.LineSpacing = 200;
    const int para = t.para(spaced);
    const int h = t.lineHeight();
    // Reference metrics of the same family at the 16-pixel size the default font is compared
    // against.
    const QFontMetrics normal([] { QFont f("DejaVu Sans"); f.setPixelSize(16); return f; }());

    t.doc().AddNL("a ", 0, 0);
    t.doc().AddNL("up", up, -1); // raised text lifts the line's top
    t.doc().AddNL("b", 0, para);
    t.doc().AddNL(" big", big, -1);
    t.doc().AddNL(" next", 0, 0);
    t.paginate(100, {1000});
    const TRVRecordingCanvas canvas = t.drawAll(1000);
    const auto calls = canvas.TextCalls();
    ASSERT_EQ(calls.size(), 5u);
    // The raised run lifts the line's top by 8, so the first line's box is ascent plus 8 plus
    // descent.
    EXPECT_EQ(calls[0].Box.height(), normal.ascent() + 8 + normal.descent());
    EXPECT_EQ(calls[1].Baseline, calls[0].Baseline - 8);
    // QRect's bottom() is top+height-1, so +1 means the next paragraph starts directly below, with
    // no gap.
    EXPECT_EQ(calls[2].Box.top(), calls[0].Box.bottom() + 1);
    // "b big" is one line of the larger font's height; being its paragraph's last
    // line, no line spacing is added below it.
    EXPECT_EQ(calls[2].Box.height(), t.lineHeight(big));
    // The "next" paragraph starts one big-font line lower, with no spacing added after the line
    // above it.
    EXPECT_EQ(calls[4].Box.top(), calls[2].Box.top() + t.lineHeight(big));
    EXPECT_EQ(calls[4].Box.height(), h);
}

TEST(Pagination, LineSpacingAddsBelowEveryLineButTheLast)
{
    TestReport t;
    TParaInfo spaced;
    spaced.LineSpacing = 150;
    spaced.SpaceAfter = 4;
    t.doc().AddNL("Wwwwww Wwwwww Wwwwww", 0, t.para(spaced));
    t.doc().AddNL("next", 0, 0);
    t.paginate(120, {1000});
    const auto calls = t.drawAll(1000).TextCalls();
    ASSERT_EQ(calls.size(), 4u);
    const int h = t.lineHeight();
    // A 150% spacing adds half a line below each non-last line; with h=19 that is 19+9=28, by
    // integer division.
    EXPECT_EQ(calls[1].Box.top() - calls[0].Box.top(), h + h / 2);
    EXPECT_EQ(calls[2].Box.top() - calls[1].Box.top(), h + h / 2);
    // Below the paragraph's last line only SpaceAfter 4 is added, not the half line.
    EXPECT_EQ(calls[3].Box.top() - calls[2].Box.top(), h + 4);
}

TEST(Pagination, OutOfRangeSizesAreClamped)
{
    TestReport t;
    t.doc().LeftMargin = t.doc().RightMargin = 10;
    TParaInfo wild;
    wild.LeftIndent = 5000;
    wild.RightIndent = 5000;
    wild.FirstIndent = -9000;
    wild.LineSpacing = -20;
    // Indents beyond the page, a huge space before, negative spacing and sizes of 0, -1 and 1<<30
    // must still give a finite page count and visible text.
    wild.SpaceBefore = 1 << 30;
    wild.SpaceAfter = -7;
    t.doc().AddNL("some words in a squeezed paragraph", t.font(TestFont(0)), t.para(wild));
    t.doc().AddNL("huge", t.font(TestFont(1 << 30)), 0);
    t.doc().AddNL("cell", t.font(TestFont(-1)), 0);
    const int pages = t.paginate(200, {400});
    EXPECT_GT(pages, 0);
    EXPECT_LT(pages, 100);
    const TRVRecordingCanvas canvas = t.drawAll(400);
    EXPECT_TRUE(canvas.JoinedText("").contains("huge"));
    for (const TRVDrawCall& call : canvas.TextCalls())
        EXPECT_TRUE(QRect(10, 0, 180, 400).intersects(call.Box)) << call.Text.toStdString();
}

TEST(PageItems, AParagraphSplitAcrossPages)
{
    TestReport t;
    const int h = t.lineHeight();
    t.doc().AddNL("Wwwwww Wwwwww ", 0, 0);
    t.doc().AddNL("Xxxxxx Wwwwww ", 0, -1);
    t.doc().AddNL("Wwwwww", 0, -1);
    t.doc().AddNL("next", 0, 0);
    // Items 0-2 make one paragraph of five lines; pages hold three lines.
    ASSERT_EQ(t.paginate(120, {3 * h}), 2);
    // Page 1 starts at item 0 and ends inside item 1. Page 2 starts inside item 1 and reaches item
    // 3, the "next" paragraph.
    EXPECT_PRED2(SamePageItems, t.report.PageItems(1), (TRVPageItems{0, false, 1, true}));
    EXPECT_PRED2(SamePageItems, t.report.PageItems(2), (TRVPageItems{1, true, 3, false}));
    int item = -1, offset = -1;
    t.report.GetFirstItemOnPage(2, item, offset);
    EXPECT_EQ(item, 1);
    // At width 120 the paragraph breaks into "Wwwwww ", "Wwwwww ", "Xxxxxx ", "Wwwwww ", "Wwwwww".
    // Page 1 ends after "Xxxxxx ", the first 7 characters of item 1, so page 2 starts at offset 7.
    EXPECT_EQ(offset, 7); // "Wwwwww " of item 1 lies on page 2
}
