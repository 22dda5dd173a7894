/*
 * Shows a small engine-typeset document: Format lays out one page to the widget's width and
 * height, and paintEvent draws page 1 onto a white background.
 */
#include "EditStyleSampleView.h"

#include "engine/richtext/RVCanvas.h"

#include <QPainter>

TRVSampleView::TRVSampleView(TRVStyle& style, int width, int height, QWidget* parent) : QWidget(parent)
{
    setFixedSize(width, height);
    setFocusPolicy(Qt::NoFocus);
    report_.RichView().SetStyle(&style);
    // Samples show their styles' own colours (the silver arrows, for one).
    report_.ColorMode = rvcmColor;
}

void TRVSampleView::SetMargins(int margin)
{
    TReportRichView& doc = report_.RichView();
    doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = margin;
}

void TRVSampleView::Format()
{
    report_.Init(width());
    // Only page 1 is ever drawn, so text that needs more than this height stays unseen.
    report_.FormatNextPage(height());
    update();
}

void TRVSampleView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    TRVPainterCanvas canvas(painter, TRVTextQuality::Greyscale);
    report_.DrawPage(1, canvas, 0, 0, height());
}
