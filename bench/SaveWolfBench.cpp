// War and Peace loaded, converted and saved at 1 and 2 bits per pixel, with one save
// worker and with one per core, side by side. Items are pages, so items_per_second is
// pages per second of the whole run; peak_MB is the process's peak resident memory
// while it ran, save_growth_MB how far saving raised it above the converted book, and
// save_anon_growth_MB the same for anonymous memory alone.
//
// The worker count is forced through QUILL_SAVE_WORKERS; the "workers" counter says
// how many saved. On a shared machine run with --benchmark_repetitions and compare
// the medians.
#include "BenchMemory.h"
#include "engine/facade/QuillConvertor.h"
#include "engine/facade/SaveWorkers.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// The largest anonymous resident memory (heap, stacks: what the process itself holds,
// without the font files it maps, which every worker thread maps again) seen while
// it lives, sampled every millisecond.
class TAnonPeak {
public:
    TAnonPeak()
        : thread_([this] {
              while (!stop_) {
                  peak_ = std::max(peak_.load(), StatusKb("RssAnon:"));
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~TAnonPeak() { Stop(); }
    long Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return peak_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

// Restores the variable the run set.
class TWorkersForced {
public:
    explicit TWorkersForced(int workers)
    {
        if (const char* old = std::getenv(kSaveWorkersVariable))
            old_ = old;
        if (workers > 0)
            setenv(kSaveWorkersVariable, std::to_string(workers).c_str(), 1);
        else
            unsetenv(kSaveWorkersVariable);
    }
    ~TWorkersForced()
    {
        if (old_.empty())
            unsetenv(kSaveWorkersVariable);
        else
            setenv(kSaveWorkersVariable, old_.c_str(), 1);
    }

private:
    std::string old_;
};

// Args: bits per pixel, workers (0: one per available core).
void BM_WarAndPeaceWholeBook(benchmark::State& state)
{
    const QString path = QStringLiteral(QUILL_TESTDATA_DIR "/01_tolstoy_war_and_peace_book1.utf8.fb2");
    if (!QFile::exists(path)) {
        state.SkipWithError("shared test data not available");
        return;
    }
    const TWorkersForced forced(int(state.range(1)));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("book.wol"));
    TQuillConvertor convertor;
    convertor.Scheme.BookColors = int(state.range(0));
    int64_t pages = 0;
    long runPeak = 0, saveGrowth = 0, anonGrowth = 0;
    double convertSeconds = 0, saveSeconds = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        const auto start = std::chrono::steady_clock::now();
        convertor.LoadBook(path);
        convertor.Convert();
        const auto converted = std::chrono::steady_clock::now();
        const long beforeSave = StatusKb("VmRSS:");
        const long anonBefore = StatusKb("RssAnon:");
        TAnonPeak anon;
        convertor.SaveWolf(target);
        const auto saved = std::chrono::steady_clock::now();
        convertSeconds += std::chrono::duration<double>(converted - start).count();
        saveSeconds += std::chrono::duration<double>(saved - converted).count();
        anonGrowth = std::max(anonGrowth, anon.Stop() - anonBefore);
        const long peak = StatusKb("VmHWM:");
        saveGrowth = std::max(saveGrowth, peak - beforeSave);
        runPeak = std::max(runPeak, peak);
        pages += convertor.PageCount;
    }
    state.SetItemsProcessed(pages);
    state.counters["pages"] = double(convertor.PageCount);
    // Loading and converting run on one thread whatever the workers: the two steps apart.
    state.counters["load_convert_s"] = convertSeconds / double(state.iterations());
    state.counters["save_s"] = saveSeconds / double(state.iterations());
    state.counters["workers"] = double(SaveWorkerCount());
    state.counters["peak_MB"] = double(runPeak) / 1024.0;
    state.counters["save_growth_MB"] = double(saveGrowth) / 1024.0;
    state.counters["save_anon_growth_MB"] = double(anonGrowth) / 1024.0;
}
BENCHMARK(BM_WarAndPeaceWholeBook)
    ->ArgNames({"bits", "workers"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace
