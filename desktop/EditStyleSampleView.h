#pragma once
// A sample view of the style editor: one small document laid out by the engine's
// typesetter and drawn onto the widget as a single page, without scroll bars.

#include "engine/richtext/RVReport.h"

#include <QWidget>

class TRVStyle;

class TRVSampleView : public QWidget {
    Q_OBJECT

public:
    // The style sheet is borrowed and must outlive the view.
    TRVSampleView(TRVStyle& style, int width, int height, QWidget* parent = nullptr);

    TReportRichView& Document() { return report_.RichView(); }
    void SetMargins(int margin);

    // Lays the document out again with the style sheet as it is now and repaints.
    void Format();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TRVReportHelper report_;
};
