#include "engine/richtext/RVCanvas.h"

#include <QPainter>

#include <algorithm>

namespace {

// The picture in the greys Qt would draw it with, made a row at a time: Qt converts
// and blends large images on its global thread pool, which may have no thread to give
// (a process at its thread limit) and would then wait for ever.
QImage GreyPicture(const TBitmap& picture)
{
    const QImage colours = picture.ToQImage();
    QImage greys(colours.width(), colours.height(), QImage::Format_Grayscale8);
    if (greys.isNull())
        return greys;
    for (int y = 0; y < colours.height(); ++y) {
        const QImage row = colours.copy(0, y, colours.width(), 1).convertToFormat(QImage::Format_Grayscale8);
        std::copy_n(row.constScanLine(0), colours.width(), greys.scanLine(y));
    }
    return greys;
}

bool DrawsOnGreys(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    return device && device->devType() == QInternal::Image &&
           static_cast<const QImage*>(device)->format() == QImage::Format_Grayscale8;
}

} // namespace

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
    if (picture.Empty() || target.isEmpty())
        return;
    if (DrawsOnGreys(painter_) && target.size() == QSize(picture.Width(), picture.Height())) {
        // Same format, same size: Qt copies the rows on this thread.
        painter_.drawImage(target.topLeft(), GreyPicture(picture));
        return;
    }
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
