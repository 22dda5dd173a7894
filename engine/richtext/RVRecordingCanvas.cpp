/*
 * Logs each text run, picture and filled rectangle as a TRVDrawCall stamped with the page last
 * announced by BeginPage and the clip then in force, so the log can be read back whole or filtered
 * to text runs.
 */
#include "engine/richtext/RVRecordingCanvas.h"

void TRVRecordingCanvas::DrawText(const TRVTextRun& run)
{
    calls_.push_back({TRVDrawCall::TextRun, page_, run.Box, run.Baseline, run.Text, run.Color, clip_});
}

void TRVRecordingCanvas::DrawPicture(const QRect& target, const TBitmap& picture)
{
    (void)picture;
    // Only the target box is kept for a picture; its pixels are not recorded, and the baseline and
    // text stay empty.
    calls_.push_back({TRVDrawCall::Picture, page_, target, 0, QString(), QColor(), clip_});
}

void TRVRecordingCanvas::FillRect(const QRect& rect, const QColor& colour)
{
    calls_.push_back({TRVDrawCall::Rect, page_, rect, 0, QString(), colour, clip_});
}

// Copies the text runs out of the log, keeping their drawing order.
std::vector<TRVDrawCall> TRVRecordingCanvas::TextCalls() const
{
    std::vector<TRVDrawCall> result;
    for (const TRVDrawCall& call : calls_)
        if (call.What == TRVDrawCall::TextRun)
            result.push_back(call);
    return result;
}

QString TRVRecordingCanvas::JoinedText(const QString& sep) const
{
    QStringList parts;
    for (const TRVDrawCall& call : calls_)
        if (call.What == TRVDrawCall::TextRun)
            parts << call.Text;
    return parts.join(sep);
}
