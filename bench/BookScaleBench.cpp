// Books with many notes or headings must cost time in proportion to their size. Each
// runs at two sizes ten times apart; compare their times.
#include "engine/convert/FB2RVConvertor.h"
#include "engine/wolf/WolfWriter.h"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

QByteArray FictionBook(const QByteArray& bodies)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><FictionBook "
           "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
           "<description><title-info><book-title>Notes</book-title></title-info></description>" +
           bodies + "</FictionBook>";
}

// Each iteration loads the book from bytes and converts it into a document; returns the
// document's item count.
int LoadAndConvert(benchmark::State& state, QByteArray& bytes, TFictionBook2& book, const TBookScheme& scheme)
{
    TRVStyle sheet;
    TReportRichView document;
    document.SetStyle(&sheet);
    TFB2RVConvertor convertor;
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        book.LoadFromStream(buffer);
        convertor.Convert(book, document, scheme);
        benchmark::DoNotOptimize(document.ItemCount());
    }
    return document.ItemCount();
}

// Argument: notes, each referred to once from a section of its own. One iteration loads
// the book and converts it into the document.
void BM_Footnotes(benchmark::State& state)
{
    const int notes = int(state.range(0));
    QByteArray text = "<body>";
    QByteArray notesBody = "<body name=\"notes\">";
    for (int i = 1; i <= notes; ++i) {
        const QByteArray id = "n" + QByteArray::number(i);
        text += "<section><p>Text with a reference<a l:href=\"#" + id + "\" type=\"note\">" + QByteArray::number(i) +
                "</a> in it.</p></section>";
        notesBody += "<section id=\"" + id + "\"><title><p>" + QByteArray::number(i) + "</p></title><p>Note " +
                     QByteArray::number(i) + ".</p></section>";
    }
    QByteArray bytes = FictionBook(text + "</body>" + notesBody + "</body>");
    TFictionBook2 book;
    const TBookScheme scheme;
    state.counters["items"] = LoadAndConvert(state, bytes, book, scheme);
}
BENCHMARK(BM_Footnotes)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Argument: titled sections inside one untitled section. One iteration loads the book
// and converts it into the document; every title asks for its level.
void BM_TitledSubsections(benchmark::State& state)
{
    QByteArray text = "<body><section>";
    for (int i = 0; i < state.range(0); ++i)
        text += "<section><title><p>Chapter " + QByteArray::number(i) + "</p></title><p>Text.</p></section>";
    QByteArray bytes = FictionBook(text + "</section></body>");
    TFictionBook2 book;
    const TBookScheme scheme;
    state.counters["items"] = LoadAndConvert(state, bytes, book, scheme);
}
BENCHMARK(BM_TitledSubsections)->Arg(20000)->Arg(66666)->Unit(benchmark::kMillisecond);

// Argument: how many times a book shows one picture of 2000 x 2000 pixels, as a block
// and inline. One iteration loads the book and converts it into the document.
void BM_RepeatedPicture(benchmark::State& state)
{
    QImage image(2000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    QByteArray png;
    QBuffer pngBuffer(&png);
    pngBuffer.open(QIODevice::WriteOnly);
    image.save(&pngBuffer, "PNG");
    QByteArray text = "<body>";
    for (int i = 0; i < state.range(0); ++i)
        text += i % 2 ? "<section><p>Picture <image l:href=\"#pic\"/> inline.</p></section>"
                      : "<section><image l:href=\"#pic\"/></section>";
    QByteArray bytes =
        FictionBook(text + "</body><binary id=\"pic\" content-type=\"image/png\">" + png.toBase64() + "</binary>");
    TFictionBook2 book;
    TBookScheme scheme;
    scheme.BookColors = 2;
    LoadAndConvert(state, bytes, book, scheme);
    state.counters["decodes"] = double(book.Pictures().Decodes());
}
BENCHMARK(BM_RepeatedPicture)->Arg(4)->Arg(40)->Unit(benchmark::kMillisecond);

// Argument: headings on three levels, numbered as the pipeline numbers them (counters
// pass 255 and start again). One iteration writes a one-page Wolf file with them.
void BM_ContentsRecords(benchmark::State& state)
{
    const int headings = int(state.range(0));
    const TBitmap page(8, 1, pf1bit);
    QByteArray bytes;
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        TWolfWriter writer;
        writer.Reset();
        uint8_t c1 = 0, c2 = 0, c3 = 0;
        for (int i = 0; i < headings; ++i) {
            if (i % 100 == 0) {
                c1 = NextTOCCounter(c1);
                c2 = c3 = 0;
            } else if (i % 10 == 0) {
                c2 = NextTOCCounter(c2);
                c3 = 0;
            } else {
                c3 = NextTOCCounter(c3);
            }
            writer.TOCList().AddItem(c1, c2, c3, "Chapter " + QByteArray::number(i), 0);
        }
        writer.WriteHeader(buffer);
        writer.WriteDescription(buffer);
        writer.BeginPages(buffer);
        writer.WritePage(buffer, page, 1);
        writer.EndPages(buffer);
        writer.WriteTOC(buffer);
        writer.WritePageTable(buffer);
        writer.WriteHeader(buffer);
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_ContentsRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
