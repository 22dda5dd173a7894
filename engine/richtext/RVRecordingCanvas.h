#pragma once
// A canvas that only logs what it is asked to draw, for tests that compare
// pagination and placement instead of pixels.

#include "engine/richtext/RVCanvas.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TRVDrawCall {
    enum Kind { TextRun, Picture, Rect };
    Kind What = TextRun;
    int Page = 0;      // as announced by BeginPage
    QRect Box;         // text: run box; picture: target; rect: the rectangle
    int Baseline = 0;  // text only
    QString Text;      // text only
    QColor Color;
    QRect Clip;        // the clip in force (null when none)
};

class TRVRecordingCanvas : public TRVCanvas {
public:
    void BeginPage(int pageNo) override { page_ = pageNo; }
    void DrawText(const TRVTextRun& run) override;
    void DrawPicture(const QRect& target, const TBitmap& picture) override;
    void FillRect(const QRect& rect, const QColor& colour) override;
    void SetClipRect(const QRect& rect) override { clip_ = rect; }
    void ClearClip() override { clip_ = QRect(); }

    const std::vector<TRVDrawCall>& Calls() const { return calls_; }
    std::vector<TRVDrawCall> TextCalls() const;
    // The texts of all text runs, in drawing order, joined by sep.
    QString JoinedText(const QString& sep = QStringLiteral("|")) const;
    void Clear() { calls_.clear(); }

private:
    std::vector<TRVDrawCall> calls_;
    int page_ = 0;
    QRect clip_;
};
