// One conversion of a real book into the rich-text document: the element walk,
// the style look-ups and, where the scheme asks, hyphenation.
#include "engine/convert/FB2RVConvertor.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

// Loads the named book once and sets hyphenation on every style of a default scheme. It then times
// repeated conversions into one document. The name is a file under the test data directory.
void ConvertBook(benchmark::State& state, const char* name, bool hyphenate)
{
    QFile file(QStringLiteral(QUILL_TESTDATA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("shared test data not available");
        return;
    }
    TFictionBook2 book;
    book.LoadFromStream(file);
    TBookScheme scheme;
    // Every style gets the same flag, so the two captures below differ only in hyphenation.
    for (TStyleParamsItem& style : scheme.Styles)
        style.Hyphenation = hyphenate;
    TRVStyle sheet;
    TReportRichView document;
    document.SetStyle(&sheet);
    TFB2RVConvertor convertor;
    for (auto _ : state) {
        convertor.Convert(book, document, scheme);
        benchmark::DoNotOptimize(document.ItemCount());
    }
    state.counters["items"] = document.ItemCount();
    // Items are the final document's item count times the iterations: 3 iterations at 10,000 items
    // report 30,000.
    state.SetItemsProcessed(state.iterations() * document.ItemCount());
}

BENCHMARK_CAPTURE(ConvertBook, WarAndPeace, "01_tolstoy_war_and_peace_book1.utf8.fb2", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertBook, WarAndPeaceHyphenated, "01_tolstoy_war_and_peace_book1.utf8.fb2", true)
    ->Unit(benchmark::kMillisecond);

} // namespace
