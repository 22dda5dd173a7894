#pragma once
// A table measured for an available width: column widths, row heights, cell
// boxes and every line of every cell in table coordinates. A table is paginated
// as windows [start, end) of its height: a page draws the lines that end inside
// its window and were not drawn before, so rows split at line boundaries, each
// cell at its own.

#include "engine/richtext/RVParagraph.h"
#include "engine/richtext/RVTable.h"

#include <QRect>

#include <memory>
#include <vector>

class TRVTableLayout {
public:
    TRVTableLayout(const TRVTableItemInfo& table, const TRVStyle* style);
    ~TRVTableLayout();

    void Measure(const TRVFontCache& fonts, int availableWidth);
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The least window from the top that draws a line (the whole table without lines).
    int FirstChunk() const;
    // Start of the next window after [start, end): the top of the first line not
    // yet drawn, or end.
    int NextStart(int end) const;
    // Whether a window ending at end draws a line not drawn by a window ending at prevEnd.
    bool DrawsLine(int prevEnd, int end) const;
    // The bottom of the highest-ending line not drawn by a window ending at prevEnd
    // (the table's height when none is left).
    int FirstUndrawnBottom(int prevEnd) const;
    // The row at height y (for page positions).
    int RowAt(int y) const;
    // When the window [start, end) reaches into a row below its first one without
    // showing a line of that row, the row belongs wholly to the next window: end is
    // moved up to the row's top (keeping the border it shares with the row above)
    // and rowTop is where the next window starts. Answers whether it cut.
    bool CutBeforeRow(int start, int prevEnd, int& end, int& rowTop) const;

    // Draws the window [start, end) with its top-left corner at origin; lines
    // already drawn by a window ending at prevEnd are left out. clip bounds it all.
    void DrawSlice(const TRVDrawContext& ctx, QPoint origin, int start, int end, int prevEnd,
                   const QRect& clip) const;

private:
    struct Cell;
    void MeasureColumns(const TRVFontCache& fonts, int availableWidth);
    size_t FirstEndingBelow(int y) const;
    void DrawBox(const TRVDrawContext& ctx, const QRect& box, int width, const QColor& colour,
                 const TRVBorderSides& sides) const;

    const TRVTableItemInfo& table_;
    std::vector<std::unique_ptr<Cell>> cells_;
    std::vector<int> colX_;     // left of each column's box
    std::vector<int> colW_;     // box width of each column
    std::vector<int> rowY_;
    std::vector<int> rowH_;
    // The bottoms of all lines in ascending order, and the least top of the lines from
    // each of them on: pagination searches these instead of going through every line.
    std::vector<int> bottoms_;
    std::vector<int> leastTopFrom_;
    // Cells (indices) by the top of what they draw, and the greatest bottom of what the
    // cells up to each draw: a page draws only the cells its window meets.
    std::vector<size_t> byTop_;
    std::vector<int> reach_;
    int width_ = 0;
    int height_ = 0;
};
