/*
 * Draws one report page through a Qt painter into a white RGB image, so tests can compare whole
 * pages pixel by pixel.
 */
#include "RichTextTestSupport.h"

#include <QPainter>

QImage RenderPage(TRVReportHelper& report, int page, int width, int height, bool mono)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    TRVPainterCanvas canvas(painter, mono ? TRVTextQuality::Monochrome : TRVTextQuality::Greyscale);
    report.DrawPage(page, canvas, 0, 0, height);
    return image;
}
