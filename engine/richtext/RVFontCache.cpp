/*
 * Builds one TRVFontMetrics per text style of a sheet, once per layout. The pixel size comes from
 * PixelSize, the QFont from MakeFont, and the ascent, descent, advances and hyphen glyphs from
 * Qt's metrics of that font. Get then hands the entries out by style number, and Advance remembers
 * word widths inside each entry. Build has to run before Get, which reads fonts_.front().
 */
#include "engine/richtext/RVFontCache.h"
#include "platform/MulDiv.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Upper bound of every pixel size, and of the cell height from which a negative Size is converted.
constexpr int kMaxPixelSize = 1000;
// A no-break space stands for a picture in the paragraph text; its advance is needed to widen that
// glyph to the picture's width.
constexpr QChar kPlaceholder(0x00A0);

QFont MakeFont(const TFontInfo& info, int pixelSize)
{
    QFont font(info.FontName);
    font.setPixelSize(pixelSize);
    font.setBold((info.Style & fsBold) != 0);
    font.setItalic((info.Style & fsItalic) != 0);
    // Underline and strike-out are drawn by the layout itself, so the glyph runs stay plain.
    font.setStretch(std::clamp(info.CharScale, 1, 4000));
    if (info.CharSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, std::clamp(info.CharSpacing, -100, 1000));
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

// Lays "-" out on one wide line and keeps its first glyph run, placed at x 0. When the font yields
// no glyph it returns an empty run, which Draw checks before appending it.
QGlyphRun HyphenGlyph(const QFont& font)
{
    QTextLayout layout(QStringLiteral("-"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const QList<QGlyphRun> runs = line.glyphRuns();
    if (runs.isEmpty() || runs.front().glyphIndexes().isEmpty())
        return QGlyphRun();
    QGlyphRun run = runs.front();
    run.setPositions({QPointF(0, 0)});
    return run;
}

} // namespace

qreal TRVFontMetrics::Advance(const QString& text) const
{
    if (text.isEmpty())
        return 0;
    if (const auto it = widths_.constFind(text); it != widths_.constEnd())
        return *it;
    QString shown = text;
    // Soft hyphens are removed before measuring, so they take no width.
    shown.remove(QChar(0x00AD));
    const qreal width = QFontMetricsF(font).horizontalAdvance(shown);
    // Only texts of up to 64 characters are remembered, which bounds the cache; longer ones are
    // measured on every call.
    if (text.size() <= 64)
        widths_.insert(text, width);
    return width;
}

int TRVFontCache::PixelSize(const TFontInfo& info)
{
    if (info.Size >= 0)
        return std::clamp(MulDiv(std::min(info.Size, kMaxPixelSize), 96, 72), 1, kMaxPixelSize);
    // A cell height: find the pixel size whose ascent plus descent is about that high.
    const int cell = int(std::min<long long>(-(long long)info.Size, kMaxPixelSize));
    const QFontMetrics probe(MakeFont(info, 100));
    const int probeCell = std::max(1, probe.ascent() + probe.descent());
    return std::clamp(int(std::lround(cell * 100.0 / probeCell)), 1, kMaxPixelSize);
}

void TRVFontCache::Build(const TRVStyle* style, bool withMono)
{
    // Every call rebuilds the whole list, so metrics of an earlier sheet never remain.
    fonts_.clear();
    std::vector<TFontInfo> infos;
    if (style)
        for (int i = 0; i < style->TextStyles.Count(); ++i)
            infos.push_back(style->TextStyles[i]);
    // One default style keeps fonts_ non-empty, which Get's fallback to front() relies on.
    if (infos.empty())
        infos.emplace_back();
    fonts_.reserve(infos.size());
    for (const TFontInfo& info : infos) {
        TRVFontMetrics m;
        m.pixelSize = PixelSize(info);
        m.font = MakeFont(info, m.pixelSize);
        m.monoFont = m.font;
        m.monoFont.setStyleStrategy(QFont::NoAntialias);
        const QFontMetrics fm(m.font);
        // VShift is a percentage of the pixel size. Example: 16 px with VShift 25 gives a shift of
        // 4, so the ascent grows by 4 and the descent shrinks by 4.
        m.shift = int(std::lround(m.pixelSize * std::clamp(info.VShift, -1000, 1000) / 100.0));
        m.ascent = fm.ascent() + m.shift;
        m.descent = fm.descent() - m.shift;
        m.underlinePos = fm.underlinePos();
        m.strikeOutPos = fm.strikeOutPos();
        // At least 1 pixel, so underline and strike-out rectangles never have zero height.
        m.lineWidth = std::max(1, fm.lineWidth());
        const QFontMetricsF fmf(m.font);
        m.nbspAdvance = fmf.horizontalAdvance(kPlaceholder);
        m.spaceAdvance = fmf.horizontalAdvance(QLatin1Char(' '));
        m.hyphenAdvance = fmf.horizontalAdvance(QLatin1Char('-'));
        m.hyphen = HyphenGlyph(m.font);
        if (withMono)
            m.monoHyphen = HyphenGlyph(m.monoFont);
        m.color = info.Color.isValid() ? info.Color : QColor(Qt::black);
        m.underline = (info.Style & fsUnderline) != 0;
        m.strikeOut = (info.Style & fsStrikeOut) != 0;
        fonts_.push_back(std::move(m));
    }
}

const TRVFontMetrics& TRVFontCache::Get(int styleNo) const
{
    // A negative number or one past the sheet falls back to style 0.
    if (styleNo < 0 || size_t(styleNo) >= fonts_.size())
        return fonts_.front();
    return fonts_[size_t(styleNo)];
}
