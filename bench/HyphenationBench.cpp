// Words per second of Hyphenate over real books, one call per line as the
// conversion makes one call per text node.
#include "engine/convert/Hyphenation.h"

#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

QStringList BookLines(const char* name)
{
    QFile file(QStringLiteral(QUILL_TESTDATA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// Words as Hyphenate sees them: runs that start with a letter.
int64_t CountWords(const QStringList& lines)
{
    int64_t words = 0;
    for (const QString& line : lines) {
        bool inWord = false;
        for (QChar c : line) {
            const bool letter = c.isLetter() || (inWord && c == QLatin1Char('-'));
            if (letter && !inWord)
                ++words;
            inWord = letter;
        }
    }
    return words;
}

void HyphenateBook(benchmark::State& state, const char* name)
{
    const QStringList lines = BookLines(name);
    if (lines.isEmpty()) {
        state.SkipWithError("shared test data not available");
        return;
    }
    const int64_t words = CountWords(lines);
    for (auto _ : state) {
        for (const QString& line : lines)
            benchmark::DoNotOptimize(Hyphenate(line));
    }
    state.SetItemsProcessed(state.iterations() * words);
}

}  // namespace

BENCHMARK_CAPTURE(HyphenateBook, russian, "01_tolstoy_war_and_peace_book1.utf8.fb2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HyphenateBook, english, "03_twain_tom_sawyer.en.utf8.fb2")
    ->Unit(benchmark::kMillisecond);
