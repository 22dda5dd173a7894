// Long tables: a page draws the cells that reach into its part of the table, a merged
// cell that began on an earlier page too, and no line is lost or drawn twice.
#include "RichTextTestSupport.h"

#include <gtest/gtest.h>

#include <map>

TEST(TableSlices, CellsReachingIntoAPageAreDrawnThereOnly)
{
    TestReport t;
    const int h = t.lineHeight();
    auto table = std::make_unique<TRVTableItemInfo>(60, 2);
    table->BorderWidth = 0;
    table->CellBorderWidth = 1;
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 2; ++c)
            if (TRVTableCellData* cell = table->Cells(r, c))
                cell->AddNL(QString("r%1c%2").arg(r).arg(c), 0, 0);
    // Column 0 of rows 10 to 49 is one cell: it begins on the first page and runs on.
    ASSERT_TRUE(table->MergeCells(10, 0, 1, 40));
    t.doc().AddItem("", std::move(table));
    const int pageHeight = 15 * h;
    const int pages = t.paginate(300, {pageHeight});
    ASSERT_GE(pages, 3);
    const TRVRecordingCanvas canvas = t.drawAll(pageHeight);

    std::map<QString, int> seen;
    for (const TRVDrawCall& call : canvas.TextCalls())
        ++seen[call.Text];
    EXPECT_EQ(seen.size(), 60u * 2u); // the merged cells' lines went into the merged cell
    for (const auto& [text, count] : seen)
        EXPECT_EQ(count, 1) << text.toStdString();

    // The merged cell's borders are taller than a page; every page it reaches draws them.
    const int firstPage = t.pageOf(canvas, "r10c0");
    const int lastPage = t.pageOf(canvas, "r49c1");
    ASSERT_LT(firstPage, lastPage);
    for (int page = firstPage; page <= lastPage; ++page) {
        bool tallBorder = false;
        for (const TRVDrawCall& call : canvas.Calls())
            tallBorder |= call.What == TRVDrawCall::Rect && call.Page == page && call.Box.height() > pageHeight &&
                          call.Clip.intersects(call.Box);
        EXPECT_TRUE(tallBorder) << "page " << page;
    }
}
