#pragma once
// Fonts and metrics of every text style of a sheet, made once per layout: QFont
// construction and metrics are far too slow to repeat for every text run.

#include "engine/richtext/RVCanvas.h"
#include "engine/richtext/RVStyle.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QString>

#include <vector>

struct TRVFontMetrics {
    QFont font;         // for layout (greyscale; monochrome has the same metrics)
    QFont monoFont;     // the same without antialiasing
    int pixelSize = 1;
    int ascent = 0;     // raised by the vertical shift
    int descent = 0;    // lowered by the vertical shift
    int shift = 0;      // pixels the text is raised
    int underlinePos = 1;
    int strikeOutPos = 1;
    int lineWidth = 1;
    qreal nbspAdvance = 0;   // advance of the picture placeholder
    qreal spaceAdvance = 0;
    qreal hyphenAdvance = 0; // the "-" shown where a soft hyphen breaks a line
    QGlyphRun hyphen;        // its glyph, at x 0 on the baseline
    QGlyphRun monoHyphen;
    QColor color;
    bool underline = false;
    bool strikeOut = false;

    // Advance of a text in this font (soft hyphens take no room); words repeat,
    // so their widths are remembered.
    qreal Advance(const QString& text) const;

private:
    mutable QHash<QString, qreal> widths_;
};

class TRVFontCache {
public:
    // Metrics of each text style of the sheet (an empty sheet or none: one default style).
    // Without mono the fonts serve greyscale drawing only: no monochrome font is loaded.
    void Build(const TRVStyle* style, bool withMono = true);
    // Any number outside the sheet gives style 0's metrics.
    const TRVFontMetrics& Get(int styleNo) const;
    int Count() const { return int(fonts_.size()); }

    // Pixel size of a style's font: MulDiv(points, 96, 72); a negative size is the
    // character cell height in pixels. Kept within 1..1000 pixels.
    static int PixelSize(const TFontInfo& info);

private:
    std::vector<TRVFontMetrics> fonts_;
};
