/*
 * Paginates the report and draws its pages. Init splits the document into blocks, each one
 * paragraph or one table, and measures a block only when pagination first reaches it.
 * FormatNextPage moves a cursor through the blocks, placing paragraph lines and table windows into
 * fragments of a new page while honouring page breaks and keep options. DrawPage replays one
 * page's fragments inside the clipped text area, and PageItems and GetFirstItemOnPage read the
 * start positions stored with each page. layoutSerial ties a caller's TRVDrawCache to the layout
 * it was filled for, so that cache is rebuilt after Init or ClearPages.
 */
#include "engine/richtext/RVReport.h"

#include "engine/richtext/RVBlocks.h"
#include "engine/richtext/RVCanvas.h"
#include "engine/richtext/RVFontCache.h"
#include "engine/richtext/RVParagraph.h"
#include "engine/richtext/RVTable.h"
#include "engine/richtext/RVTableLayout.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// Margins, page width and page height are clamped to this bound before they are combined.
constexpr int kMaxPageLength = 1'000'000;

} // namespace

struct TRVReportHelper::Impl {
    // A block's layout stays null until Measured builds it. tableX is the table's left edge
    // measured from the text area's left edge.
    struct Block {
        TRVBlockRange range;
        TParaInfo para;
        std::unique_ptr<TRVParagraphLayout> paragraph;
        std::unique_ptr<TRVTableLayout> table;
        int tableX = 0;
        bool measured = false;
    };
    // Paragraph: lines [from, to). Table: the window [from, to), lines ending at or
    // above prevEnd already drawn. y: top on the page, from the text area's top.
    struct Fragment {
        int block = 0;
        int from = 0;
        int to = 0;
        int prevEnd = 0;
        int y = 0;
    };
    // startItem and startOffset are taken from the cursor before anything is placed, in the form
    // StartOf gives.
    struct Page {
        std::vector<Fragment> fragments;
        int startItem = 0;
        int startOffset = 0;
    };
    struct Cursor {
        size_t block = 0;
        int line = 0;    // paragraph: next line; table: start of the next window
        int prevEnd = 0; // table: lines ending at or above it are drawn
    };

    const TReportRichView& doc;
    bool ready = false;
    int textWidth = 1;
    int leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
    const TRVStyle* style = nullptr;
    // The document's generation as of Init; Draw draws nothing once the document reports a
    // different one.
    uint64_t generation = 0;
    int itemCount = 0;
    TRVFontCache fonts;
    std::vector<Block> blocks;
    std::vector<Page> pages;
    Cursor cursor;
    size_t keepsFrom = 0; // blocks before it belong to a group too tall to keep
    TRVShapeCache shapes; // the paragraph drawn last, for the next page it runs onto
    uint64_t layoutSerial = 0; // changes whenever the blocks are rebuilt or dropped

    explicit Impl(const TReportRichView& d) : doc(d) {}

    void Draw(int pageNo, TRVCanvas& canvas, int x, int y, int height, bool blackOnWhite,
              const TRVFontCache& drawFonts, TRVShapeCache& drawShapes) const;

    // Resets the whole layout: pages, cursor, keep state and blocks are dropped, and the fonts are
    // rebuilt from the current style sheet.
    void Init(int width)
    {
        leftMargin = std::clamp(doc.LeftMargin, 0, kMaxPageLength);
        rightMargin = std::clamp(doc.RightMargin, 0, kMaxPageLength);
        topMargin = std::clamp(doc.TopMargin, 0, kMaxPageLength);
        bottomMargin = std::clamp(doc.BottomMargin, 0, kMaxPageLength);
        // Example: width 800 with margins 50 and 30 gives 720. Margins wider than the page still
        // leave a width of 1.
        textWidth = std::max(1, std::min(width, kMaxPageLength) - leftMargin - rightMargin);
        style = doc.Style();
        generation = doc.Generation();
        itemCount = doc.ItemCount();
        // The shapes refer to paragraph layouts that are about to be destroyed, so they are
        // cleared first. The serial bump makes every draw cache rebuild.
        shapes.Clear();
        ++layoutSerial;
        fonts.Build(style);
        blocks.clear();
        pages.clear();
        cursor = Cursor();
        keepsFrom = 0;
        // Only the ranges and paragraph styles are recorded here; measuring is left to Measured.
        for (const TRVBlockRange& range : SplitIntoBlocks(doc)) {
            Block block;
            block.range = range;
            block.para = style ? style->ParaStyles.ItemOrDefault(range.paraNo) : TParaInfo();
            blocks.push_back(std::move(block));
        }
        ready = true;
    }

    // Builds and measures the block's layout on first use and returns the cached one afterwards.
    Block& Measured(size_t index)
    {
        Block& block = blocks[index];
        if (block.measured)
            return block;
        if (block.range.table) {
            const TRVTableItemInfo& info = *doc.ItemTable(block.range.firstItem);
            // Indents are clamped so at least 1 pixel remains. Example: textWidth 100 and
            // LeftIndent 150 give left 99, right 0 and avail 1.
            const int left = std::clamp(block.para.LeftIndent, 0, textWidth - 1);
            const int right = std::clamp(block.para.RightIndent, 0, textWidth - left - 1);
            const int avail = textWidth - left - right;
            block.table = std::make_unique<TRVTableLayout>(info, style);
            block.table->Measure(fonts, avail);
            // Example: avail 500, table width 300, centred: spare is 200, so tableX is left + 100.
            const int spare = std::max(0, avail - block.table->Width());
            block.tableX = left + (block.para.Alignment == rvaCenter ? spare / 2
                                   : block.para.Alignment == rvaRight ? spare : 0);
        } else {
            block.paragraph = std::make_unique<TRVParagraphLayout>(doc, block.range.firstItem,
                                                                   block.range.endItem, block.para);
            block.paragraph->Measure(fonts, textWidth);
        }
        block.measured = true;
        return block;
    }

    int SpaceBefore(const Block& block) const
    {
        // For a paragraph, its layout decides the spacing. For a table, the paragraph style's
        // value is clamped to 0..32767.
        return block.paragraph ? block.paragraph->SpaceBefore() : std::clamp(block.para.SpaceBefore, 0, 32767);
    }
    int SpaceAfter(const Block& block) const
    {
        return block.paragraph ? block.paragraph->SpaceAfter() : std::clamp(block.para.SpaceAfter, 0, 32767);
    }

    // Height needed to place line `line` of a paragraph with what its keep options
    // bind to it: the whole paragraph (keep-lines-together) and, when that reaches
    // its last line, the next block's first lines (keep-with-next). Stops early
    // once past limit.
    long long KeepNeed(size_t index, int line, int limit)
    {
        long long need = 0;
        for (;;) {
            Block& block = Measured(index);
            // Space before counts only when placing a paragraph's first line.
            const int before = line == 0 ? SpaceBefore(block) : 0;
            // A table ends the chain, and only its first chunk has to be kept.
            if (block.table)
                return need + before + block.table->FirstChunk();
            const TRVParagraphLayout& para = *block.paragraph;
            const bool together = line == 0 && (block.para.Options & rvpaoKeepLinesTogether);
            need += before + (together ? para.Height() : para.Line(line).height);
            const bool coversLast = together || line == para.LineCount() - 1;
            // The chain continues only when this paragraph's last line is covered, keep-with-next
            // is set, and the limit is not yet exceeded.
            if (!coversLast || !(block.para.Options & rvpaoKeepWithNext) || need > limit)
                return need;
            // The chain also stops at the last block or at a block that starts with a page break;
            // the space after is added only when the chain goes on.
            if (index + 1 >= blocks.size() || blocks[index + 1].range.pageBreak)
                return need;
            need += SpaceAfter(block);
            ++index;
            line = 0;
        }
    }

    // One past the last block a keep-with-next chain starting at index binds.
    size_t ChainEnd(size_t index) const
    {
        // Unlike KeepNeed, this does not extend a chain past a table, even when the table has
        // keep-with-next set.
        while (index + 1 < blocks.size() && (blocks[index].para.Options & rvpaoKeepWithNext)
               && !blocks[index].range.table && !blocks[index + 1].range.pageBreak)
            ++index;
        return index + 1;
    }

    // Converts a cursor into the item and offset where a page begins. Past the last block this
    // gives itemCount with offset 0.
    void StartOf(const Cursor& at, int& item, int& offset)
    {
        if (at.block >= blocks.size()) {
            item = itemCount;
            offset = 0;
            return;
        }
        Block& block = blocks[at.block];
        item = block.range.firstItem;
        offset = 0;
        if (block.range.table) {
            // Within a table, the offset is the starting row plus one, so 0 still means the table
            // begins here.
            if (at.line > 0 || at.prevEnd > 0)
                offset = Measured(at.block).table->RowAt(at.line) + 1;
        } else if (at.line > 0) {
            const TRVParagraphLayout& para = *Measured(at.block).paragraph;
            item = para.ItemAt(para.Line(at.line).start, offset);
        }
    }

    // Builds one page and appends it unless nothing was placed. Returns whether blocks remain.
    bool FormatNextPage(int height)
    {
        if (cursor.block >= blocks.size())
            return false;
        // Example: height 1000 with top and bottom margins of 50 leaves 900 for content.
        const int avail = std::max(0, std::min(height, kMaxPageLength) - topMargin - bottomMargin);
        Page page;
        StartOf(cursor, page.startItem, page.startOffset);
        int y = 0;
        bool empty = true;
        bool full = false;
        while (!full && cursor.block < blocks.size()) {
            Block& block = Measured(cursor.block);
            const bool fresh = cursor.line == 0 && cursor.prevEnd == 0;
            // A page break is honoured only when the page already holds something; on an empty
            // page the block is simply placed.
            if (fresh && block.range.pageBreak && !empty)
                break;
            if (block.paragraph) {
                const TRVParagraphLayout& para = *block.paragraph;
                while (cursor.line < para.LineCount()) {
                    const int i = cursor.line;
                    const TRVLine& line = para.Line(i);
                    int before = i == 0 ? para.SpaceBefore() : 0;
                    const int rest = avail - y;
                    long long need = before + line.height;
                    // Keep options are checked only from keepsFrom onward. Once a group proves
                    // taller than the page, its lines are placed one by one with no further keep
                    // checks.
                    if (cursor.block >= keepsFrom) {
                        const long long kept = KeepNeed(cursor.block, i, avail);
                        if (kept > avail)
                            keepsFrom = ChainEnd(cursor.block); // the group alone is taller than the page
                        else
                            need = kept;
                    }
                    // The first item on an empty page is always placed, so every call makes
                    // progress.
                    const bool place = empty || need <= rest;
                    if (empty)
                        before = std::max(0, std::min(before, avail - line.height));
                    if (!place) {
                        full = true;
                        break;
                    }
                    // Consecutive lines of the same block extend one fragment instead of adding
                    // new ones.
                    if (!page.fragments.empty() && page.fragments.back().block == int(cursor.block))
                        page.fragments.back().to = i + 1;
                    else
                        page.fragments.push_back({int(cursor.block), i, i + 1, 0, y + before});
                    // y advances by the line's advance rather than its height, so line spacing is
                    // included.
                    y += before + line.advance;
                    empty = false;
                    ++cursor.line;
                }
                if (full)
                    break;
                // The space after is added without checking room; the next block then meets a
                // smaller rest.
                y += para.SpaceAfter();
                cursor = Cursor{cursor.block + 1, 0, 0};
                continue;
            }

            const TRVTableLayout& table = *block.table;
            const int start = cursor.line;
            int before = fresh ? SpaceBefore(block) : 0;
            // On an empty page the space before is trimmed so at least 1 pixel remains for the
            // table.
            if (empty)
                before = std::max(0, std::min(before, avail - 1));
            const int rest = avail - y - before;
            const bool linesLeft = table.DrawsLine(cursor.prevEnd, table.Height());
            // The table is placed whole when the rest of it fits, or when no line is left to draw
            // and the page is empty.
            if (table.Height() - start <= rest || (!linesLeft && rest <= 0 && empty)) {
                page.fragments.push_back({int(cursor.block), start, table.Height(), cursor.prevEnd, y + before});
                y += before + table.Height() - start + SpaceAfter(block);
                empty = false;
                cursor = Cursor{cursor.block + 1, 0, 0};
                continue;
            }
            if (rest <= 0 && !empty)
                break;
            // The window reaches as far below start as the page still has room.
            int end = start + std::max(rest, 0);
            // The window would draw no line. A used page gives up; an empty page stretches the
            // window to the first undrawn line so something is drawn.
            if (linesLeft && !table.DrawsLine(cursor.prevEnd, end)) {
                if (!empty)
                    break; // not one line fits: try a fresh page
                end = std::max(end, table.FirstUndrawnBottom(cursor.prevEnd));
            }
            // A row that would show only its borders here moves whole to the next page.
            int rowEnd = end;
            int rowTop = 0;
            // The cut is taken only if the shortened window still draws a line.
            const bool cut = table.CutBeforeRow(start, cursor.prevEnd, rowEnd, rowTop)
                             && table.DrawsLine(cursor.prevEnd, rowEnd);
            if (cut)
                end = rowEnd;
            page.fragments.push_back({int(cursor.block), start, end, cursor.prevEnd, y + before});
            // After a cut, the next window starts no later than the top of the row that was moved,
            // so that row begins on the next page.
            cursor.line = cut ? std::min(rowTop, table.NextStart(end)) : table.NextStart(end);
            cursor.prevEnd = end;
            empty = false;
            // A table slice always ends the page.
            full = true;
        }
        if (page.fragments.empty()) {
            // Only a page break was met on a page that already holds nothing: cannot
            // happen, but never add an empty page in a loop.
            return cursor.block < blocks.size();
        }
        pages.push_back(std::move(page));
        return cursor.block < blocks.size();
    }
};

// richView_ is declared before impl_, so it already exists when Impl keeps a reference to it.
TRVReportHelper::TRVReportHelper() : impl_(std::make_unique<Impl>(richView_)) {}
TRVReportHelper::~TRVReportHelper() = default;

void TRVReportHelper::Init(int width) { impl_->Init(width); }

bool TRVReportHelper::FormatNextPage(int height)
{
    // Without Init, the layout is built for width 0, which leaves a text width of 1.
    if (!impl_->ready)
        impl_->Init(0);
    return impl_->FormatNextPage(height);
}

int TRVReportHelper::PagesCount() const { return int(impl_->pages.size()); }

// The fonts are kept. The next FormatNextPage without Init rebuilds everything at width 0, and the
// serial bump invalidates draw caches.
void TRVReportHelper::ClearPages()
{
    impl_->pages.clear();
    impl_->shapes.Clear();
    impl_->blocks.clear();
    impl_->cursor = Impl::Cursor();
    impl_->ready = false;
    ++impl_->layoutSerial;
}

// report and layoutSerial record which report and which layout the fonts and shapes were built
// for.
struct TRVDrawCache::Impl {
    TRVFontCache fonts;
    TRVShapeCache shapes;
    const void* report = nullptr;
    uint64_t layoutSerial = 0;
    bool withMono = false;
};

TRVDrawCache::TRVDrawCache() : impl_(std::make_unique<Impl>()) {}
TRVDrawCache::~TRVDrawCache() = default;

void TRVReportHelper::DrawPage(int pageNo, TRVCanvas& canvas, int x, int y, int height) const
{
    // Uses the report's own fonts and shapes, shared by every call of this overload.
    impl_->Draw(pageNo, canvas, x, y, height, ColorMode == rvcmBlackOnWhite, impl_->fonts, impl_->shapes);
}

void TRVReportHelper::DrawPage(int pageNo, TRVCanvas& canvas, int x, int y, int height, TRVDrawCache& cache) const
{
    TRVDrawCache::Impl& c = *cache.impl_;
    const bool mono = canvas.TextQuality() == TRVTextQuality::Monochrome;
    // The cache is rebuilt for a different report, a rebuilt layout, or when monochrome text is
    // needed but the fonts were built without it.
    if (c.report != impl_.get() || c.layoutSerial != impl_->layoutSerial || (mono && !c.withMono)) {
        c.shapes.Clear(); // shaped with the old fonts, for layouts that may be gone
        // Each thread's fonts take memory of their own: only the kind it draws with.
        c.fonts.Build(impl_->style, mono);
        c.withMono = mono;
        c.report = impl_.get();
        c.layoutSerial = impl_->layoutSerial;
    }
    impl_->Draw(pageNo, canvas, x, y, height, ColorMode == rvcmBlackOnWhite, c.fonts, c.shapes);
}

void TRVReportHelper::Impl::Draw(int pageNo, TRVCanvas& canvas, int x, int y, int height, bool blackOnWhite,
                                 const TRVFontCache& drawFonts, TRVShapeCache& drawShapes) const
{
    const Impl& d = *this;
    // Pages are numbered from 1.
    if (pageNo < 1 || pageNo > int(pages.size()) || doc.Generation() != d.generation)
        return;
    canvas.BeginPage(pageNo);
    // The text area in canvas coordinates; its height never goes below 0.
    const QRect area(x + d.leftMargin, y + d.topMargin, d.textWidth,
                     std::max(0, height - d.topMargin - d.bottomMargin));
    // Content is clipped to the text area, and the clip is cleared after the last fragment.
    canvas.SetClipRect(area);
    const TRVDrawContext ctx{canvas, drawFonts, d.style, blackOnWhite,
                             canvas.TextQuality() == TRVTextQuality::Monochrome, &drawShapes};
    // A fragment's y is measured from the top of the text area.
    for (const Impl::Fragment& fragment : d.pages[size_t(pageNo - 1)].fragments) {
        const Impl::Block& block = d.blocks[size_t(fragment.block)];
        if (block.paragraph)
            block.paragraph->Draw(ctx, QPoint(area.x(), area.y() + fragment.y), fragment.from, fragment.to);
        else if (block.table)
            block.table->DrawSlice(ctx, QPoint(area.x() + block.tableX, area.y() + fragment.y), fragment.from,
                                   fragment.to, fragment.prevEnd, area);
    }
    canvas.ClearClip();
}

// The last item is found from where the next page starts, or, on the last page, from where the
// cursor stands.
TRVPageItems TRVReportHelper::PageItems(int pageNo) const
{
    // This is non-const because StartOf may measure a block.
    Impl& d = *impl_;
    if (pageNo < 1 || pageNo > PagesCount())
        throw std::out_of_range("page number out of range");
    const Impl::Page& page = d.pages[size_t(pageNo - 1)];
    TRVPageItems items;
    items.FirstItem = page.startItem;
    items.FirstContinued = page.startOffset > 0;
    int nextItem, nextOffset;
    if (pageNo < PagesCount()) {
        nextItem = d.pages[size_t(pageNo)].startItem;
        nextOffset = d.pages[size_t(pageNo)].startOffset;
    } else {
        // When the document is finished, StartOf gives itemCount, so LastItem becomes the last
        // item.
        d.StartOf(d.cursor, nextItem, nextOffset);
    }
    items.LastContinues = nextOffset > 0;
    // Example: if the next page starts at item 7 with offset 0, the last item is 6; with offset 12
    // it is 7, continuing onto the next page.
    items.LastItem = nextOffset > 0 ? nextItem : nextItem - 1;
    return items;
}

void TRVReportHelper::GetFirstItemOnPage(int pageNo, int& itemNo, int& offsetInItem) const
{
    if (pageNo < 1 || pageNo > PagesCount())
        throw std::out_of_range("page number out of range");
    const Impl::Page& page = impl_->pages[size_t(pageNo - 1)];
    itemNo = page.startItem;
    offsetInItem = page.startOffset;
}
