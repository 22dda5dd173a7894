#pragma once
// A table item: a grid of cells, each a document part of its own, with merged
// cells, best widths and borders. Lengths are pixels.

#include "engine/richtext/RVData.h"

#include <QColor>

#include <memory>
#include <vector>

enum TRVCellVAlign { rvcTop, rvcMiddle, rvcBottom };

class TRVTableCellData : public TCustomRVData {
public:
    int BestWidth = 0;   // > 0 pixels, < 0 percent of the table's width, 0 automatic
    int BestHeight = 0;  // least height of the cell's content box
    TRVCellVAlign VAlign = rvcTop;
};

struct TRVBorderSides {
    bool Left = true;
    bool Top = true;
    bool Right = true;
    bool Bottom = true;
};

class TRVTableItemInfo {
public:
    // At least one row and one column.
    TRVTableItemInfo(int rows, int cols);
    ~TRVTableItemInfo();
    TRVTableItemInfo(const TRVTableItemInfo&) = delete;
    TRVTableItemInfo& operator=(const TRVTableItemInfo&) = delete;

    int RowCount() const { return rows_; }
    int ColCount() const { return cols_; }
    // The cell at (row, col); nullptr when a merge covers it or it lies outside.
    TRVTableCellData* Cells(int row, int col);
    const TRVTableCellData* Cells(int row, int col) const;
    // Merges the rectangle (clipped to the table) into its top-left cell, whose
    // content is kept; the other cells' items are appended to it. Refused (false)
    // when the rectangle would cut through an earlier merge or holds one cell only.
    bool MergeCells(int topRow, int leftCol, int colSpan, int rowSpan);
    // Span of the cell at (row, col): 1 x 1 unless merged; 0 x 0 when covered.
    int ColSpan(int row, int col) const;
    int RowSpan(int row, int col) const;

    int ParaNo = 0;          // paragraph style: its alignment places the table
    int BestWidth = 0;       // > 0 pixels, < 0 percent of the available width, 0 automatic
    int BorderWidth = 0;     // outer border
    QColor BorderColor = QColor(Qt::black);
    TRVBorderSides VisibleBorders;
    int BorderHSpacing = 2;  // between the outer border and the cells
    int BorderVSpacing = 2;
    int CellBorderWidth = 0;
    QColor CellBorderColor = QColor(Qt::black);
    int CellPadding = 1;
    int CellHSpacing = 2;    // between cells; -CellBorderWidth makes neighbours share a border
    int CellVSpacing = 2;

    // The part that holds the table; its changes then count as changes of that part.
    void SetOwner(TCustomRVData* owner);

private:
    struct Slot {
        std::unique_ptr<TRVTableCellData> cell; // null when covered
        int colSpan = 1;
        int rowSpan = 1;
        int ownerRow = -1; // the merged cell covering this one
        int ownerCol = -1;
    };
    Slot& SlotAt(int row, int col) { return slots_[size_t(row) * size_t(cols_) + size_t(col)]; }
    const Slot& SlotAt(int row, int col) const { return slots_[size_t(row) * size_t(cols_) + size_t(col)]; }
    bool Inside(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }

    int rows_;
    int cols_;
    std::vector<Slot> slots_;
};
