/*
 * Turns a table item into a layout: one Cell per uncovered slot, with paragraph layouts for its
 * blocks. Column widths come from the cells' minimum and preferred widths and their requests, row
 * heights come from the cells' content, and then the cell boxes and every line's position are set.
 * Measure must run before any query or drawing, and it runs MeasureColumns first; the layout keeps
 * a reference to the table item, so the item must outlive it. Line bottoms and the cells' drawn
 * extents are kept sorted with running minima and maxima, so pagination and DrawSlice can answer
 * by binary search.
 */
#include "engine/richtext/RVTableLayout.h"

#include "engine/richtext/RVBlocks.h"
#include "engine/richtext/RVCanvas.h"

#include <algorithm>
#include <numeric>

namespace {

// Upper bound, in pixels, on a cell's requested width and on its BestHeight.
constexpr int kMaxLength = 100000;

struct Frame {
    int border, hSpacing, vSpacing, cellBorder, padding, cellHSpacing, cellVSpacing;
    // Room that a cell's border and padding take from its box, counting both sides.
    int cellFrame() const { return 2 * (cellBorder + padding); }
};

// Clamps every length to a fixed range. Cell spacing may go as low as minus the cell border, so
// that neighbouring boxes overlap by the border's width.
Frame FrameOf(const TRVTableItemInfo& t)
{
    Frame f;
    f.border = std::clamp(t.BorderWidth, 0, 100);
    f.hSpacing = std::clamp(t.BorderHSpacing, 0, 1000);
    f.vSpacing = std::clamp(t.BorderVSpacing, 0, 1000);
    f.cellBorder = std::clamp(t.CellBorderWidth, 0, 100);
    f.padding = std::clamp(t.CellPadding, 0, 1000);
    f.cellHSpacing = std::clamp(t.CellHSpacing, -f.cellBorder, 1000);
    f.cellVSpacing = std::clamp(t.CellVSpacing, -f.cellBorder, 1000);
    return f;
}

// Adds extra to the chosen columns in proportion to their weights (equally when
// all weights are 0); the rounding remainder goes to the last one.
void Spread(std::vector<int>& widths, const std::vector<int>& chosen, const std::vector<long long>& weights, long long extra)
{
    // With nothing to add, or no column to add it to, the widths stay as they are.
    if (chosen.empty() || extra <= 0)
        return;
    long long total = 0;
    for (int c : chosen)
        total += weights[size_t(c)];
    long long given = 0;
    for (int c : chosen) {
        // Example: extra 10 over weights 1 and 2 gives 10*1/3 = 3 and 10*2/3 = 6; the remaining 1
        // goes to the last column, so the columns grow by 3 and 7.
        const long long share = total > 0 ? extra * weights[size_t(c)] / total : extra / (long long)chosen.size();
        widths[size_t(c)] += int(share);
        given += share;
    }
    widths[size_t(chosen.back())] += int(extra - given);
}

// Column widths summing to total: each at least its minimum where possible,
// requested widths honoured before automatic columns grow toward their preferred widths.
std::vector<int> Distribute(int total, const std::vector<int>& mins, const std::vector<int>& prefs,
                            const std::vector<int>& requests)
{
    const size_t n = mins.size();
    std::vector<int> widths(n, 0);
    std::vector<int> requested, automatic, all(n);
    std::iota(all.begin(), all.end(), 0);
    long long sumReq = 0, sumAutoMin = 0, sumAutoPref = 0, sumReqMin = 0;
    std::vector<int> want(n);
    for (size_t c = 0; c < n; ++c) {
        // A column counts as requested when some single-column cell in it asked for a width
        // (request >= 0); it then wants at least its minimum.
        if (requests[c] >= 0) {
            want[c] = std::max(mins[c], requests[c]);
            requested.push_back(int(c));
            sumReq += want[c];
            sumReqMin += mins[c];
        } else {
            want[c] = prefs[c];
            automatic.push_back(int(c));
            sumAutoMin += mins[c];
            sumAutoPref += prefs[c];
        }
    }
    std::vector<long long> weights(n, 0);
    // Four cases are tried, most generous first. First, every column gets what it wants, and the
    // automatic columns (or all columns, when none is automatic) share the rest in proportion to
    // their wanted widths. Otherwise, requested columns get theirs and automatic ones grow from
    // their minimums by pref - min. Otherwise, all columns start at their minimum and the
    // requested ones grow by want - min. Otherwise, the minimums are scaled down.
    if (sumReq + sumAutoPref <= total) {
        widths = want;
        const auto& targets = automatic.empty() ? all : automatic;
        for (int c : targets)
            weights[size_t(c)] = want[size_t(c)];
        Spread(widths, targets, weights, total - sumReq - sumAutoPref);
    } else if (sumReq + sumAutoMin <= total) {
        for (size_t c = 0; c < n; ++c) {
            widths[c] = requests[c] >= 0 ? want[c] : mins[c];
            weights[c] = requests[c] >= 0 ? 0 : prefs[c] - mins[c];
        }
        Spread(widths, automatic, weights, total - sumReq - sumAutoMin);
    } else if (sumReqMin + sumAutoMin <= total) {
        for (size_t c = 0; c < n; ++c) {
            widths[c] = mins[c];
            weights[c] = requests[c] >= 0 ? want[c] - mins[c] : 0;
        }
        Spread(widths, requested, weights, total - sumReqMin - sumAutoMin);
    } else {
        // Not even the minimums fit: shrink them all alike.
        const long long sumMin = sumReqMin + sumAutoMin;
        // Example: total 50 with minimums 40 and 60 gives 20 and 30; no column goes below 1 pixel.
        for (size_t c = 0; c < n; ++c)
            widths[c] = std::max(1, int((long long)mins[c] * total / std::max(1LL, sumMin)));
    }
    long long sum = 0;
    for (int w : widths)
        sum += w;
    // Integer division in the scaling case can leave the sum off total, so the widest column takes
    // up the difference, staying at least 1 pixel.
    if (sum != total && n > 0) {
        const size_t widest = size_t(std::max_element(widths.begin(), widths.end()) - widths.begin());
        widths[widest] = std::max(1, int(widths[widest] + (total - sum)));
    }
    return widths;
}

// Lays sizes out from start with gap between them; answers the end of the last.
int Place(std::vector<int>& at, const std::vector<int>& sizes, int start, int gap)
{
    // Example: sizes 10 and 20 from start 5 with gap 2 are placed at 5 and 17 and the call answers
    // 37; with no sizes it answers start.
    at.assign(sizes.size(), 0);
    int pos = start;
    for (size_t i = 0; i < sizes.size(); ++i) {
        at[i] = pos;
        pos += sizes[i] + gap;
    }
    return sizes.empty() ? start : pos - gap;
}

// Length of count sizes from first, with the gaps between them.
int Span(const std::vector<int>& sizes, int first, int count, int gap)
{
    // Expects count >= 1; a span of one is just that size, with no gap.
    int length = (count - 1) * gap;
    for (int i = first; i < first + count; ++i)
        length += sizes[size_t(i)];
    return length;
}

QColor BorderColour(const TRVDrawContext& ctx, const QColor& colour)
{
    // An invalid colour stays invalid, so DrawBox draws nothing for it. When drawing black on
    // white, white borders stay white and every other colour becomes black.
    if (!colour.isValid())
        return QColor();
    if (ctx.blackOnWhite)
        return colour == QColor(Qt::white) ? QColor(Qt::white) : QColor(Qt::black);
    return colour;
}

} // namespace

// One uncovered table cell with its paragraph layouts and, once measured, its place in table
// coordinates.
struct TRVTableLayout::Cell {
    int row = 0, col = 0, rowSpan = 1, colSpan = 1;
    const TRVTableCellData* data = nullptr;
    std::vector<std::unique_ptr<TRVParagraphLayout>> paras;
    std::vector<int> paraTop; // from the content top
    // minWidth and maxWidth are the widest minimum and preferred widths among its paragraphs;
    // contentHeight is the paragraphs' stacked height, and boxContentHeight is that height raised
    // to BestHeight.
    int minWidth = 0, maxWidth = 0, contentHeight = 0, boxContentHeight = 0;
    QRect box;                // outer box, cell border included
    int contentX = 0, contentTop = 0;
    int drawTop = 0, drawBottom = 0; // what it draws, box and lines, from top to bottom
};

TRVTableLayout::TRVTableLayout(const TRVTableItemInfo& table, const TRVStyle* style)
    : table_(table)
{
    // Cells are collected row by row, left to right, and DrawSlice sorts cell indices to draw in
    // this order.
    for (int r = 0; r < table.RowCount(); ++r)
        for (int c = 0; c < table.ColCount(); ++c) {
            const TRVTableCellData* data = table.Cells(r, c);
            if (!data)
                continue;
            auto cell = std::make_unique<Cell>();
            cell->row = r;
            cell->col = c;
            cell->rowSpan = table.RowSpan(r, c);
            cell->colSpan = table.ColSpan(r, c);
            cell->data = data;
            for (const TRVBlockRange& block : SplitIntoBlocks(*data)) {
                if (block.table)
                    continue; // tables are not laid out inside cells
                // Without a style sheet, or for a paragraph number outside it, the paragraph gets
                // default settings.
                const TParaInfo para = style ? style->ParaStyles.ItemOrDefault(block.paraNo) : TParaInfo();
                cell->paras.push_back(std::make_unique<TRVParagraphLayout>(*data, block.firstItem, block.endItem, para));
            }
            cells_.push_back(std::move(cell));
        }
}

TRVTableLayout::~TRVTableLayout() = default;

void TRVTableLayout::MeasureColumns(const TRVFontCache& fonts, int availableWidth)
{
    const Frame f = FrameOf(table_);
    const int cols = table_.ColCount();
    // Kept at least one pixel, so percentages and widths are never worked out from zero or less.
    const int avail = std::max(1, availableWidth);
    // Every column starts at the cell frame, so a column with no single-column cell still has room
    // for border and padding.
    std::vector<int> mins(size_t(cols), f.cellFrame());
    std::vector<int> prefs(size_t(cols), f.cellFrame());
    for (auto& cell : cells_) {
        cell->minWidth = cell->maxWidth = 0;
        for (auto& para : cell->paras) {
            int lo = 0, hi = 0;
            para->MeasureWidths(fonts, lo, hi);
            cell->minWidth = std::max(cell->minWidth, lo);
            cell->maxWidth = std::max(cell->maxWidth, hi);
        }
        // Only single-column cells set a column's widths directly; merged cells are handled next.
        if (cell->colSpan == 1) {
            mins[size_t(cell->col)] = std::max(mins[size_t(cell->col)], cell->minWidth + f.cellFrame());
            prefs[size_t(cell->col)] = std::max(prefs[size_t(cell->col)], cell->maxWidth + f.cellFrame());
        }
    }
    // Merged cells widen the columns they span when those are too narrow for them.
    std::vector<Cell*> spanning;
    for (auto& cell : cells_)
        if (cell->colSpan > 1)
            spanning.push_back(cell.get());
    // Narrower spans go first, so a wider merged cell sees columns already widened for the
    // narrower merged cells inside it.
    std::stable_sort(spanning.begin(), spanning.end(), [](Cell* a, Cell* b) { return a->colSpan < b->colSpan; });
    for (Cell* cell : spanning) {
        const int gaps = (cell->colSpan - 1) * f.cellHSpacing;
        for (auto* widths : {&mins, &prefs}) {
            // The gaps between the spanned columns count toward the merged cell, so only the rest
            // must come from the columns.
            const int need = (widths == &mins ? cell->minWidth : cell->maxWidth) + f.cellFrame() - gaps;
            int have = 0;
            for (int c = cell->col; c < cell->col + cell->colSpan; ++c)
                have += (*widths)[size_t(c)];
            if (need > have) {
                // The shortfall is split evenly and rounded up: need 100 against have 91 over two
                // columns adds 5 to each.
                const int each = (need - have + cell->colSpan - 1) / cell->colSpan;
                for (int c = cell->col; c < cell->col + cell->colSpan; ++c)
                    (*widths)[size_t(c)] += each;
            }
        }
    }
    // Keeping each preferred width at or above its minimum keeps Distribute's pref - min weights
    // from going negative.
    for (int c = 0; c < cols; ++c)
        prefs[size_t(c)] = std::max(prefs[size_t(c)], mins[size_t(c)]);

    // Outer borders, border spacing on both sides and the gaps between columns make up the part of
    // the width that no column gets.
    const int fixed = 2 * f.border + 2 * f.hSpacing + (cols - 1) * f.cellHSpacing;
    long long sumPrefs = 0;
    for (int p : prefs)
        sumPrefs += p;
    int width;
    // A negative BestWidth is a percentage of the available width capped at 100 (-50 of 600 gives
    // 300). A positive one is pixels, capped at the available width. Zero takes the preferred
    // widths plus the fixed part, also capped.
    if (table_.BestWidth < 0)
        width = int((long long)avail * std::min(-(long long)table_.BestWidth, 100LL) / 100);
    else if (table_.BestWidth > 0)
        width = std::min(table_.BestWidth, avail);
    else
        width = int(std::min<long long>(avail, fixed + sumPrefs));
    // Columns keep at least one pixel each, even when the fixed part leaves nothing.
    const int columnsTotal = std::max(cols, width - fixed);

    std::vector<int> requests(size_t(cols), -1);
    for (auto& cell : cells_) {
        // Requests come only from single-column cells with a BestWidth. A negative one is a
        // percentage of the table width chosen above, and the largest request in a column wins.
        if (cell->colSpan != 1 || cell->data->BestWidth == 0)
            continue;
        const int best = cell->data->BestWidth;
        const int request = best > 0 ? std::min(best, kMaxLength)
                                     : int((long long)width * std::min(-(long long)best, 100LL) / 100);
        requests[size_t(cell->col)] = std::max(requests[size_t(cell->col)], request);
    }
    colW_ = Distribute(columnsTotal, mins, prefs, requests);
    // The table's width is the right end of the last column plus the spacing and border on the
    // right.
    width_ = Place(colX_, colW_, f.border + f.hSpacing, f.cellHSpacing) + f.hSpacing + f.border;
}

void TRVTableLayout::Measure(const TRVFontCache& fonts, int availableWidth)
{
    MeasureColumns(fonts, availableWidth);
    const Frame f = FrameOf(table_);
    const int rows = table_.RowCount();

    for (auto& cell : cells_) {
        const int boxWidth = Span(colW_, cell->col, cell->colSpan, f.cellHSpacing);
        // Box x and width follow from the columns; top and height must wait for the row heights
        // below.
        cell->box = QRect(colX_[size_t(cell->col)], 0, std::max(1, boxWidth), 0);
        cell->contentX = cell->box.x() + f.cellBorder + f.padding;
        // Paragraphs are measured to the width inside border and padding, at least 1 pixel.
        const int contentWidth = std::max(1, boxWidth - f.cellFrame());
        int y = 0;
        cell->paraTop.clear();
        for (auto& para : cell->paras) {
            para->Measure(fonts, contentWidth);
            // paraTop is where each paragraph begins after its SpaceBefore; its SpaceAfter goes
            // below it, before the next paragraph.
            y += para->SpaceBefore();
            cell->paraTop.push_back(y);
            y += para->Height() + para->SpaceAfter();
        }
        cell->contentHeight = y;
        // BestHeight is the least height of the content box; content shorter than
        // that is placed in it by the cell's vertical alignment.
        cell->boxContentHeight = std::max(y, std::clamp(cell->data->BestHeight, 0, kMaxLength));
    }

    rowH_.assign(size_t(rows), 0);
    std::vector<Cell*> order;
    for (auto& cell : cells_)
        order.push_back(cell.get());
    // Single-row cells go first, so their heights are in place before a spanning cell adds only
    // its shortfall, all of it to its last row. For example, a cell over two 30-pixel rows with
    // spacing 2 that needs 80 finds 62, which makes the second row 48.
    std::stable_sort(order.begin(), order.end(), [](Cell* a, Cell* b) { return a->rowSpan < b->rowSpan; });
    for (Cell* cell : order) {
        const int need = cell->boxContentHeight + f.cellFrame();
        const int have = Span(rowH_, cell->row, cell->rowSpan, f.cellVSpacing);
        if (need > have)
            rowH_[size_t(cell->row + cell->rowSpan - 1)] += need - have;
    }
    // height_ is the bottom of the last row plus the spacing and border below it.
    height_ = Place(rowY_, rowH_, f.border + f.vSpacing, f.cellVSpacing) + f.vSpacing + f.border;

    struct LineSpan {
        int top;
        int bottom;
    };
    std::vector<LineSpan> lines;
    for (auto& cell : cells_) {
        const int boxHeight = Span(rowH_, cell->row, cell->rowSpan, f.cellVSpacing);
        cell->box.setTop(rowY_[size_t(cell->row)]);
        cell->box.setHeight(std::max(0, boxHeight));
        // Alignment uses contentHeight, not boxContentHeight, so the room that BestHeight adds
        // below short content is also shared out by VAlign.
        const int spare = std::max(0, boxHeight - f.cellFrame() - cell->contentHeight);
        const TRVCellVAlign align = cell->data->VAlign;
        const int offset = align == rvcMiddle ? spare / 2 : align == rvcBottom ? spare : 0;
        cell->contentTop = cell->box.y() + f.cellBorder + f.padding + offset;
        // The drawn extent starts as the box and grows to take in any line outside it.
        cell->drawTop = cell->box.y();
        cell->drawBottom = cell->box.y() + cell->box.height();
        for (size_t p = 0; p < cell->paras.size(); ++p) {
            const TRVParagraphLayout& para = *cell->paras[p];
            for (int l = 0; l < para.LineCount(); ++l) {
                const int top = cell->contentTop + cell->paraTop[p] + para.Line(l).top;
                lines.push_back({top, top + para.Line(l).height});
                cell->drawTop = std::min(cell->drawTop, top);
                cell->drawBottom = std::max(cell->drawBottom, top + para.Line(l).height);
            }
        }
    }

    // Lines from all cells are pooled and sorted by bottom, so a window's drawn lines form a
    // contiguous run.
    std::sort(lines.begin(), lines.end(), [](const LineSpan& a, const LineSpan& b) { return a.bottom < b.bottom; });
    bottoms_.resize(lines.size());
    leastTopFrom_.resize(lines.size());
    // Going backwards, leastTopFrom_[i] becomes the least top of line i and of every line after it
    // in this order.
    for (size_t i = lines.size(); i-- > 0;) {
        bottoms_[i] = lines[i].bottom;
        leastTopFrom_[i] = i + 1 < lines.size() ? std::min(lines[i].top, leastTopFrom_[i + 1]) : lines[i].top;
    }
    byTop_.resize(cells_.size());
    std::iota(byTop_.begin(), byTop_.end(), size_t(0));
    std::stable_sort(byTop_.begin(), byTop_.end(),
                     [this](size_t a, size_t b) { return cells_[a]->drawTop < cells_[b]->drawTop; });
    reach_.resize(cells_.size());
    // reach_ is the running greatest drawBottom along byTop_, so both byTop_ and reach_ ascend and
    // can be searched with partition_point.
    for (size_t k = 0; k < byTop_.size(); ++k) {
        const int bottom = cells_[byTop_[k]]->drawBottom;
        reach_[k] = k > 0 ? std::max(reach_[k - 1], bottom) : bottom;
    }
}

int TRVTableLayout::FirstChunk() const
{
    // The lowest line bottom is the shortest window from the top that draws a whole line.
    return bottoms_.empty() ? height_ : bottoms_.front();
}

// The first line (in bottoms_) that ends below y.
size_t TRVTableLayout::FirstEndingBelow(int y) const
{
    // upper_bound finds the first bottom above y, so a line ending exactly at y counts as drawn by
    // a window ending at y.
    return size_t(std::upper_bound(bottoms_.begin(), bottoms_.end(), y) - bottoms_.begin());
}

int TRVTableLayout::NextStart(int end) const
{
    const size_t first = FirstEndingBelow(end);
    // Undrawn lines that start above end are drawn again, from their top, in the next window, and
    // the start never passes end. Example: end 200 with an undrawn line from 190 to 210 gives 190.
    return first < bottoms_.size() ? std::min(end, leastTopFrom_[first]) : end;
}

bool TRVTableLayout::DrawsLine(int prevEnd, int end) const
{
    const size_t first = FirstEndingBelow(prevEnd);
    // True when the first line left undrawn after prevEnd ends at or before end.
    return first < bottoms_.size() && bottoms_[first] <= end;
}

int TRVTableLayout::FirstUndrawnBottom(int prevEnd) const
{
    const size_t first = FirstEndingBelow(prevEnd);
    return first < bottoms_.size() ? std::min(height_, bottoms_[first]) : height_;
}

int TRVTableLayout::RowAt(int y) const
{
    // Answers the last row whose top is at most y; a y above the first row answers row 0.
    int row = 0;
    for (int r = 0; r < int(rowY_.size()); ++r)
        if (rowY_[size_t(r)] <= y)
            row = r;
    return row;
}

bool TRVTableLayout::CutBeforeRow(int start, int prevEnd, int& end, int& rowTop) const
{
    if (rowY_.empty() || end <= start)
        return false;
    // end - 1 is the window's last pixel, so this finds the row the window ends in.
    const int row = RowAt(end - 1);
    const int top = rowY_[size_t(row)];
    if (top <= start || top + rowH_[size_t(row)] <= end)
        return false; // the window's first row, or a row it holds whole
    // Rows with a negative spacing share their border: the row above keeps it.
    const int cut = std::min(end, top + std::max(0, -FrameOf(table_).cellVSpacing));
    if (DrawsLine(std::max(prevEnd, cut), end))
        return false; // the row shows a line here
    end = cut;
    rowTop = top;
    return true;
}

void TRVTableLayout::DrawBox(const TRVDrawContext& ctx, const QRect& box, int width, const QColor& colour,
                             const TRVBorderSides& sides) const
{
    // Each side is a strip of the given width inside the box, so neighbouring strips overlap at
    // the corners.
    if (width <= 0 || !colour.isValid() || box.isEmpty())
        return;
    if (sides.Left)
        ctx.canvas.FillRect(QRect(box.left(), box.top(), width, box.height()), colour);
    if (sides.Right)
        ctx.canvas.FillRect(QRect(box.left() + box.width() - width, box.top(), width, box.height()), colour);
    if (sides.Top)
        ctx.canvas.FillRect(QRect(box.left(), box.top(), box.width(), width), colour);
    if (sides.Bottom)
        ctx.canvas.FillRect(QRect(box.left(), box.top() + box.height() - width, box.width(), width), colour);
}

void TRVTableLayout::DrawSlice(const TRVDrawContext& ctx, QPoint origin, int start, int end, int prevEnd,
                               const QRect& clip) const
{
    const Frame f = FrameOf(table_);
    const int dx = origin.x();
    // dy shifts table coordinates so that table height start lands on origin.y.
    const int dy = origin.y() - start;
    // Drawing is limited to the window's height within the caller's clip, and the caller's clip is
    // set back at the end.
    const QRect sliceClip = clip.intersected(QRect(dx, origin.y(), width_, std::max(0, end - start)));
    if (sliceClip.isEmpty())
        return;
    ctx.canvas.SetClipRect(sliceClip);
    // The outer border is drawn for the whole table, and the clip cuts it down to the window.
    DrawBox(ctx, QRect(dx, dy, width_, height_), f.border, BorderColour(ctx, table_.BorderColor), table_.VisibleBorders);
    // Only the cells that reach into the window show in it; they are drawn in the
    // table's order.
    const auto beforeEnd =
        std::partition_point(byTop_.begin(), byTop_.end(), [&](size_t i) { return cells_[i]->drawTop < end; });
    // Cells before last begin drawing above end. Because reach_ is a running maximum, every cell
    // before first finishes at or above start; cells in between are still filtered by their own
    // bottom.
    const auto last = size_t(beforeEnd - byTop_.begin());
    const auto first = size_t(
        std::partition_point(reach_.begin(), reach_.begin() + std::ptrdiff_t(last), [&](int b) { return b <= start; }) -
        reach_.begin());
    std::vector<size_t> shown;
    for (size_t k = first; k < last; ++k)
        if (cells_[byTop_[k]]->drawBottom > start)
            shown.push_back(byTop_[k]);
    // Sorting the indices brings back the row-by-row order of cells_.
    std::sort(shown.begin(), shown.end());
    for (const size_t index : shown) {
        const Cell* const cell = cells_[index].get();
        DrawBox(ctx, cell->box.translated(dx, dy), f.cellBorder, BorderColour(ctx, table_.CellBorderColor),
                TRVBorderSides{});
        for (size_t p = 0; p < cell->paras.size(); ++p) {
            const TRVParagraphLayout& para = *cell->paras[p];
            const int paraTop = cell->contentTop + cell->paraTop[p];
            int l = 0;
            while (l < para.LineCount()) {
                const auto drawn = [&](int i) {
                    const int bottom = paraTop + para.Line(i).top + para.Line(i).height;
                    // A line is drawn by the window that holds its bottom within (prevEnd, end],
                    // and so by no earlier window.
                    return bottom > prevEnd && bottom <= end;
                };
                if (!drawn(l)) {
                    ++l;
                    continue;
                }
                int to = l + 1;
                while (to < para.LineCount() && drawn(to))
                    ++to;
                // Consecutive lines to draw go in one Draw call, placed at the top of the first of
                // them.
                para.Draw(ctx, QPoint(dx + cell->contentX, dy + paraTop + para.Line(l).top), l, to);
                l = to;
            }
        }
    }
    ctx.canvas.SetClipRect(clip);
}
