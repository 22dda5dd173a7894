// Style sheet find-or-add and the document parts: items, checkpoints, page-break
// flags, merged table cells.
#include "RichTextTestSupport.h"

#include <gtest/gtest.h>

// FindOrAdd returns the index of an equal entry when one exists and appends otherwise, so indices
// follow first insertion: the plain font is 0 and bold is 1.
TEST(StyleSheet, FindOrAddKeepsEachDistinctStyleOnce)
{
    TRVStyle style;
    TFontInfo bold = TestFont(12, fsBold);
    EXPECT_EQ(style.TextStyles.FindOrAdd(TestFont()), 0);
    EXPECT_EQ(style.TextStyles.FindOrAdd(bold), 1);
    EXPECT_EQ(style.TextStyles.FindOrAdd(TestFont()), 0);
    TFontInfo shifted = bold;
    shifted.VShift = 1; // every property counts
    // This font differs from bold only in VShift, yet it gets the new index 2, which brings the
    // count to 3.
    EXPECT_EQ(style.TextStyles.FindOrAdd(shifted), 2);
    EXPECT_EQ(style.TextStyles.Count(), 3);
    // Find only looks up and adds nothing; a size with no matching entry gives -1.
    EXPECT_EQ(style.TextStyles.Find(TestFont(13)), -1);

    TParaInfo keep;
    keep.Options = rvpaoKeepWithNext;
    // Paragraph styles follow the same rule: the default is 0, and keep returns 1 on both calls.
    EXPECT_EQ(style.ParaStyles.FindOrAdd(TParaInfo()), 0);
    EXPECT_EQ(style.ParaStyles.FindOrAdd(keep), 1);
    EXPECT_EQ(style.ParaStyles.FindOrAdd(keep), 1);
    // A number outside the list reads as the default style.
    EXPECT_EQ(style.ParaStyles.ItemOrDefault(7), TParaInfo());
    EXPECT_EQ(style.ParaStyles.ItemOrDefault(-1), TParaInfo());
    // Clear empties the list and leaves Count at zero.
    style.TextStyles.Clear();
    EXPECT_EQ(style.TextStyles.Count(), 0);
}

TEST(Document, ItemsKeepWhatWasAdded)
{
    TReportRichView doc;
    // The arguments are text, style number, paragraph number and tag, and AddNL returns the new
    // item's index; the tab becomes one space and the CR LF pair two, giving "one two  three".
    EXPECT_EQ(doc.AddNL("one\ttwo\r\nthree", 2, 1, 7), 0);
    // A paragraph number of -1 continues the previous paragraph, which is why IsParaStart(1) is
    // false below.
    EXPECT_EQ(doc.AddNL("", 0, -1), 1);
    EXPECT_EQ(doc.AddPicture("pic", TBitmap(3, 4, pf1bit), -1), 2);
    // The table is handed over by unique_ptr; its own ParaNo gives its paragraph, and it starts
    // one.
    auto table = std::make_unique<TRVTableItemInfo>(1, 1);
    table->ParaNo = 5;
    EXPECT_EQ(doc.AddItem("t", std::move(table)), 3);

    EXPECT_EQ(doc.ItemCount(), 4);
    EXPECT_EQ(doc.ItemText(0), QString("one two  three")); // control characters show as spaces
    EXPECT_EQ(doc.ItemStyleNo(0), 2);
    EXPECT_EQ(doc.ItemParaNo(0), 1);
    EXPECT_EQ(doc.ItemTag(0), 7);
    EXPECT_TRUE(doc.IsParaStart(0));
    EXPECT_FALSE(doc.IsParaStart(1));
    EXPECT_EQ(doc.ItemKind(2), TRVItemKind::Picture);
    ASSERT_NE(doc.ItemPicture(2), nullptr);
    EXPECT_EQ(doc.ItemPicture(2)->Height(), 4);
    EXPECT_EQ(doc.ItemKind(3), TRVItemKind::Table);
    EXPECT_EQ(doc.ItemParaNo(3), 5);
    EXPECT_TRUE(doc.IsParaStart(3));
    // A reader asked for the wrong kind gives null, while an index outside the items throws
    // std::out_of_range, in readers and setters alike.
    EXPECT_EQ(doc.ItemTable(0), nullptr);
    EXPECT_THROW(doc.ItemText(4), std::out_of_range);
    EXPECT_THROW(doc.SetPageBreakBefore(-1, true), std::out_of_range);

    doc.SetPageBreakBefore(1, true);
    EXPECT_TRUE(doc.PageBreakBefore(1));
    EXPECT_FALSE(doc.PageBreakBefore(0));
    doc.Clear();
    EXPECT_EQ(doc.ItemCount(), 0);
}

TEST(Document, CheckpointGoesToTheNextMainItemAndWaitsAlone)
{
    TReportRichView doc;
    doc.AddNL("before", 0, 0);
    // The checkpoint waits for the next item added to the main document, here the table at index
    // 1.
    doc.AddNamedCheckpoint("First", 1);
    doc.AddNamedCheckpoint("Second", 2); // ignored while the first waits
    auto table = std::make_unique<TRVTableItemInfo>(1, 1);
    table->Cells(0, 0)->AddNL("in a cell", 0, 0); // cells never take it
    doc.AddItem("", std::move(table));
    doc.AddNamedCheckpoint("\xC3\xEB\xE0\xE2\xE0", 3); // Windows-1251 bytes pass unchanged
    // The third checkpoint attaches to "after", item 2, which leaves "plain" without one.
    doc.AddNL("after", 0, 0);
    doc.AddNL("plain", 0, 0);

    EXPECT_EQ(doc.ItemCheckpoint(0), nullptr);
    ASSERT_NE(doc.ItemCheckpoint(1), nullptr);
    EXPECT_EQ(doc.ItemCheckpoint(1)->Name, QByteArray("First"));
    EXPECT_EQ(doc.ItemCheckpoint(1)->Tag, 1);
    ASSERT_NE(doc.ItemCheckpoint(2), nullptr);
    EXPECT_EQ(doc.ItemCheckpoint(2)->Name, QByteArray("\xC3\xEB\xE0\xE2\xE0"));
    EXPECT_EQ(doc.ItemCheckpoint(3), nullptr);
    // The cell line was added while "First" was waiting, and it still has no checkpoint.
    EXPECT_EQ(doc.ItemTable(1)->Cells(0, 0)->ItemCheckpoint(0), nullptr);

    doc.AddNamedCheckpoint("dropped", 1);
    doc.Clear(); // a waiting checkpoint goes with the document
    doc.AddNL("new", 0, 0);
    // Had the dropped checkpoint survived Clear, it would have attached to "new".
    EXPECT_EQ(doc.ItemCheckpoint(0), nullptr);
}

TEST(Document, ChangesInsideCellsCountForTheDocument)
{
    TReportRichView doc;
    doc.AddItem("", std::make_unique<TRVTableItemInfo>(2, 2));
    // The counter is read after the table is added, so only the later edit made through ItemTable
    // can raise it.
    const uint64_t before = doc.Generation();
    doc.ItemTable(0)->Cells(1, 1)->AddNL("late", 0, 0);
    EXPECT_GT(doc.Generation(), before);
}

TEST(TableCells, MergeCoversCellsAndKeepsTheirItems)
{
    // The arguments are row, column, column span and row span: (0,0,2,2) covers the top-left 2 by
    // 2 block.
    TRVTableItemInfo table(3, 3);
    table.Cells(0, 1)->AddNL("moved", 0, 0);
    ASSERT_TRUE(table.MergeCells(0, 0, 2, 2));
    EXPECT_EQ(table.ColSpan(0, 0), 2);
    EXPECT_EQ(table.RowSpan(0, 0), 2);
    // Covered cells read as null and report a span of 0; their items have moved into the top-left
    // cell.
    EXPECT_EQ(table.Cells(0, 1), nullptr);
    EXPECT_EQ(table.Cells(1, 0), nullptr);
    EXPECT_EQ(table.Cells(1, 1), nullptr);
    EXPECT_EQ(table.ColSpan(1, 1), 0);
    ASSERT_EQ(table.Cells(0, 0)->ItemCount(), 1);
    EXPECT_EQ(table.Cells(0, 0)->ItemText(0), QString("moved"));
    // Coordinates outside the 3 by 3 grid give null instead of failing.
    EXPECT_NE(table.Cells(2, 2), nullptr);
    EXPECT_EQ(table.Cells(3, 0), nullptr);
    EXPECT_EQ(table.Cells(0, -1), nullptr);
}

TEST(TableCells, MergeRulesForBadRectangles)
{
    struct Case {
        const char* what;
        int row, col, colSpan, rowSpan;
        bool merged;
        int wantColSpan, wantRowSpan;
    };
    // Worked cases: from (1,1), spans of 50 and 70 are clipped to the 2 by 2 that is left; from
    // (2,0), maximal spans clip to 3 columns and 1 row without int overflow; a refused merge keeps
    // span 1, and a corner on row 3 lies outside, so its spans read 0.
    const Case cases[] = {
        {"spans past the table are clipped", 1, 1, 50, 70, true, 2, 2},
        {"a zero span is refused", 0, 0, 0, 2, false, 1, 1},
        {"a negative span is refused", 0, 0, 2, -1, false, 1, 1},
        {"one cell is no merge", 1, 1, 1, 1, false, 1, 1},
        {"a corner outside is refused", 3, 0, 2, 2, false, 0, 0},
        {"huge spans do not overflow", 2, 0, 2147483647, 2147483647, true, 3, 1},
    };
    for (const Case& c : cases) {
        TRVTableItemInfo table(3, 3);
        // A fresh table for each case keeps earlier merges from interfering.
        EXPECT_EQ(table.MergeCells(c.row, c.col, c.colSpan, c.rowSpan), c.merged) << c.what;
        EXPECT_EQ(table.ColSpan(c.row, c.col), c.wantColSpan) << c.what;
        EXPECT_EQ(table.RowSpan(c.row, c.col), c.wantRowSpan) << c.what;
    }
    // A rectangle cutting through an earlier merge is refused; one enclosing it is taken.
    TRVTableItemInfo table(3, 3);
    // This merges (1,1) and (1,2) into one cell two columns wide.
    ASSERT_TRUE(table.MergeCells(1, 1, 2, 1));
    // Column 2 across rows 0 and 1 would take (1,2), half of the earlier merge, so the merge is
    // refused.
    EXPECT_FALSE(table.MergeCells(0, 2, 1, 2));
    EXPECT_FALSE(table.MergeCells(1, 2, 1, 1));
    // The whole grid encloses the earlier merge completely, so it succeeds and absorbs it.
    EXPECT_TRUE(table.MergeCells(0, 0, 3, 3));
    EXPECT_EQ(table.ColSpan(0, 0), 3);
    EXPECT_EQ(table.Cells(1, 1), nullptr);
}
