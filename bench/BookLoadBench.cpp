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
