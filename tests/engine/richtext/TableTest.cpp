// Tables: column widths, merged cells, rows split across pages, page items.
#include "RichTextTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

std::unique_ptr<TRVTableItemInfo> GridTable(int rows, int cols)
{
    auto table = std::make_unique<TRVTableItemInfo>(rows, cols);
    table->BorderWidth = 0;
    table->BorderHSpacing = table->BorderVSpacing = 0;
    table->CellBorderWidth = 1;
    table->CellPadding = 2;
    table->CellHSpacing = table->CellVSpacing = -1; // neighbours share a border
    return table;
}

// The rectangles drawn as cell borders: each cell's left border is a 1-pixel column.
std::vector<int> LeftBorders(const TRVRecordingCanvas& canvas, int page = 1)
{
    std::vector<int> xs;
    for (const TRVDrawCall& call : canvas.Calls())
        if (call.What == TRVDrawCall::Rect && call.Page == page && call.Box.width() == 1 && call.Box.height() > 1)
            xs.push_back(call.Box.left());
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    return xs;
}

} // namespace

TEST(Tables, WidthsInPercentOfTheTextArea)
{
    TestReport t;
    t.doc().LeftMargin = t.doc().RightMargin = 50; // text area 400 wide
    TParaInfo centred;
    centred.Alignment = rvaCenter;
    auto table = GridTable(1, 2);
    table->BestWidth = -50;
    table->ParaNo = t.para(centred);
    table->Cells(0, 0)->BestWidth = -25;
    table->Cells(0, 1)->BestWidth = -75;
    table->Cells(0, 0)->AddNL("a", 0, 0);
    table->Cells(0, 1)->AddNL("b", 0, 0);
    t.doc().AddItem("", std::move(table));
    t.paginate(500, {500});
    const TRVRecordingCanvas canvas = t.drawAll(500);
    // 200 wide, centred: boxes of 50 and 150 (+1 for the shared border) pixels.
    const std::vector<int> borders = LeftBorders(canvas);
    ASSERT_EQ(borders.size(), 3u);
    EXPECT_EQ(borders[0], 150);
    EXPECT_EQ(borders[1], 150 + 50 - 1);
    EXPECT_EQ(borders[2], 349);
}

TEST(Tables, AutomaticWidthFollowsTheContentAndNoWrapCellsStayWhole)
{
    TestReport t;
    TParaInfo noWrap;
    noWrap.Options = rvpaoNoWrap;
    auto table = GridTable(1, 2);
    table->BestWidth = -100;
    table->Cells(0, 0)->BestWidth = -1; // a footnote label column: 1 %, but never narrower than its label
    table->Cells(0, 1)->BestWidth = -99;
    table->Cells(0, 0)->AddNL("[12]", 0, t.para(noWrap));
    table->Cells(0, 1)->AddNL(QString("note text ").repeated(20), 0, 0);
    t.doc().AddItem("", std::move(table));
    t.paginate(300, {1000});
    const auto calls = t.drawAll(1000).TextCalls();
    ASSERT_GT(calls.size(), 3u);
    EXPECT_EQ(calls[0].Text, QString("[12]"));
    EXPECT_EQ(calls[1].Box.top(), calls[0].Box.top());
    EXPECT_GE(calls[1].Box.left(), calls[0].Box.right());
    for (const TRVDrawCall& call : calls)
        EXPECT_LE(call.Box.right(), 300);
}

TEST(Tables, MergedCellSpansItsColumnsAndRows)
{
    TestReport t;
    auto table = GridTable(3, 3);
    table->BestWidth = -100;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            table->Cells(r, c)->AddNL(QString("c%1%2").arg(r).arg(c), 0, 0);
    ASSERT_TRUE(table->MergeCells(0, 0, 2, 2));
    t.doc().AddItem("", std::move(table));
    t.paginate(300, {1000});
    const TRVRecordingCanvas canvas = t.drawAll(1000);
    const QString text = canvas.JoinedText(" ");
    // The merged cell holds the texts of the cells it covers.
    EXPECT_EQ(text, QString("c00 c01 c10 c11 c02 c12 c20 c21 c22"));
    QRect merged;
    int row2 = 0, col2 = 0;
    for (const TRVDrawCall& call : canvas.TextCalls()) {
        if (call.Text == "c11")
            merged = call.Box;
        if (call.Text == "c20")
            row2 = call.Box.top();
        if (call.Text == "c02")
            col2 = call.Box.left();
    }
    EXPECT_LT(merged.bottom(), row2);
    EXPECT_LT(merged.right(), col2);
    EXPECT_GT(col2, 150); // the merged cell is two of three columns wide
}

// A cell's BestHeight is the least height of its box; the vertical alignment
// places shorter content inside it.
TEST(Tables, VerticalAlignmentPlacesContentInTheBestHeight)
{
    const int best = 200;
    const auto topOf = [&](TRVCellVAlign align) {
        TestReport t;
        auto table = GridTable(1, 1);
        table->Cells(0, 0)->BestHeight = best;
        table->Cells(0, 0)->VAlign = align;
        table->Cells(0, 0)->AddNL("x", 0, 0);
        t.doc().AddItem("", std::move(table));
        t.paginate(300, {1000});
        const TRVRecordingCanvas canvas = t.drawAll(1000);
        return canvas.TextCalls().at(0).Box.top();
    };
    const int top = topOf(rvcTop), middle = topOf(rvcMiddle), bottom = topOf(rvcBottom);
    const int spare = best - TestReport().lineHeight();
    EXPECT_NEAR(middle - top, spare / 2, 1);
    EXPECT_NEAR(bottom - top, spare, 1);
}

TEST(Tables, AOneRowTableTallerThanAPageSplitsAtLineBoundaries)
{
    TestReport t;
    const int h = t.lineHeight();
    t.doc().TopMargin = t.doc().BottomMargin = 5;
    t.doc().AddNL("before", 0, 0);
    auto table = GridTable(1, 2);
    table->BestWidth = -100;
    for (int i = 0; i < 30; ++i)
        table->Cells(0, 0)->AddNL(QString("a%1").arg(i, 2, 10, QChar('0')), 0, 0);
    for (int i = 0; i < 12; ++i) // a taller font: lines fall elsewhere than in cell 0
        table->Cells(0, 1)->AddNL(QString("b%1").arg(i, 2, 10, QChar('0')), t.font(TestFont(20)), 0);
    t.doc().AddItem("", std::move(table));
    t.doc().AddNL("end", 0, 0);
    const int pageHeight = 10 + 10 * h + h / 2;
    const int pages = t.paginate(300, {pageHeight});
    EXPECT_GE(pages, 4);
    const TRVRecordingCanvas canvas = t.drawAll(pageHeight);
    // Every line drawn once, whole, inside its page's text area, in order per cell.
    std::map<QString, int> seen;
    int lastA = -1, lastPageA = 0;
    for (const TRVDrawCall& call : canvas.TextCalls()) {
        ++seen[call.Text];
        EXPECT_GE(call.Box.top(), 5) << call.Text.toStdString();
        EXPECT_LE(call.Box.bottom(), pageHeight - 5) << call.Text.toStdString();
        EXPECT_TRUE(call.Clip.contains(call.Box)) << call.Text.toStdString();
        if (call.Text.startsWith('a')) {
            const int n = call.Text.mid(1).toInt();
            EXPECT_EQ(n, lastA + 1);
            EXPECT_GE(call.Page, lastPageA);
            lastA = n;
            lastPageA = call.Page;
        }
    }
    EXPECT_EQ(seen.size(), 30u + 12u + 2u);
    for (const auto& [text, count] : seen)
        EXPECT_EQ(count, 1) << text.toStdString();
    EXPECT_EQ(t.pageOf(canvas, "before"), 1);
    EXPECT_EQ(t.pageOf(canvas, "a00"), 1); // the table starts under "before", not on a new page

    // Which items the pages hold: the table (item 1) continues over the middle pages.
    EXPECT_PRED2(SamePageItems, t.report.PageItems(1), (TRVPageItems{0, false, 1, true}));
    EXPECT_PRED2(SamePageItems, t.report.PageItems(2), (TRVPageItems{1, true, 1, true}));
    EXPECT_PRED2(SamePageItems, t.report.PageItems(pages), (TRVPageItems{1, true, 2, false}));
}

TEST(Tables, RowsWithoutRoomMoveWholeToTheNextPage)
{
    TestReport t;
    const int h = t.lineHeight();
    for (int i = 0; i < 4; ++i)
        t.doc().AddNL(QString("f%1").arg(i), 0, 0);
    auto table = GridTable(2, 1);
    table->Cells(0, 0)->AddNL("r0", 0, 0);
    table->Cells(1, 0)->AddNL("r1", 0, 0);
    t.doc().AddItem("", std::move(table));
    t.paginate(300, {4 * h + 3});
    const TRVRecordingCanvas canvas = t.drawAll(4 * h + 3);
    EXPECT_EQ(t.pageOf(canvas, "r0"), 2);
    EXPECT_EQ(t.pageOf(canvas, "r1"), 2);
}

// A page that would end inside a row's top border or padding, before any of its text,
// leaves the row whole to the next page: no page ends in bare cell borders, and the
// row's top border goes with its text.
TEST(Tables, RowSlicesWithoutTextMoveToTheNextPage)
{
    const int h = TestReport().lineHeight();
    for (const int spacing : {-1, 0, 3})
        for (int pageHeight = 4 * h; pageHeight < 6 * h; ++pageHeight) {
            SCOPED_TRACE(testing::Message() << "spacing " << spacing << ", page height " << pageHeight);
            TestReport t;
            t.doc().AddNL("before", 0, 0);
            auto table = GridTable(12, 2);
            table->CellVSpacing = spacing;
            // Rows of two heights; the cells of a row end their line together.
            for (int r = 0; r < 12; ++r)
                for (int c = 0; c < 2; ++c)
                    table->Cells(r, c)->AddNL(QString("r%1%2").arg(r).arg(QChar('a' + c)),
                                              t.font(TestFont(r % 3 ? 12 : 16)), 0);
            t.doc().AddItem("", std::move(table));
            const int pages = t.paginate(300, {pageHeight});
            const TRVRecordingCanvas canvas = t.drawAll(pageHeight);
            std::map<QString, int> seen;
            for (int page = 1; page <= pages; ++page) {
                int textBottom = -1, borderBottom = -1;
                for (const TRVDrawCall& call : canvas.Calls()) {
                    if (call.Page != page)
                        continue;
                    if (call.What == TRVDrawCall::TextRun) {
                        ++seen[call.Text];
                        textBottom = std::max(textBottom, call.Box.bottom());
                        // The left border of the text's cell, its top on this page.
                        bool framed = call.Text == "before";
                        for (const TRVDrawCall& border : canvas.Calls())
                            framed |= border.What == TRVDrawCall::Rect && border.Page == page &&
                                      border.Box.width() == 1 && border.Box.top() <= call.Box.top() &&
                                      border.Box.bottom() >= call.Box.bottom() && border.Clip.top() <= border.Box.top();
                        EXPECT_TRUE(framed) << call.Text.toStdString();
                    } else if (call.What == TRVDrawCall::Rect && call.Clip.intersects(call.Box)) {
                        borderBottom = std::max(borderBottom, std::min(call.Box.bottom(), call.Clip.bottom()));
                    }
                }
                // Below the last line: at most the cell's padding and its border.
                EXPECT_LE(borderBottom - textBottom, 3) << "page " << page;
            }
            EXPECT_EQ(seen.size(), 25u);
            for (const auto& [text, count] : seen)
                EXPECT_EQ(count, 1) << text.toStdString();
        }
}

TEST(Tables, PageBreakInsideACellBreaksBeforeTheTable)
{
    TestReport t;
    t.doc().AddNL("first", 0, 0);
    auto table = GridTable(2, 1);
    table->Cells(0, 0)->AddNL("top", 0, 0);
    table->Cells(1, 0)->AddNL("flagged", 0, 0);
    table->Cells(1, 0)->SetPageBreakBefore(0, true);
    t.doc().AddItem("", std::move(table));
    EXPECT_EQ(t.paginate(300, {1000}), 2);
    const TRVRecordingCanvas canvas = t.drawAll(1000);
    EXPECT_EQ(t.pageOf(canvas, "top"), 2);
    EXPECT_EQ(t.pageOf(canvas, "flagged"), 2);
}

TEST(Tables, EmptyAndHugeTablesStillEnd)
{
    TestReport t;
    auto table = std::make_unique<TRVTableItemInfo>(40, 3);
    table->CellPadding = 1 << 30;      // clamped
    table->CellHSpacing = -(1 << 30);  // clamped
    table->BorderWidth = 5000;         // clamped
    t.doc().AddItem("", std::move(table));
    const int pages = t.paginate(300, {200});
    EXPECT_GT(pages, 0);
    EXPECT_LT(pages, 100000);
}
