/*
 * Lays out and draws one paragraph of a TCustomRVData. The constructor turns the paragraph's items
 * into pieces of a single string in which each picture stands as one no-break space. Measure
 * splits that string at line-break opportunities into segments, packs them into TRVLine entries
 * (breaking words too wide for a line between characters) and stacks the lines with the
 * paragraph's spacing. Draw shapes the string with QTextLayout through Shape, optionally keeping
 * the result in a TRVShapeCache, and paints each line's pieces with alignment, justification,
 * soft-hyphen glyphs and decorations. Draw and Height read the lines that Measure fills.
 */
#include "engine/richtext/RVParagraph.h"

#include "engine/richtext/RVCanvas.h"
#include "engine/richtext/RVData.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr QChar kPlaceholder(0x00A0); // stands for a picture in the paragraph text
constexpr QChar kSoftHyphen(0x00AD);
// Upper bound of the space before and after a paragraph, in pixels.
constexpr int kMaxSpace = 32767;
// Upper bound of the line spacing percentage.
constexpr int kMaxLineSpacing = 10000;
// Slack added to a line's width, so a word that fits exactly is not pushed to the next line by
// fractional width rounding.
constexpr qreal kFitTolerance = 0.01;
// Characters of a paragraph laid out on one line for drawing; longer paragraphs
// take several lines of about this length.
constexpr int kLayoutLineLength = 1024;

// Spaces that justification stretches; the no-break space counts as one.
bool IsSpace(QChar c) { return c == QLatin1Char(' ') || c == QChar(0x00A0); }
// Blank that a layout line leaves hanging at its end.
bool IsBreakingSpace(QChar c) { return c.isSpace() && c.decompositionTag() != QChar::NoBreak; }

// Where a word too wide for its line breaks between characters: the end of the
// longest start of [start, end) that fits (fits(q) for [start, q)), short of end,
// at least one character and never inside a surrogate pair. Widths grow with the
// characters taken, so the search doubles its step, then halves the range, instead
// of measuring every start. cutShort tells whether some start did not fit.
template <typename Fits>
int CutInsideWord(const QString& text, int start, int end, const Fits& fits, bool& cutShort)
{
    // The cut takes at least one character, or two when the word starts with a surrogate pair.
    int lo = start + 1;
    if (lo < end && text[lo - 1].isHighSurrogate())
        ++lo;
    int hi = end; // the first end known not to fit, or end
    cutShort = false;
    // An end strictly between lo and hi near q that does not split a pair, or -1.
    const auto candidate = [&](int q) {
        // Tries q first, then its neighbours, so a probe landing just after a high surrogate moves
        // by one instead of giving up.
        for (const int c : {q, q + 1, q - 1})
            if (c > lo && c < hi && !text[c - 1].isHighSurrogate())
                return c;
        return -1;
    };
    // Example: start 0, end 20, and starts of up to 6 characters fit. Probes at 2 and 4 fit, 8
    // does not (hi 8), then the halving tries 6 (fits) and 7 (does not), and the result is 6.
    for (int step = 1; step < hi - lo; step *= 2) {
        const int q = candidate(lo + step);
        if (q < 0)
            break;
        if (!fits(q)) {
            hi = q;
            cutShort = true;
            break;
        }
        lo = q;
    }
    // Halving ends when no candidate remains strictly between lo and hi, for example when only a
    // surrogate pair is left.
    while (hi - lo > 1) {
        const int q = candidate(lo + (hi - lo) / 2);
        if (q < 0)
            break;
        if (fits(q)) {
            lo = q;
        } else {
            hi = q;
            cutShort = true;
        }
    }
    // lo is returned even when its first character alone overflows the line, so every cut makes
    // progress.
    return lo;
}

} // namespace

TRVParagraphLayout::TRVParagraphLayout(const TCustomRVData& data, int firstItem, int endItem,
                                       const TParaInfo& para)
    : data_(data), firstItem_(firstItem), para_(para)
{
    // pos is the offset in the paragraph text built by BuildText; each piece records where it
    // starts.
    int pos = 0;
    int lastStyle = -1;
    for (int i = firstItem; i < endItem; ++i) {
        switch (data.ItemKind(i)) {
        case TRVItemKind::Text: {
            const int length = int(data.ItemText(i).size());
            lastStyle = data.ItemStyleNo(i);
            // A piece holds item, start, length, whether it is a picture, and a style. A picture
            // takes the style of the text before it.
            pieces_.push_back({i, pos, length, false, lastStyle});
            pos += length;
            break;
        }
        case TRVItemKind::Picture:
            pieces_.push_back({i, pos, 1, true, lastStyle});
            pos += 1;
            break;
        case TRVItemKind::Table:
            break; // tables never share a paragraph
        }
    }
    // A picture before any text takes the font of the text after it.
    int nextStyle = -1;
    // Walking backwards hands each picture that had no text before it the style of the next text.
    // With no text at all it keeps -1, which the font cache maps to style 0.
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) {
        if (!it->picture)
            nextStyle = it->styleNo;
        else if (it->styleNo < 0)
            it->styleNo = nextStyle;
    }
}

// Piece starts index into this string, because it concatenates the pieces in the same order with
// one placeholder per picture.
QString TRVParagraphLayout::BuildText() const
{
    QString text;
    for (const Piece& piece : pieces_)
        text += piece.picture ? QString(kPlaceholder) : data_.ItemText(piece.item);
    return text;
}

// Binary search over the pieces, which are ordered by start: the first piece ending after pos,
// that is the one holding pos. It returns pieces_.size() when pos is at or past the end. Empty
// text pieces ending at pos are passed over.
size_t TRVParagraphLayout::FirstPieceAfter(int pos) const
{
    return size_t(std::partition_point(pieces_.begin(), pieces_.end(),
                                       [pos](const Piece& p) { return p.start + p.length <= pos; })
                  - pieces_.begin());
}

// The segment's full width, its core width without the trailing ' ' run, its count of stretchable
// spaces, the length of that trailing run, and the hyphen width when it ends in a soft hyphen.
TRVParagraphLayout::Segment TRVParagraphLayout::Measured(const QString& text, const TRVFontCache& fonts,
                                                         int start, int end) const
{
    Segment seg;
    seg.start = start;
    seg.end = end;
    int lastStyle = 0;
    for (size_t p = FirstPieceAfter(start); p < pieces_.size() && pieces_[p].start < end; ++p) {
        const Piece& piece = pieces_[p];
        const int a = std::max(piece.start, start);
        const int b = std::min(piece.start + piece.length, end);
        if (a >= b)
            continue;
        if (piece.picture) {
            const TBitmap* picture = data_.ItemPicture(piece.item);
            // A picture ends any run of trailing spaces. A missing picture takes no width.
            seg.full += picture ? picture->Width() : 0;
            seg.trailing = 0;
            continue;
        }
        const TRVFontMetrics& m = fonts.Get(piece.styleNo);
        lastStyle = piece.styleNo;
        seg.full += m.Advance(text.mid(a, b - a));
        for (int i = a; i < b; ++i)
            if (IsSpace(text[i]))
                ++seg.spaces;
        int trailing = 0;
        // Only plain spaces count as trailing; a no-break space stays part of the core.
        while (trailing < b - a && text[b - 1 - trailing] == QLatin1Char(' '))
            ++trailing;
        // A part made only of spaces extends the trailing run of the pieces before it.
        seg.trailing = trailing == b - a ? seg.trailing + trailing : trailing;
    }
    // Trailing spaces may run back over several pieces; each takes its own font's width.
    qreal trailingWidth = 0;
    int left = seg.trailing;
    // The first piece starting at or after end; the loop walks backwards from it, over the pieces
    // that hold the trailing run.
    const size_t after = size_t(std::partition_point(pieces_.begin(), pieces_.end(),
                                                     [end](const Piece& piece) { return piece.start < end; })
                                - pieces_.begin());
    for (size_t p = after; left > 0 && p-- > 0;) {
        const Piece& piece = pieces_[p];
        const int b = std::min(piece.start + piece.length, end);
        const int a = std::max(piece.start, end - seg.trailing);
        if (piece.picture || a >= b)
            continue;
        // Trailing width uses each font's space advance instead of measuring the spaces again.
        trailingWidth += (b - a) * fonts.Get(piece.styleNo).spaceAdvance;
        left -= b - a;
    }
    seg.core = std::max<qreal>(0, seg.full - trailingWidth);
    // The hyphen takes the width of the last text style in the segment, or style 0 when the
    // segment holds only pictures.
    if (end > start && text[end - 1] == kSoftHyphen)
        seg.hyphen = fonts.Get(lastStyle).hyphenAdvance;
    return seg;
}

std::vector<TRVParagraphLayout::Segment> TRVParagraphLayout::Segments(const QString& text,
                                                                      const TRVFontCache& fonts) const
{
    std::vector<Segment> segments;
    if (text.isEmpty())
        return segments;
    // Line boundaries break after spaces, so each segment is a word with its following spaces. The
    // boundary at 0 is skipped by the pos <= start check.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    int start = 0;
    for (qsizetype pos = finder.toNextBoundary(); pos != -1; pos = finder.toNextBoundary()) {
        if (pos <= start)
            continue;
        segments.push_back(Measured(text, fonts, start, int(pos)));
        start = int(pos);
    }
    // Any text after the last reported boundary still becomes a segment.
    if (start < text.size())
        segments.push_back(Measured(text, fonts, start, int(text.size())));
    return segments;
}

void TRVParagraphLayout::Prepare(QTextLayout& layout, const QString& shaped, const std::vector<int>& map,
                                 const TRVFontCache& fonts, bool mono) const
{
    const auto fontOf = [&](int styleNo) -> const QFont& {
        const TRVFontMetrics& m = fonts.Get(styleNo);
        return mono ? m.monoFont : m.font;
    };
    layout.setText(shaped);
    // The layout's default font is the first piece's font, or style 0 when there are no pieces.
    layout.setFont(fontOf(pieces_.empty() ? 0 : pieces_.front().styleNo));
    layout.setCacheEnabled(true);

    QList<QTextLayout::FormatRange> formats;
    int lastStyle = -2;
    for (const Piece& piece : pieces_) {
        // map turns piece bounds in the paragraph text into shaped positions. A piece made only of
        // soft hyphens becomes empty there and is skipped.
        const int start = map[size_t(piece.start)];
        const int length = map[size_t(piece.start + piece.length)] - start;
        if (length == 0)
            continue;
        if (piece.picture) {
            const TBitmap* picture = data_.ItemPicture(piece.item);
            QFont font = fontOf(piece.styleNo);
            const qreal width = picture ? picture->Width() : 0;
            // The letter spacing widens the placeholder to exactly the picture's width. Example: a
            // 40 px picture and a 4 px no-break space give 36 px of spacing.
            font.setLetterSpacing(QFont::AbsoluteSpacing, width - fonts.Get(piece.styleNo).nbspAdvance);
            QTextCharFormat format;
            format.setFont(font, QTextCharFormat::FontPropertiesAll);
            formats.append({start, 1, format});
            // Resetting lastStyle stops the next text from joining the picture's format range.
            lastStyle = -2;
            continue;
        }
        // Neighbouring pieces of one style share a single format range, which keeps the format
        // list short.
        if (piece.styleNo == lastStyle) {
            formats.back().length += length; // same style goes on
            continue;
        }
        QTextCharFormat format;
        format.setFont(fontOf(piece.styleNo), QTextCharFormat::FontPropertiesAll);
        formats.append({start, length, format});
        lastStyle = piece.styleNo;
    }
    layout.setFormats(formats);
    QTextOption option;
    // Lines are chosen by Measure, so Qt does not wrap; Shape turns on WrapAnywhere only to split
    // long texts into chunks.
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
}

void TRVParagraphLayout::LineMetrics(const TRVFontCache& fonts, TRVLine& line) const
{
    int ascent = 0;
    int descent = 0;
    bool any = false;
    const int end = line.start + line.length;
    for (size_t p = FirstPieceAfter(line.start); p < pieces_.size() && pieces_[p].start < end; ++p) {
        const Piece& piece = pieces_[p];
        if (piece.length == 0)
            continue;
        any = true;
        if (piece.picture) {
            const TBitmap* picture = data_.ItemPicture(piece.item);
            // Pictures sit on the baseline, so they raise only the ascent.
            ascent = std::max(ascent, picture ? picture->Height() : 0);
        } else {
            const TRVFontMetrics& m = fonts.Get(piece.styleNo);
            ascent = std::max(ascent, m.ascent);
            descent = std::max(descent, m.descent);
        }
    }
    if (!any) { // an empty line takes the height of its paragraph's first font
        const TRVFontMetrics& m = fonts.Get(pieces_.empty() ? 0 : pieces_.front().styleNo);
        ascent = m.ascent;
        descent = m.descent;
    }
    line.ascent = ascent;
    // A line is at least 1 pixel high.
    line.height = std::max(1, ascent + descent);
}

void TRVParagraphLayout::Measure(const TRVFontCache& fonts, int width)
{
    // The clamps keep every line at least 1 pixel wide and never left of 0. Example: width 100,
    // left 10, right 20, first -15 gives base 70, and first is clamped to -10, so the first line
    // starts at x 0 with width 80.
    const int w = std::max(1, width);
    const int left = std::clamp(para_.LeftIndent, 0, w - 1);
    const int right = std::clamp(para_.RightIndent, 0, w - left - 1);
    const int base = w - left - right;
    const int first = std::clamp(para_.FirstIndent, -left, base - 1);
    spaceBefore_ = std::clamp(para_.SpaceBefore, 0, kMaxSpace);
    spaceAfter_ = std::clamp(para_.SpaceAfter, 0, kMaxSpace);
    // LineSpacing is a percentage of the line height; zero or negative means single spacing (100).
    const int spacing = para_.LineSpacing <= 0 ? 100 : std::min(para_.LineSpacing, kMaxLineSpacing);
    const bool noWrap = (para_.Options & rvpaoNoWrap) != 0;

    lines_.clear();
    const QString text = BuildText();
    std::vector<Segment> segs = Segments(text, fonts);
    const auto measure = [&](int start, int end) { return Measured(text, fonts, start, end); };
    // When a word is broken, segs[k] keeps only the bounds of its rest, measured when
    // needed: measuring the whole rest for every line would take time in the square
    // of a long word's length.
    bool restUnmeasured = false;
    size_t k = 0;
    // Each pass makes one line, starting with segment k, or with the rest of a word broken on the
    // line before.
    while (k < segs.size()) {
        TRVLine line;
        const bool isFirst = lines_.empty();
        line.x = isFirst ? left + first : left;
        line.width = isFirst ? base - first : base;
        const qreal limit = line.width + kFitTolerance;
        // Makes the fits(end) test CutInsideWord needs: whether [start, end) fits within limit.
        const auto fitsFrom = [&](int start) {
            return [&, start](int end) { return !(measure(start, end).core > limit); };
        };
        // A word wider than the line breaks between characters.
        int cut = -1;
        bool tooWide = false;
        // The rest of a broken word is cut right away. When no probe overflowed, the rest is
        // measured whole and judged like any segment below; otherwise the cut found here is
        // reused.
        if (restUnmeasured) {
            if (segs[k].end - segs[k].start > 1)
                cut = CutInsideWord(text, segs[k].start, segs[k].end, fitsFrom(segs[k].start), tooWide);
            if (!tooWide) {
                segs[k] = measure(segs[k].start, segs[k].end);
                restUnmeasured = false;
            }
        }
        if (!restUnmeasured)
            tooWide = segs[k].core + segs[k].hyphen > limit;
        Segment head = segs[k];
        bool split = false;
        // Only a wrapping paragraph breaks a word, and only one of more than one character.
        if (!noWrap && tooWide && segs[k].end - segs[k].start > 1) {
            if (cut < 0) {
                bool unused = false;
                cut = CutInsideWord(text, segs[k].start, segs[k].end, fitsFrom(segs[k].start), unused);
            }
            // The cut equals end only when the word is one surrogate pair; it then stays whole and
            // overflows.
            if (cut < segs[k].end) {
                head = measure(segs[k].start, cut);
                // segs[k] shrinks to the rest and stays at index k, so the next line starts with
                // it.
                segs[k].start = cut;
                split = true;
            }
        }
        // A rest that was just split off is not measured until it is needed.
        restUnmeasured = split;
        // Whether segs[j] still fits after used; a rest not yet measured is measured
        // only when no start of it overflows, so a rest that is still long costs little.
        const auto fits = [&](size_t j, qreal used) {
            if (restUnmeasured && j == k) {
                const Segment& rest = segs[k];
                for (int n = 1; rest.start + n < rest.end; n *= 2) {
                    int q = rest.start + n;
                    if (text[q - 1].isHighSurrogate())
                        ++q;
                    if (q < rest.end && used + measure(rest.start, q).core > limit)
                        return false; // wider still with the rest of it
                }
                segs[k] = measure(rest.start, rest.end);
                restUnmeasured = false;
            }
            return used + segs[j].core + segs[j].hyphen <= limit;
        };
        const size_t next = split ? k : k + 1;
        size_t j = next;
        qreal used = head.full;
        // A paragraph that does not wrap puts all remaining segments on its first line.
        if (noWrap)
            j = segs.size();
        else
            while (j < segs.size() && fits(j, used))
                used += segs[j++].full;
        const Segment& last = j > next ? segs[j - 1] : head;
        line.start = head.start;
        line.length = last.end - line.start;
        // contentEnd leaves the trailing spaces of the last segment out of what is drawn.
        line.contentEnd = last.end - last.trailing;
        line.hyphen = last.hyphen > 0;
        // Natural width adds the full widths of every segment but the last, which adds only its
        // core and hyphen.
        line.natural = j > next ? head.full : head.core + head.hyphen;
        line.spaces = head.spaces;
        for (size_t s = next; s < j; ++s) {
            line.natural += s + 1 < j ? segs[s].full : segs[s].core + segs[s].hyphen;
            line.spaces += segs[s].spaces;
        }
        // The last segment's trailing spaces are not stretched by justification.
        line.spaces -= last.trailing;
        lines_.push_back(line);
        k = j;
    }
    // An empty paragraph still gets one line, so it has the height of its first font.
    if (lines_.empty()) {
        TRVLine line;
        line.x = left + first;
        line.width = base - first;
        lines_.push_back(line);
    }

    int top = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        TRVLine& line = lines_[i];
        LineMetrics(fonts, line);
        line.top = top;
        line.advance = line.height;
        if (i + 1 < lines_.size())
            line.advance = std::max(1, line.height + line.height * (spacing - 100) / 100);
        top += line.advance;
    }
}

void TRVParagraphLayout::MeasureWidths(const TRVFontCache& fonts, int& minWidth, int& maxWidth) const
{
    // Negative indents are ignored, so neither width is reduced by them.
    const int indents = std::max(0, para_.LeftIndent) + std::max(0, para_.RightIndent)
        + std::max(0, para_.FirstIndent);
    const std::vector<Segment> segs = Segments(BuildText(), fonts);
    qreal widest = 0;
    qreal total = 0;
    for (size_t s = 0; s < segs.size(); ++s) {
        widest = std::max(widest, segs[s].core + segs[s].hyphen);
        total += s + 1 < segs.size() ? segs[s].full : segs[s].core;
    }
    // The widest width puts the whole text on one line; the narrowest is the widest unbreakable
    // segment. Both are capped at 1e6 plus the indents.
    maxWidth = int(std::min<qreal>(std::ceil(total), 1e6)) + indents;
    minWidth = (para_.Options & rvpaoNoWrap) ? maxWidth : int(std::min<qreal>(std::ceil(widest), 1e6)) + indents;
}

int TRVParagraphLayout::Height() const
{
    return lines_.empty() ? 0 : lines_.back().top + lines_.back().height;
}

int TRVParagraphLayout::ItemAt(int pos, int& offsetInItem) const
{
    const size_t p = FirstPieceAfter(pos);
    if (p < pieces_.size()) {
        // The offset is pos minus the start of the piece holding it. Past the last piece the
        // answer is the last item with offset 0, and with no pieces it is the paragraph's first
        // item.
        offsetInItem = std::max(0, pos - pieces_[p].start);
        return pieces_[p].item;
    }
    offsetInItem = 0;
    return pieces_.empty() ? firstItem_ : pieces_.back().item;
}

struct TRVShapeCache::Shaped {
    // owner, fonts and mono tell what the text was shaped for; Draw compares them to decide
    // whether a kept shape can be reused.
    const TRVParagraphLayout* owner = nullptr;
    const TRVFontCache* fonts = nullptr;
    bool mono = false;
    QString text;         // the paragraph text, soft hyphens included
    // Holds one entry more than the text, so the end position maps as well.
    std::vector<int> map; // position in text -> position in the shaped text
    QTextLayout layout;   // the text without soft hyphens
    // A position is looked up by walking its layout line from the line's start, so
    // a long paragraph is laid out as several lines of bounded length and x runs on
    // from line to line as if the text stood on one unbroken line.
    std::vector<int> lineStarts; // shaped position at which each layout line begins
    std::vector<qreal> lineX;    // x at which each layout line begins
    qreal baseline = 0;          // shared by every layout line
    bool valid = false;          // the layout has its lines

    int LineOf(int shapedPos) const
    {
        const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), shapedPos);
        return std::max(0, int(it - lineStarts.begin()) - 1);
    }
    // x of a position of the shaped text.
    qreal XAt(int shapedPos) const
    {
        const int line = LineOf(shapedPos);
        return lineX[size_t(line)] + layout.lineAt(line).cursorToX(shapedPos);
    }
    // The glyphs of the shaped text [from, from + length), positioned as XAt places them.
    QList<QGlyphRun> GlyphRuns(int from, int length) const
    {
        QList<QGlyphRun> runs;
        for (int line = LineOf(from); line < int(lineStarts.size()) && lineStarts[size_t(line)] < from + length;
             ++line) {
            QList<QGlyphRun> part = layout.lineAt(line).glyphRuns(from, length);
            // Qt places every layout line at x 0, so glyphs are shifted by the x at which their
            // line begins.
            const qreal shift = lineX[size_t(line)];
            if (shift != 0)
                for (QGlyphRun& run : part) {
                    QList<QPointF> positions = run.positions();
                    for (QPointF& p : positions)
                        p.rx() += shift;
                    run.setPositions(positions);
                }
            runs.append(part);
        }
        return runs;
    }
};

TRVShapeCache::TRVShapeCache() = default;
TRVShapeCache::~TRVShapeCache() = default;

void TRVShapeCache::Clear()
{
    shaped_.reset();
}

std::unique_ptr<TRVShapeCache::Shaped> TRVParagraphLayout::Shape(const TRVFontCache& fonts, bool mono) const
{
    auto result = std::make_unique<Shaped>();
    result->owner = this;
    result->fonts = &fonts;
    result->mono = mono;
    // Soft hyphens are left out of the shaped text: a line shows one only at its
    // end, which is drawn here, and QTextLayout measures them inconsistently.
    result->text = BuildText();
    const QString& text = result->text;
    QString shaped;
    shaped.reserve(text.size());
    std::vector<int>& map = result->map;
    map.resize(size_t(text.size()) + 1);
    // A soft hyphen maps to the shaped position of the character after it. Example: "ab", soft
    // hyphen, "cd" gives the map 0, 1, 2, 2, 3, 4 over the shaped "abcd".
    for (qsizetype c = 0; c < text.size(); ++c) {
        map[size_t(c)] = int(shaped.size());
        if (text[c] != kSoftHyphen)
            shaped += text[c];
    }
    map[size_t(text.size())] = int(shaped.size());

    QTextLayout& layout = result->layout;
    Prepare(layout, shaped, map, fonts, mono);
    // Texts of more than kLayoutLineLength shaped characters are laid out as chunks of about that
    // many characters.
    const bool chunked = shaped.size() > kLayoutLineLength;
    if (chunked) {
        QTextOption option = layout.textOption();
        option.setWrapMode(QTextOption::WrapAnywhere);
        layout.setTextOption(option);
    }
    layout.beginLayout();
    for (;;) {
        QTextLine qline = layout.createLine();
        if (!qline.isValid())
            break;
        if (!chunked) {
            // A short text stays on one line, wide enough that nothing wraps.
            qline.setLineWidth(1e7);
            break;
        }
        qline.setNumColumns(kLayoutLineLength);
        // Spaces that end a layout line have no glyphs there, and justification counts
        // the spaces' glyphs: end the line inside the next word instead.
        for (qsizetype more = 1; more < shaped.size(); more *= 2) {
            const int end = qline.textStart() + qline.textLength();
            if (end >= shaped.size() || !IsBreakingSpace(shaped[end - 1]))
                break;
            qline.setNumColumns(int(kLayoutLineLength + more));
        }
    }
    layout.endLayout();
    const int lines = layout.lineCount();
    if (lines == 0)
        return result;
    for (int i = 0; i < lines; ++i)
        result->baseline = std::max(result->baseline, layout.lineAt(i).ascent());
    result->lineStarts.reserve(size_t(lines));
    result->lineX.reserve(size_t(lines));
    qreal x = 0;
    for (int i = 0; i < lines; ++i) {
        QTextLine qline = layout.lineAt(i);
        qline.setPosition(QPointF(0, result->baseline - qline.ascent()));
        const int start = qline.textStart();
        result->lineStarts.push_back(start);
        result->lineX.push_back(x);
        // lineX adds up the widths of the chunks before each one, so x runs on as if the text
        // stood on one line.
        x += qline.cursorToX(start + qline.textLength()) - qline.cursorToX(start);
    }
    result->valid = true;
    return result;
}

void TRVParagraphLayout::Draw(const TRVDrawContext& ctx, QPoint origin, int from, int to) const
{
    // The range is clipped to the lines the paragraph has.
    from = std::max(from, 0);
    to = std::min(to, LineCount());
    if (from >= to || pieces_.empty())
        return;
    std::unique_ptr<Shaped> own;
    const Shaped* shapedText = nullptr;
    if (ctx.shapes) {
        std::unique_ptr<Shaped>& kept = ctx.shapes->shaped_;
        // A shape is reused only for this paragraph with the same font cache and mono setting;
        // otherwise it is rebuilt and replaces the kept one.
        if (!kept || kept->owner != this || kept->fonts != &ctx.fonts || kept->mono != ctx.mono)
            kept = Shape(ctx.fonts, ctx.mono);
        shapedText = kept.get();
    } else {
        own = Shape(ctx.fonts, ctx.mono);
        shapedText = own.get();
    }
    // A layout with no lines draws nothing.
    if (!shapedText->valid)
        return;
    const QString& text = shapedText->text;
    const std::vector<int>& map = shapedText->map;
    // Each measure walks a layout line from its start, so a position asked for again
    // on one line (its ends; where a piece ends the next begins) is looked up instead.
    // Only the line's ends and the last position are compared: a line may hold
    // thousands of pieces.
    std::vector<std::pair<int, qreal>> measured;
    const auto xAt = [&](int pos) {
        const size_t count = measured.size();
        // Only the first two entries and the last are compared, so a lookup costs little however
        // many pieces a line holds.
        for (const size_t i : {size_t(0), size_t(1), count - 1})
            if (i < count && measured[i].first == pos)
                return measured[i].second;
        const qreal x = shapedText->XAt(map[size_t(pos)]);
        measured.emplace_back(pos, x);
        return x;
    };

    // origin is the top of line from, so drawing can start at any line.
    const int firstTop = lines_[size_t(from)].top;
    for (int i = from; i < to; ++i) {
        const TRVLine& line = lines_[size_t(i)];
        if (line.length == 0)
            continue;
        measured.clear();
        const int top = origin.y() + line.top - firstTop;
        const int baseline = top + line.ascent;
        const qreal x0 = xAt(line.start);
        const qreal shownEnd = xAt(line.contentEnd);
        qreal hyphenWidth = 0;
        const TRVFontMetrics* hyphenFont = nullptr;
        if (line.hyphen) {
            int offset = 0;
            // The hyphen takes the font of the item holding the line's last shown character, the
            // soft hyphen.
            const int item = ItemAt(line.contentEnd - 1, offset);
            hyphenFont = &ctx.fonts.Get(data_.ItemStyleNo(item));
            hyphenWidth = hyphenFont->hyphenAdvance;
        }
        // The width is taken from shaped positions, so it matches what is drawn.
        const qreal natural = shownEnd - x0 + hyphenWidth;
        const qreal spare = line.width - natural;
        qreal stretch = 0;
        qreal offset = 0;
        // Justification skips the last line and lines without spaces or spare room. Example: width
        // 200, natural 170 and 6 spaces stretch each space by 5. Right and centre offsets are
        // floored and never negative.
        if (para_.Alignment == rvaJustify && i + 1 < LineCount() && line.spaces > 0 && spare > 0)
            stretch = spare / line.spaces;
        else if (para_.Alignment == rvaRight)
            offset = std::max<qreal>(0, std::floor(spare));
        else if (para_.Alignment == rvaCenter)
            offset = std::max<qreal>(0, std::floor(spare / 2));
        const qreal left = origin.x() + line.x + offset;

        int spacesBefore = 0; // stretched spaces left of the current piece
        // Pieces end at contentEnd, so trailing spaces are not drawn.
        for (size_t p = FirstPieceAfter(line.start); p < pieces_.size() && pieces_[p].start < line.contentEnd; ++p) {
            const Piece& piece = pieces_[p];
            const int a = std::max(piece.start, line.start);
            const int b = std::min(piece.start + piece.length, line.contentEnd);
            if (a >= b)
                continue;
            int spacesInside = 0;
            if (!piece.picture)
                for (int c = a; c < b; ++c)
                    if (IsSpace(text[c]))
                        ++spacesInside;
            // Each end is Qt's x from the line's start plus the stretch of the spaces to its left.
            const qreal xa = xAt(a) - x0 + spacesBefore * stretch;
            const qreal xb = xAt(b) - x0 + (spacesBefore + spacesInside) * stretch;
            if (piece.picture) {
                const TBitmap* picture = data_.ItemPicture(piece.item);
                // A picture is drawn at its pixel size with its bottom on the line's baseline.
                if (picture && !picture->Empty())
                    ctx.canvas.DrawPicture(QRect(int(std::lround(left + xa)), baseline - picture->Height(),
                                                 picture->Width(), picture->Height()),
                                           *picture);
                continue;
            }
            const TRVFontMetrics& m = ctx.fonts.Get(piece.styleNo);
            TRVTextRun run;
            // A piece left with no shaped characters (only soft hyphens) gets no glyphs.
            if (map[size_t(b)] > map[size_t(a)])
                run.Glyphs = shapedText->GlyphRuns(map[size_t(a)], map[size_t(b)] - map[size_t(a)]);
            qreal qtBaseline = shapedText->baseline;
            int seen = spacesBefore;
            for (QGlyphRun& glyphs : run.Glyphs) {
                QList<QPointF> positions = glyphs.positions();
                const QList<quint32> indexes = glyphs.glyphIndexes();
                // Glyphs of a space or no-break space in the run's font are counted, so every
                // glyph after one moves one more stretch to the right.
                const QList<quint32> blanks = stretch > 0
                    ? glyphs.rawFont().glyphIndexesForString(QStringLiteral(" \u00A0")) : QList<quint32>();
                // Qt's baseline y is read from the glyph positions, and the origin below is set so
                // that it lands on run.Baseline.
                if (!positions.isEmpty())
                    qtBaseline = positions.front().y();
                for (qsizetype g = 0; g < positions.size(); ++g) {
                    positions[g].rx() += seen * stretch - x0;
                    if (stretch > 0 && g < indexes.size() && blanks.contains(indexes[g]))
                        ++seen;
                }
                glyphs.setPositions(positions);
            }
            // The run is raised by its style's vertical shift above the line's baseline.
            run.Baseline = baseline - m.shift;
            run.Origin = QPointF(left, run.Baseline - qtBaseline);
            run.Text = text.mid(a, b - a);
            run.Text.remove(kSoftHyphen);
            // The hyphen glyph goes at xb, just after the piece's last shown character, and its
            // text gains a "-".
            if (hyphenFont && b == line.contentEnd) {
                QGlyphRun hyphen = ctx.mono ? hyphenFont->monoHyphen : hyphenFont->hyphen;
                if (!hyphen.glyphIndexes().isEmpty()) {
                    hyphen.setPositions({QPointF(xb, qtBaseline)});
                    run.Glyphs.append(hyphen);
                }
                run.Text += QLatin1Char('-');
            }
            const qreal runEnd = hyphenFont && b == line.contentEnd ? xb + hyphenWidth : xb;
            const int boxLeft = int(std::floor(left + xa));
            // The box spans from the floor of the run's start to the ceiling of its end, hyphen
            // included, over the full line height.
            run.Box = QRect(boxLeft, top, std::max(0, int(std::ceil(left + runEnd)) - boxLeft), line.height);
            run.Color = ctx.blackOnWhite ? QColor(Qt::black) : m.color;
            run.StyleNo = piece.styleNo;
            // The style's handler runs before the text is drawn; Ascent is the font's ascent
            // without the vertical shift.
            if (ctx.style && ctx.style->OnDrawStyleText) {
                TRVDrawTextEventInfo info;
                info.Data = &data_;
                info.ItemNo = piece.item;
                info.StyleNo = piece.styleNo;
                info.Top = top;
                info.Baseline = run.Baseline;
                info.Ascent = m.ascent - m.shift;
                ctx.style->OnDrawStyleText(ctx.canvas, info);
            }
            ctx.canvas.DrawText(run);
            // Underline and strike-out span xa to xb, the hyphen not included, and are placed from
            // the shifted baseline.
            const int decoLeft = int(std::lround(left + xa));
            const int decoWidth = int(std::lround(left + xb)) - decoLeft;
            if (m.underline && decoWidth > 0)
                ctx.canvas.FillRect(QRect(decoLeft, run.Baseline + m.underlinePos, decoWidth, m.lineWidth), run.Color);
            if (m.strikeOut && decoWidth > 0)
                ctx.canvas.FillRect(QRect(decoLeft, run.Baseline - m.strikeOutPos, decoWidth, m.lineWidth), run.Color);
            // The piece's spaces add to the stretch of every later piece on the line.
            spacesBefore += spacesInside;
        }
    }
}
