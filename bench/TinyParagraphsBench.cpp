// The costliest book per byte of XML: nothing but "<p>a</p>". The markup cap must
// keep its load and conversion far below the memory of a small machine, whatever the
// size. Argument: megabytes of paragraphs (7: just under the cap, the worst book that
// converts; 10: past it, refused while read); the counters give the resident peak
// after loading and after converting.
#include "BenchMemory.h"
#include "engine/facade/QuillConvertor.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_LoadAndConvertTinyParagraphs(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tiny.fb2"));
    {
        QFile file(path);
        const QByteArray paragraphs = QByteArray("<p>a</p>").repeated(qsizetype(state.range(0)) * 1'000'000 / 8);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><FictionBook><body><section>" + paragraphs +
                       "</section></body></FictionBook>") < 0) {
            state.SkipWithError("cannot write the generated book");
            return;
        }
    }
    TQuillConvertor convertor;
    long loadPeak = 0, convertPeak = 0;
    QString refused;
    for (auto _ : state) {
        ResetPeakMemory();
        try {
            convertor.LoadBook(path);
            loadPeak = std::max(loadPeak, StatusKb("VmHWM:"));
            convertor.Convert();
        } catch (const EQuillError& e) {
            refused = e.message();
        }
        convertPeak = std::max(convertPeak, StatusKb("VmHWM:"));
    }
    state.counters["refused"] = refused.isEmpty() ? 0 : 1;
    state.counters["pages"] = double(convertor.PageCount);
    state.counters["load_peak_MB"] = double(loadPeak) / 1024.0;
    state.counters["peak_MB"] = double(convertPeak) / 1024.0;
}
BENCHMARK(BM_LoadAndConvertTinyParagraphs)->Arg(1)->Arg(7)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
