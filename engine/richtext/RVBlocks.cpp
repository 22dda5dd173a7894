/*
 * Groups a part's items into TRVBlockRange spans. Each table item is a block of its own, an item
 * with a paragraph number opens a new block, and an item without one extends the previous text
 * block. Page-break requests are gathered per block; for tables, AnyPageBreak also searches every
 * cell and nested table.
 */
#include "engine/richtext/RVBlocks.h"

#include "engine/richtext/RVData.h"
#include "engine/richtext/RVTable.h"

namespace {

// Searches depth-first through nested tables, skipping null cells and stopping at the first break
// found.
bool AnyPageBreak(const TCustomRVData& data)
{
    for (int i = 0; i < data.ItemCount(); ++i) {
        if (data.PageBreakBefore(i))
            return true;
        if (const TRVTableItemInfo* table = data.ItemTable(i))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->Cells(r, c); cell && AnyPageBreak(*cell))
                        return true;
    }
    return false;
}

} // namespace

std::vector<TRVBlockRange> SplitIntoBlocks(const TCustomRVData& data)
{
    std::vector<TRVBlockRange> blocks;
    const int count = data.ItemCount();
    for (int i = 0; i < count; ++i) {
        if (const TRVTableItemInfo* table = data.ItemTable(i)) {
            TRVBlockRange block{i, i + 1, data.ItemParaNo(i), true, data.PageBreakBefore(i)};
            for (int r = 0; r < table->RowCount() && !block.pageBreak; ++r)
                for (int c = 0; c < table->ColCount() && !block.pageBreak; ++c)
                    if (const TRVTableCellData* cell = table->Cells(r, c); cell && AnyPageBreak(*cell))
                        block.pageBreak = true;
            blocks.push_back(block);
            continue;
        }
        const int paraNo = data.ItemParaNo(i);
        // With paraNo values 2, -1, a table, -1, the blocks are [0,2) in style 2, [2,3) for the
        // table, and [3,4) in the table's paraNo; a leading -1 takes style 0.
        if (paraNo >= 0 || blocks.empty() || blocks.back().table) {
            // A continuation after a table or at the start goes on in the style before it.
            const int style = paraNo >= 0 ? paraNo : (blocks.empty() ? 0 : blocks.back().paraNo);
            blocks.push_back({i, i + 1, style, false, data.PageBreakBefore(i)});
        } else {
            blocks.back().endItem = i + 1;
            if (data.PageBreakBefore(i))
                blocks.back().pageBreak = true;
        }
    }
    return blocks;
}
