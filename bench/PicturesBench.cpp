// Picture scaling and reduction at the sizes a book's pictures and cover take.
// Goals: at least 40 million input pixels per second for Lanczos3 1200 x 1600 ->
// 600 x 800, and 40 million pixels per second for Stucki reduction of 600 x 800.

#include "engine/book/FictionBook2.h"
#include "engine/pictures/ReduceColors.h"
#include "engine/pictures/Resample.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Smooth shapes with noise, like a scanned picture: neither flat nor pure noise.
TBitmap Photo(int width, int height)
{
    TBitmap b(width, height, pf24bit);
    std::mt19937 random(42);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int noise = int(random() % 24);
            row[3 * x] = uint8_t((x * 255 / width + noise) & 0xFF);
            row[3 * x + 1] = uint8_t(((x + y) * 255 / (width + height) + noise) & 0xFF);
            row[3 * x + 2] = uint8_t((y * 255 / height + noise) & 0xFF);
        }
    }
    return b;
}

void Lanczos3(benchmark::State& state, int srcW, int srcH, int dstW, int dstH)
{
    TBitmap src = Photo(srcW, srcH);
    const TResampleFilter& f = ResampleFilters[kLanczos3Filter];
    for (auto _ : state) {
        TBitmap dst(dstW, dstH, pf24bit);
        ResampleBitmap(src, dst, f.Kernel, f.Support);
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(srcW) * srcH);
}

void BM_Lanczos3Halve(benchmark::State& state)
{
    Lanczos3(state, 1200, 1600, 600, 800);
}
BENCHMARK(BM_Lanczos3Halve)->Unit(benchmark::kMillisecond);

void BM_Lanczos3Double(benchmark::State& state)
{
    Lanczos3(state, 300, 400, 600, 800);
}
BENCHMARK(BM_Lanczos3Double)->Unit(benchmark::kMillisecond);

// The cover of a real book, fitted into 600 x 800 in colour; empty without the books.
TBitmap RealCover()
{
    QFile file(QStringLiteral(QUILL_TESTDATA_DIR "/05_tolstoy_anna_karenina_excerpt_cover.cp1251.fb2"));
    TFictionBook2 book;
    TBitmap cover;
    if (file.open(QIODevice::ReadOnly)) {
        book.LoadFromStream(file);
        book.GetCoverImage(cover, 600, 800, true, 0);
    }
    return cover;
}

void Stucki(benchmark::State& state, TBitmap src, TReductionMode mode)
{
    if (src.Empty()) {
        state.SkipWithError("the shared books are not available");
        return;
    }
    for (auto _ : state) {
        TBitmap out = ReduceColors(src, mode, TDitherKind::dkStucki);
        benchmark::DoNotOptimize(out.ScanLine(0));
    }
    state.SetItemsProcessed(state.iterations() * src.Width() * src.Height());
}

// Colour noise on smooth shapes: nearly every pixel asks a new cell of the lookup.
void BM_StuckiGray4(benchmark::State& state)
{
    Stucki(state, Photo(600, 800), TReductionMode::rdGray4);
}
BENCHMARK(BM_StuckiGray4)->Unit(benchmark::kMillisecond);

void BM_StuckiMonochrome(benchmark::State& state)
{
    Stucki(state, Photo(600, 800), TReductionMode::rdMonochrome);
}
BENCHMARK(BM_StuckiMonochrome)->Unit(benchmark::kMillisecond);

void BM_StuckiGray4RealCover(benchmark::State& state)
{
    Stucki(state, RealCover(), TReductionMode::rdGray4);
}
BENCHMARK(BM_StuckiGray4RealCover)->Unit(benchmark::kMillisecond);

} // namespace
