#pragma once
// The narrow seam through which pages are drawn: text runs, pictures, filled
// rectangles and a clip. TRVPainterCanvas paints with a QPainter; tests use
// TRVRecordingCanvas (RVRecordingCanvas.h) and compare its log.

#include "platform/Bitmap.h"

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>

class QPainter;

// The piece of one text item that lies on one line (page coordinates).
struct TRVTextRun {
    QPointF Origin;    // the glyph positions are relative to this point
    QList<QGlyphRun> Glyphs; // several when fonts fall back
    QString Text;      // the characters shown; a soft hyphen at a line end shows as "-"
    QRect Box;         // horizontal extent of the run, from line top to line bottom
    int Baseline = 0;  // after the style's vertical shift
    QColor Color;
    int StyleNo = 0;
};

enum class TRVTextQuality {
    Monochrome, // no antialiasing: only the pen colour and the background
    Greyscale,  // greyscale antialiasing, never sub-pixel
};

class TRVCanvas {
public:
    virtual ~TRVCanvas() = default;
    virtual void BeginPage(int pageNo) { (void)pageNo; }
    // Text is laid out with fonts of this quality.
    virtual TRVTextQuality TextQuality() const { return TRVTextQuality::Greyscale; }
    virtual void DrawText(const TRVTextRun& run) = 0;
    virtual void DrawPicture(const QRect& target, const TBitmap& picture) = 0;
    virtual void FillRect(const QRect& rect, const QColor& colour) = 0;
    // Later drawing is limited to rect until the next SetClipRect or ClearClip.
    virtual void SetClipRect(const QRect& rect) = 0;
    virtual void ClearClip() = 0;
};

// Paints on a QPainter the caller keeps active for the canvas's lifetime.
class TRVPainterCanvas : public TRVCanvas {
public:
    TRVPainterCanvas(QPainter& painter, TRVTextQuality quality);
    ~TRVPainterCanvas() override;

    TRVTextQuality TextQuality() const override { return quality_; }
    void DrawText(const TRVTextRun& run) override;
    void DrawPicture(const QRect& target, const TBitmap& picture) override;
    void FillRect(const QRect& rect, const QColor& colour) override;
    void SetClipRect(const QRect& rect) override;
    void ClearClip() override;

private:
    QPainter& painter_;
    TRVTextQuality quality_;
};
