/*
 * Forwards TRVCanvas calls to a QPainter. The constructor saves the painter state and sets the
 * render hints for the chosen quality. The destructor restores that state, so pen, hints and clip
 * set while drawing end with the canvas.
 */
#include "engine/richtext/RVCanvas.h"

#include <QPainter>

TRVPainterCanvas::TRVPainterCanvas(QPainter& painter, TRVTextQuality quality)
    : painter_(painter), quality_(quality)
{
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, quality_ == TRVTextQuality::Greyscale);
}

TRVPainterCanvas::~TRVPainterCanvas()
{
    painter_.restore();
}

void TRVPainterCanvas::DrawText(const TRVTextRun& run)
{
    painter_.setPen(run.Color);
    for (const QGlyphRun& glyphs : run.Glyphs)
        painter_.drawGlyphRun(run.Origin, glyphs);
}

void TRVPainterCanvas::DrawPicture(const QRect& target, const TBitmap& picture)
{
    // An empty picture or an empty target draws nothing.
    if (picture.Empty() || target.isEmpty())
        return;
    painter_.drawImage(target, picture.ToQImage());
}

void TRVPainterCanvas::FillRect(const QRect& rect, const QColor& colour)
{
    painter_.fillRect(rect, colour);
}

void TRVPainterCanvas::SetClipRect(const QRect& rect)
{
    painter_.setClipRect(rect);
}

void TRVPainterCanvas::ClearClip()
{
    painter_.setClipping(false);
}
