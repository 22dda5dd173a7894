// A whole book through the converter: load, convert and save with the default
// scheme, as the programs do. Items are pages; the counters say how much memory
// the run and its saving step took at their peak.
#include "BenchMemory.h"
#include "engine/facade/QuillConvertor.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A book of sections of plain paragraphs; about 1.9 pages a section.
QByteArray GeneratedBook(int sections)
{
    QByteArray body;
    for (int s = 1; s <= sections; ++s) {
        body += "<section><title><p>Chapter " + QByteArray::number(s) + "</p></title>";
        for (int p = 0; p < 12; ++p)
            body += "<p>It was the best of times, it was the worst of times, it was the age of wisdom, it was the "
                    "age of foolishness, it was the epoch of belief, it was the epoch of incredulity, it was the "
                    "season of Light, it was the season of Darkness.</p>";
        body += "</section>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><FictionBook "
           "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description><title-info><author><first-name>"
           "Charles</first-name><last-name>Dickens</last-name></author><book-title>Generated</book-title>"
           "</title-info></description><body>" +
           body + "</body></FictionBook>";
}

// One load, conversion and save per iteration.
void RunBook(benchmark::State& state, const QString& bookPath)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("book.wol"));
    TQuillConvertor convertor;
    int64_t pages = 0;
    long runPeak = 0, savePeak = 0, beforeSave = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        convertor.LoadBook(bookPath);
        convertor.Convert();
        beforeSave = StatusKb("VmRSS:");
        ResetPeakMemory();
        convertor.SaveWolf(target);
        savePeak = std::max(savePeak, StatusKb("VmHWM:") - beforeSave);
        runPeak = std::max(runPeak, StatusKb("VmHWM:"));
        pages += convertor.PageCount;
    }
    state.SetItemsProcessed(pages);
    state.counters["pages"] = double(convertor.PageCount);
    state.counters["peak_MB"] = double(runPeak) / 1024.0;
    state.counters["converted_MB"] = double(beforeSave) / 1024.0;
    state.counters["save_growth_MB"] = double(savePeak) / 1024.0;
}

void BM_ConvertAndSaveWarAndPeace(benchmark::State& state)
{
    const QString path = QStringLiteral(QUILL_TESTDATA_DIR "/01_tolstoy_war_and_peace_book1.utf8.fb2");
    if (!QFile::exists(path)) {
        state.SkipWithError("shared test data not available");
        return;
    }
    RunBook(state, path);
}
BENCHMARK(BM_ConvertAndSaveWarAndPeace)->Unit(benchmark::kMillisecond)->Iterations(3);

// Saving takes the same memory whatever the number of pages: compare the sizes.
void BM_ConvertAndSaveGenerated(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("generated.fb2"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(GeneratedBook(int(state.range(0)))) < 0) {
        state.SkipWithError("cannot write the generated book");
        return;
    }
    file.close();
    RunBook(state, path);
}
BENCHMARK(BM_ConvertAndSaveGenerated)->Arg(160)->Arg(640)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
