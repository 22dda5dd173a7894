#pragma once
// A small document with a known style sheet, paginated and drawn through the
// recording canvas, for the rich-text tests.

#include "engine/richtext/RVRecordingCanvas.h"
#include "engine/richtext/RVReport.h"
#include "engine/richtext/RVStyle.h"
#include "engine/richtext/RVTable.h"

#include <QFontMetrics>
#include <QImage>

#include <ostream>

#include <vector>

inline TFontInfo TestFont(int size = 12, TFontStyles style = 0, const char* name = "DejaVu Sans")
{
    TFontInfo font;
    font.FontName = QString::fromLatin1(name);
    font.Size = size;
    font.Style = style;
    return font;
}

struct TestReport {
    TRVStyle style;
    TRVReportHelper report;

    TestReport()
    {
        report.RichView().SetStyle(&style);
        style.TextStyles.Add(TestFont());
        style.ParaStyles.Add(TParaInfo());
    }
    TReportRichView& doc() { return report.RichView(); }
    int para(const TParaInfo& info) { return style.ParaStyles.FindOrAdd(info); }
    int font(const TFontInfo& info) { return style.TextStyles.FindOrAdd(info); }

    // Line height of a style as the layout computes it.
    int lineHeight(int styleNo = 0) const
    {
        const TFontInfo& info = style.TextStyles[styleNo];
        QFont f(info.FontName);
        f.setPixelSize((info.Size * 96 + 36) / 72);
        f.setBold(info.Style & fsBold);
        f.setItalic(info.Style & fsItalic);
        const QFontMetrics fm(f);
        return fm.ascent() + fm.descent();
    }

    // Formats the whole document with page heights taken in turn from heights.
    int paginate(int width, std::vector<int> heights, int maxPages = 100000)
    {
        report.Init(width);
        size_t i = 0;
        while (report.FormatNextPage(heights[i % heights.size()]) && report.PagesCount() < maxPages)
            ++i;
        return report.PagesCount();
    }

    TRVRecordingCanvas drawAll(int height)
    {
        TRVRecordingCanvas canvas;
        for (int p = 1; p <= report.PagesCount(); ++p)
            report.DrawPage(p, canvas, 0, 0, height);
        return canvas;
    }

    // The page each text run was drawn on, by its text.
    int pageOf(const TRVRecordingCanvas& canvas, const QString& text) const
    {
        for (const TRVDrawCall& call : canvas.Calls())
            if (call.What == TRVDrawCall::TextRun && call.Text.contains(text))
                return call.Page;
        return 0;
    }
};

// Compares which items a page holds.
inline bool SamePageItems(const TRVPageItems& got, const TRVPageItems& want)
{
    return got.FirstItem == want.FirstItem && got.FirstContinued == want.FirstContinued
        && got.LastItem == want.LastItem && got.LastContinues == want.LastContinues;
}
inline std::ostream& operator<<(std::ostream& out, const TRVPageItems& items)
{
    return out << "items " << items.FirstItem << (items.FirstContinued ? "(continued)" : "") << " to "
               << items.LastItem << (items.LastContinues ? "(continues)" : "");
}

// Pixels of a page drawn into a white 24-bit image.
QImage RenderPage(TRVReportHelper& report, int page, int width, int height, bool mono);
