// Books that push the layout to its limits must still take time in proportion to
// their size: one huge paragraph, and one huge word without a break opportunity.
// Each runs at two sizes ten times apart; compare their times.
#include "engine/richtext/RVCanvas.h"
#include "engine/richtext/RVReport.h"
#include "engine/richtext/RVStyle.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPageWidth = 600;
constexpr int kPageHeight = 800;

void SetUp(TRVStyle& style, TReportRichView& doc, TRVAlignment alignment)
{
    TFontInfo plain;
    plain.FontName = QStringLiteral("Liberation Serif");
    plain.Size = 12;
    style.TextStyles.Add(plain);
    TFontInfo emphasis = plain;
    emphasis.Style = fsItalic;
    style.TextStyles.Add(emphasis);
    TParaInfo text;
    text.Alignment = alignment;
    text.FirstIndent = 24;
    style.ParaStyles.Add(text);
    doc.SetStyle(&style);
    doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 20;
}

// Lays the document out and draws every page into a greyscale page bitmap.
int LayOutAndDraw(TRVReportHelper& report, QImage& image)
{
    report.Init(kPageWidth);
    while (report.FormatNextPage(kPageHeight)) {
    }
    for (int page = 1; page <= report.PagesCount(); ++page) {
        image.fill(Qt::white);
        QPainter painter(&image);
        TRVPainterCanvas canvas(painter, TRVTextQuality::Greyscale);
        report.DrawPage(page, canvas, 0, 0, kPageHeight);
    }
    return report.PagesCount();
}

void Run(benchmark::State& state, TRVReportHelper& report, qsizetype characters)
{
    QImage image(kPageWidth, kPageHeight, QImage::Format_RGB888);
    int pages = 0;
    for (auto _ : state)
        pages = LayOutAndDraw(report, image);
    state.counters["pages"] = pages;
    state.SetBytesProcessed(int64_t(state.iterations()) * characters);
}

// Argument: kilobytes of text in one justified paragraph of ordinary words, an
// emphasised word now and then.
void BM_LongParagraph(benchmark::State& state)
{
    TRVStyle style;
    TRVReportHelper report;
    TReportRichView& doc = report.RichView();
    SetUp(style, doc, rvaJustify);
    const qsizetype size = state.range(0) * 1000;
    static const QString sentence = QStringLiteral(
        "It was the best of times, it was the worst of times, it was the age of wisdom, it was the age of "
        "foolishness, \u043e\u043d \u0441\u043a\u0430\u0437\u0430\u043b \u0442\u0438\u0445\u043e. ");
    qsizetype added = 0;
    bool first = true;
    while (added < size) {
        doc.AddNL(sentence, 0, first ? 0 : -1);
        doc.AddNL(QStringLiteral("emphasis "), 1, -1);
        added += sentence.size() + 9;
        first = false;
    }
    Run(state, report, added);
}
BENCHMARK(BM_LongParagraph)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

// Argument: kilobytes of letters with no break opportunity at all, broken between
// characters line after line.
void BM_LongWord(benchmark::State& state)
{
    TRVStyle style;
    TRVReportHelper report;
    TReportRichView& doc = report.RichView();
    SetUp(style, doc, rvaLeft);
    const qsizetype size = state.range(0) * 1000;
    QString word;
    word.reserve(size);
    static const QString letters = QStringLiteral("abcdefghij\u0430\u0431\u0432\u0433\u0434");
    while (word.size() < size)
        word += letters;
    doc.AddNL(word, 0, 0);
    Run(state, report, word.size());
}
BENCHMARK(BM_LongWord)->Arg(8)->Arg(80)->Unit(benchmark::kMillisecond);

} // namespace
