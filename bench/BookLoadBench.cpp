// Reading books: a large real novel into the book model, and how fast hostile
// input (an entity-expansion bomb, very deep nesting) is turned away.
#include "engine/book/FictionBook2.h"
#include "platform/XmlDocument.h"

#include <QBuffer>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

QByteArray ReadTestBook(const char* name)
{
    QFile f(QStringLiteral(QUILL_TESTDATA_DIR "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray EntityBomb()
{
    QByteArray bomb = "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY a0 'lollollollollollollollollollol'>";
    for (int i = 1; i <= 12; ++i)
        bomb += "<!ENTITY a" + QByteArray::number(i) + " '" +
                QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "'>";
    return bomb + "]><r>&a12;</r>";
}

// The same entity of 200 kB referenced 200,000 times.
QByteArray QuadraticBlowup()
{
    return "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY a '" + QByteArray(200000, 'x') + "'>]><r>" +
           QByteArray("&a;").repeated(200000) + "</r>";
}

void BM_LoadWarAndPeace(benchmark::State& state)
{
    QByteArray bytes = ReadTestBook("01_tolstoy_war_and_peace_book1.utf8.fb2");
    if (bytes.isEmpty()) {
        state.SkipWithError("shared test data not available");
        return;
    }
    TFictionBook2 book;
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        book.LoadFromStream(buffer);
        benchmark::DoNotOptimize(book.SectionCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_LoadWarAndPeace)->Unit(benchmark::kMillisecond);

// One picture whose base64 text is state.range(0) MB, wrapped at 71 characters as
// many books do: the parse must stay linear in the size of the text node. Both sizes
// lie past the allocator's largest heap block (32 MB), so both pay for fresh pages.
void BM_LoadLargePicture(benchmark::State& state)
{
    const QByteArray line = QByteArray("QUJD").repeated(18).left(71) + "\n";
    QByteArray bytes = "<?xml version='1.0' encoding='utf-8'?>\n<FictionBook><body><section><p>x</p></section>"
                       "</body><binary id='a' content-type='image/png'>"
        + line.repeated(state.range(0) * 1'000'000 / line.size()) + "</binary></FictionBook>";
    TFictionBook2 book;
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        book.LoadFromStream(buffer);
        benchmark::DoNotOptimize(book.RootElement());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_LoadLargePicture)->Arg(40)->Arg(90)->Unit(benchmark::kMillisecond);

void RejectAll(benchmark::State& state, QByteArray bytes)
{
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        try {
            XmlDocument::Parse(buffer, QStringLiteral("FB2"));
            state.SkipWithError("hostile input was accepted");
            return;
        } catch (const EXmlError&) {
        }
    }
}

void BM_RejectEntityBomb(benchmark::State& state) { RejectAll(state, EntityBomb()); }
BENCHMARK(BM_RejectEntityBomb)->Unit(benchmark::kMillisecond);

void BM_RejectQuadraticBlowup(benchmark::State& state) { RejectAll(state, QuadraticBlowup()); }
BENCHMARK(BM_RejectQuadraticBlowup)->Unit(benchmark::kMillisecond);

void BM_RejectDeepNesting(benchmark::State& state)
{
    RejectAll(state, QByteArray("<a>").repeated(1000000) + QByteArray("</a>").repeated(1000000));
}
BENCHMARK(BM_RejectDeepNesting)->Unit(benchmark::kMillisecond);

} // namespace
