/*
 * Keeps the table's grid as one slot per position, row by row: an uncovered slot owns its cell and
 * records its spans, and a slot covered by a merge has no cell and records the top-left position
 * of the cell covering it. Only MergeCells changes spans and coverage, and it moves the covered
 * cells' items into the surviving cell.
 */
#include "engine/richtext/RVTable.h"

#include <algorithm>
#include <stdexcept>

TRVTableItemInfo::TRVTableItemInfo(int rows, int cols)
    : rows_(std::max(rows, 1)), cols_(std::max(cols, 1))
{
    // The size is checked before resizing, so an oversized grid throws instead of allocating.
    if (size_t(rows_) * size_t(cols_) > 4'000'000)
        throw std::length_error("table too large");
    slots_.resize(size_t(rows_) * size_t(cols_));
    for (Slot& slot : slots_)
        slot.cell = std::make_unique<TRVTableCellData>();
}

TRVTableItemInfo::~TRVTableItemInfo() = default;

TRVTableCellData* TRVTableItemInfo::Cells(int row, int col)
{
    return Inside(row, col) ? SlotAt(row, col).cell.get() : nullptr;
}

const TRVTableCellData* TRVTableItemInfo::Cells(int row, int col) const
{
    return Inside(row, col) ? SlotAt(row, col).cell.get() : nullptr;
}

void TRVTableItemInfo::SetOwner(TCustomRVData* owner)
{
    for (Slot& slot : slots_)
        if (slot.cell)
            slot.cell->owner_ = owner;
}

int TRVTableItemInfo::ColSpan(int row, int col) const
{
    // Covered and outside positions answer 0, which tells them apart from an unmerged 1 x 1 cell.
    return Inside(row, col) && SlotAt(row, col).cell ? SlotAt(row, col).colSpan : 0;
}

int TRVTableItemInfo::RowSpan(int row, int col) const
{
    return Inside(row, col) && SlotAt(row, col).cell ? SlotAt(row, col).rowSpan : 0;
}

bool TRVTableItemInfo::MergeCells(int topRow, int leftCol, int colSpan, int rowSpan)
{
    if (!Inside(topRow, leftCol) || colSpan < 1 || rowSpan < 1)
        return false;
    // The ends are computed in long long so that a huge span cannot overflow before it is clipped.
    // For example, a 3 x 3 table asked to merge at (1, 1) with spans 5 x 5 merges rows 1-2 and
    // columns 1-2.
    const int bottom = int(std::min<long long>(rows_, (long long)topRow + rowSpan));
    const int right = int(std::min<long long>(cols_, (long long)leftCol + colSpan));
    if (bottom - topRow == 1 && right - leftCol == 1)
        return false;
    // Every merged cell inside must lie wholly inside the rectangle.
    for (int r = topRow; r < bottom; ++r)
        for (int c = leftCol; c < right; ++c) {
            const Slot& slot = SlotAt(r, c);
            if (!slot.cell) {
                // A covered slot's owner is a different slot above or left of it, so the owner
                // lies inside the rectangle unless it is above topRow or left of leftCol. This
                // also refuses a covered top-left slot, which keeps the dereference of target
                // below valid.
                if (slot.ownerRow < topRow || slot.ownerCol < leftCol)
                    return false;
            } else if (r + slot.rowSpan > bottom || c + slot.colSpan > right) {
                return false;
            }
        }
    TRVTableCellData& target = *SlotAt(topRow, leftCol).cell;
    for (int r = topRow; r < bottom; ++r)
        for (int c = leftCol; c < right; ++c) {
            if (r == topRow && c == leftCol)
                continue;
            Slot& slot = SlotAt(r, c);
            if (slot.cell)
                target.TakeItemsFrom(*slot.cell);
            slot.cell.reset();
            // Covered slots drop their old spans and point to the new owner, even if an inner
            // merge had covered them before.
            slot.colSpan = slot.rowSpan = 1;
            slot.ownerRow = topRow;
            slot.ownerCol = leftCol;
        }
    target.Changed();
    Slot& owner = SlotAt(topRow, leftCol);
    owner.colSpan = right - leftCol;
    owner.rowSpan = bottom - topRow;
    return true;
}
