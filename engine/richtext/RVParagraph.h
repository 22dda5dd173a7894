#pragma once
// One paragraph of a document part, broken into lines by our own line breaker:
// break opportunities from the Unicode line-breaking rules, word widths from the
// style's font. Soft hyphens break and show "-" only at a line end; justified
// lines stretch their spaces. Only line metrics are kept; drawing shapes the
// paragraph once, as if on a single line, and places its glyphs line by line.

#include "engine/richtext/RVFontCache.h"
#include "engine/richtext/RVStyle.h"

#include <QPoint>

#include <memory>
#include <vector>

class TCustomRVData;
class TRVCanvas;
class QTextLayout;

struct TRVLine {
    int start = 0;      // first character in the paragraph text
    int length = 0;     // characters, trailing spaces included
    int contentEnd = 0; // end of the characters shown (trailing spaces left out)
    bool hyphen = false; // ends at a soft hyphen, shown as "-"
    int spaces = 0;     // spaces between start and contentEnd (justification)
    int x = 0;          // left of the line box, from the content's left edge
    int width = 1;      // width the line was broken to
    qreal natural = 0;  // width of what it shows
    int top = 0;        // from the top of the first line
    int height = 1;     // largest ascent plus largest descent
    int ascent = 0;
    int advance = 1;    // to the next line's top (line spacing included)
};

class TRVParagraphLayout;

// The paragraph last shaped for drawing, kept between pages by whoever draws, so
// that a paragraph running over many pages is shaped once rather than once a page.
// Holds one paragraph at a time; Clear it before the paragraph layouts or the fonts
// it was shaped with go away.
class TRVShapeCache {
public:
    TRVShapeCache();
    ~TRVShapeCache();
    TRVShapeCache(const TRVShapeCache&) = delete;
    TRVShapeCache& operator=(const TRVShapeCache&) = delete;
    void Clear();

private:
    friend class TRVParagraphLayout;
    struct Shaped;
    std::unique_ptr<Shaped> shaped_;
};

// What drawing needs besides the canvas.
struct TRVDrawContext {
    TRVCanvas& canvas;
    const TRVFontCache& fonts;
    const TRVStyle* style;   // for the draw-text event; may be null
    bool blackOnWhite;
    bool mono;
    TRVShapeCache* shapes = nullptr; // may be null: shaped for this call only
};

class TRVParagraphLayout {
public:
    // Items [firstItem, endItem) of data, in paragraph style para.
    TRVParagraphLayout(const TCustomRVData& data, int firstItem, int endItem, const TParaInfo& para);

    // Breaks the paragraph into lines for a content width.
    void Measure(const TRVFontCache& fonts, int width);
    // Narrowest width without breaking inside a word, and the width on one line.
    void MeasureWidths(const TRVFontCache& fonts, int& minWidth, int& maxWidth) const;

    int LineCount() const { return int(lines_.size()); }
    const TRVLine& Line(int index) const { return lines_[size_t(index)]; }
    int Height() const; // top of the first line to the bottom of the last
    int SpaceBefore() const { return spaceBefore_; }
    int SpaceAfter() const { return spaceAfter_; }
    // The item holding the character at pos and the offset into it.
    int ItemAt(int pos, int& offsetInItem) const;

    // Draws lines [from, to) with line from's top-left content corner at origin.
    void Draw(const TRVDrawContext& ctx, QPoint origin, int from, int to) const;

private:
    struct Piece {
        int item;
        int start;   // in the paragraph text
        int length;
        bool picture;
        int styleNo; // the font (pictures: of the text next to them)
    };
    // Text between two break opportunities, measured.
    struct Segment {
        int start = 0;
        int end = 0;
        qreal full = 0;   // trailing spaces included
        qreal core = 0;   // without trailing spaces
        qreal hyphen = 0; // "-" shown when a line ends here
        int trailing = 0; // trailing spaces
        int spaces = 0;   // all spaces
    };
    using Shaped = TRVShapeCache::Shaped;
    QString BuildText() const;
    std::unique_ptr<Shaped> Shape(const TRVFontCache& fonts, bool mono) const;
    std::vector<Segment> Segments(const QString& text, const TRVFontCache& fonts) const;
    Segment Measured(const QString& text, const TRVFontCache& fonts, int start, int end) const;
    void Prepare(QTextLayout& layout, const QString& shaped, const std::vector<int>& map,
                 const TRVFontCache& fonts, bool mono) const;
    void LineMetrics(const TRVFontCache& fonts, TRVLine& line) const;
    size_t FirstPieceAfter(int pos) const;

    const TCustomRVData& data_;
    int firstItem_;
    TParaInfo para_;
    int spaceBefore_ = 0;
    int spaceAfter_ = 0;
    std::vector<Piece> pieces_;
    std::vector<TRVLine> lines_;
};
