// Layout and drawing speed of the rich-text layer on generated book text:
// paragraphs with some emphasis and soft hyphens, paginated to 600 x 800 pages.
#include "engine/richtext/RVCanvas.h"
#include "engine/richtext/RVReport.h"
#include "engine/richtext/RVStyle.h"
#include "engine/richtext/RVTable.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPageWidth = 600;
constexpr int kPageHeight = 800;

// A word with a soft hyphen after every third letter of longer words.
QString Word(QRandomGenerator& random)
{
    static const QStringList words = {
        QStringLiteral("the"), QStringLiteral("road"), QStringLiteral("conversation"), QStringLiteral("window"),
        QStringLiteral("understanding"), QStringLiteral("and"), QStringLiteral("of"), QStringLiteral("evening"),
        QStringLiteral("\u0441\u043b\u043e\u0432\u043e"), QStringLiteral("\u0434\u043e\u0440\u043e\u0433\u0430"),
        QStringLiteral("remarkable"), QStringLiteral("a"), QStringLiteral("light"), QStringLiteral("nevertheless"),
        QStringLiteral("quietly"), QStringLiteral("to"), QStringLiteral("mountains"), QStringLiteral("it"),
    };
    QString word = words[random.bounded(int(words.size()))];
    if (word.size() > 5)
        for (qsizetype i = word.size() - 3; i > 2; i -= 3)
            word.insert(i, QChar(0x00AD));
    return word;
}

struct Book {
    TRVStyle style;
    TRVReportHelper report;
};

// About pages * 9 paragraphs of 40 to 100 words each (it makes some 40 % more pages).
void FillBook(Book& book, int pages)
{
    TFontInfo plain;
    plain.FontName = QStringLiteral("Liberation Serif");
    plain.Size = 12;
    book.style.TextStyles.Add(plain);
    TFontInfo emphasis = plain;
    emphasis.Style = fsItalic;
    book.style.TextStyles.Add(emphasis);
    TFontInfo title = plain;
    title.Size = 18;
    title.Style = fsBold;
    book.style.TextStyles.Add(title);
    TParaInfo text;
    text.Alignment = rvaJustify;
    text.FirstIndent = 24;
    book.style.ParaStyles.Add(text);
    TParaInfo heading;
    heading.Alignment = rvaCenter;
    heading.SpaceBefore = 20;
    heading.SpaceAfter = 10;
    heading.Options = rvpaoKeepWithNext;
    book.style.ParaStyles.Add(heading);

    TReportRichView& doc = book.report.RichView();
    doc.SetStyle(&book.style);
    doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 20;
    QRandomGenerator random(42);
    for (int p = 0; p < pages * 9; ++p) {
        if (p % 60 == 0)
            doc.AddNL(QStringLiteral("Chapter %1").arg(p / 60 + 1), 2, 1);
        QString run;
        int paraNo = 0;
        const int words = 40 + random.bounded(60);
        for (int w = 0; w < words; ++w) {
            if (random.bounded(25) == 0) {
                if (!run.isEmpty())
                    doc.AddNL(run, 0, paraNo);
                doc.AddNL(Word(random) + QLatin1Char(' '), 1, paraNo < 0 ? -1 : (paraNo = -1, 0));
                paraNo = -1;
                run.clear();
                continue;
            }
            run += Word(random);
            run += QLatin1Char(' ');
        }
        doc.AddNL(run, 0, paraNo);
    }
}

int Paginate(TRVReportHelper& report)
{
    report.Init(kPageWidth);
    while (report.FormatNextPage(kPageHeight)) {
    }
    return report.PagesCount();
}

void DrawAll(TRVReportHelper& report, QImage& image, TRVTextQuality quality)
{
    for (int page = 1; page <= report.PagesCount(); ++page) {
        image.fill(Qt::white);
        QPainter painter(&image);
        TRVPainterCanvas canvas(painter, quality);
        report.DrawPage(page, canvas, 0, 0, kPageHeight);
    }
}

// Shapes and places every page without painting: what drawing costs besides the rasteriser.
class NullCanvas : public TRVCanvas {
public:
    void DrawText(const TRVTextRun&) override {}
    void DrawPicture(const QRect&, const TBitmap&) override {}
    void FillRect(const QRect&, const QColor&) override {}
    void SetClipRect(const QRect&) override {}
    void ClearClip() override {}
};

// Arguments: colour mode (1 monochrome, 2 greyscale), target (0 24-bit RGB, 1 32-bit RGB).
void BM_RichTextLayoutAndDraw(benchmark::State& state)
{
    const auto quality = state.range(0) == 1 ? TRVTextQuality::Monochrome : TRVTextQuality::Greyscale;
    Book book;
    FillBook(book, 300);
    QImage image(kPageWidth, kPageHeight, state.range(1) ? QImage::Format_RGB32 : QImage::Format_RGB888);
    int pages = 0;
    for (auto _ : state) {
        pages = Paginate(book.report);
        DrawAll(book.report, image, quality);
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_second"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RichTextLayoutAndDraw)->Args({1, 0})->Args({2, 0})->Args({1, 1})->Args({2, 1})->Unit(benchmark::kMillisecond);

void BM_RichTextLayoutOnly(benchmark::State& state)
{
    Book book;
    FillBook(book, 300);
    int pages = 0;
    for (auto _ : state)
        pages = Paginate(book.report);
    state.counters["pages_per_second"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RichTextLayoutOnly)->Unit(benchmark::kMillisecond);

void BM_RichTextPlaceWithoutPainting(benchmark::State& state)
{
    Book book;
    FillBook(book, 300);
    const int pages = Paginate(book.report);
    NullCanvas canvas;
    for (auto _ : state)
        for (int page = 1; page <= pages; ++page)
            book.report.DrawPage(page, canvas, 0, 0, kPageHeight);
    state.counters["pages_per_second"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RichTextPlaceWithoutPainting)->Unit(benchmark::kMillisecond);

// A document of one font and one paragraph style, for the long-content benchmarks.
TReportRichView& PlainBook(Book& book, const TParaInfo& para)
{
    TFontInfo plain;
    plain.FontName = QStringLiteral("Liberation Serif");
    plain.Size = 12;
    book.style.TextStyles.Add(plain);
    book.style.ParaStyles.Add(para);
    TReportRichView& doc = book.report.RichView();
    doc.SetStyle(&book.style);
    doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 20;
    return doc;
}

// Paginates and draws the whole book (monochrome) per iteration; counts pages per second.
void PaginateAndDrawAll(benchmark::State& state, Book& book)
{
    QImage image(kPageWidth, kPageHeight, QImage::Format_RGB888);
    int pages = 0;
    for (auto _ : state) {
        pages = Paginate(book.report);
        DrawAll(book.report, image, TRVTextQuality::Monochrome);
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_second"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// A table of rows rows and three columns of short text, over many pages: the time a
// page takes must not grow with the length of the table.
void BM_RichTextLongTable(benchmark::State& state)
{
    Book book;
    TReportRichView& doc = PlainBook(book, TParaInfo());
    const int rows = int(state.range(0));
    auto table = std::make_unique<TRVTableItemInfo>(rows, 3);
    table->CellBorderWidth = 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c)
            table->Cells(r, c)->AddNL(QStringLiteral("row %1, column %2").arg(r).arg(c), 0, 0);
    doc.AddItem(QString(), std::move(table));
    PaginateAndDrawAll(state, book);
}
BENCHMARK(BM_RichTextLongTable)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// One justified paragraph of words words running over many pages: a page should take
// about as long as a page of short paragraphs.
void BM_RichTextLongParagraph(benchmark::State& state)
{
    Book book;
    TParaInfo text;
    text.Alignment = rvaJustify;
    TReportRichView& doc = PlainBook(book, text);
    QRandomGenerator random(7);
    QString paragraph;
    for (int w = 0; w < state.range(0); ++w)
        paragraph += Word(random) + QLatin1Char(' ');
    doc.AddNL(paragraph, 0, 0);
    PaginateAndDrawAll(state, book);
}
BENCHMARK(BM_RichTextLongParagraph)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace

