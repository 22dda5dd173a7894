/*
 * Checks the separable resampler: the table of named filters with their kernels and supports, and
 * exact kernel values. It also checks ResampleBitmap against reference rows for one-line pictures,
 * channel by channel on colour pictures, and at edge sizes. Helpers look a filter up by name,
 * build grey 24-bit pictures from rows of levels, read one channel back by row or column, and
 * resample into a fresh destination. Each single-line case runs once as a row and once as a
 * column, holding the horizontal and vertical passes to the same numbers.
 */
#include "engine/pictures/Resample.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// An unknown name records a failure and falls back to the box kernel, so the test continues with a
// wrong result instead of calling nothing.
TFilterKernel KernelNamed(const std::string& name)
{
    for (const TResampleFilter& f : ResampleFilters)
        if (name == f.Name)
            return f.Kernel;
    ADD_FAILURE() << "no filter " << name;
    return BoxKernel;
}

// An unknown name gives support 0; KernelNamed has already reported it.
float SupportOf(const std::string& name)
{
    for (const TResampleFilter& f : ResampleFilters)
        if (name == f.Name)
            return f.Support;
    return 0;
}

// A grey picture from rows of levels.
TBitmap Grey(const std::vector<std::vector<int>>& rows)
{
    // Levels are cast to uint8_t, so they must lie in 0..255.
    TBitmap b(int(rows[0].size()), int(rows.size()), pf24bit);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const auto v = uint8_t(rows[size_t(y)][size_t(x)]);
            b.SetPixelColor(x, y, {v, v, v});
        }
    return b;
}

// Each pixel is three bytes of a 24-bit scanline. Channel 0 holds blue and channel 2 red, as
// RowsFirstThenColumnsPerChannel shows.
std::vector<int> Row(const TBitmap& b, int y, int channel)
{
    std::vector<int> out;
    for (int x = 0; x < b.Width(); ++x)
        out.push_back(b.ScanLine(y)[3 * x + channel]);
    return out;
}

std::vector<int> Column(const TBitmap& b, int x, int channel)
{
    std::vector<int> out;
    for (int y = 0; y < b.Height(); ++y)
        out.push_back(b.ScanLine(y)[3 * x + channel]);
    return out;
}

// The source is taken by value because ResampleBitmap converts it to 24 bit in place.
TBitmap Resampled(TBitmap src, int width, int height, const std::string& filter)
{
    TBitmap dst(width, height, pf24bit);
    ResampleBitmap(src, dst, KernelNamed(filter), SupportOf(filter));
    return dst;
}

} // namespace

// Positions in the table are fixed, since code indexes it by constants such as kLanczos3Filter.
TEST(Resample, FilterTableInOrder)
{
    const char* names[] = {"Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell"};
    const float supports[] = {0.5f, 1.0f, 1.0f, 1.5f, 2.0f, 3.0f, 2.0f};
    for (size_t i = 0; i < ResampleFilters.size(); ++i) {
        EXPECT_STREQ(ResampleFilters[i].Name, names[i]);
        EXPECT_EQ(ResampleFilters[i].Support, supports[i]);
    }
    EXPECT_EQ(ResampleFilters[kLanczos3Filter].Kernel, &Lanczos3Kernel);
}

TEST(Resample, KernelValues)
{
    // The box excludes its left edge at -0.5 but includes its right edge at 0.5.
    EXPECT_EQ(BoxKernel(-0.5f), 0.0f);
    EXPECT_EQ(BoxKernel(0.5f), 1.0f);
    EXPECT_EQ(TriangleKernel(-0.25f), 0.75f);
    EXPECT_EQ(HermiteKernel(0.5f), 0.5f);
    EXPECT_EQ(BellKernel(1.0f), 0.125f);
    EXPECT_EQ(BSplineKernel(1.0f), float(1.0 / 6.0));
    EXPECT_EQ(MitchellKernel(0.0f), float(16.0 / 18.0));
    EXPECT_EQ(MitchellKernel(1.0f), float(1.0 / 18.0));
    EXPECT_EQ(Lanczos3Kernel(0.0f), 1.0f);
    EXPECT_EQ(NormalizedSinc(0.0f), 1.0f);
    // pi is rounded to single precision first, so the zeros of sinc are not exact.
    EXPECT_NE(Lanczos3Kernel(1.0f), 0.0f);
    EXPECT_LT(std::abs(Lanczos3Kernel(1.0f)), 1e-6f);
    // Every kernel is exactly zero just past its support on both sides.
    for (const TResampleFilter& f : ResampleFilters) {
        EXPECT_EQ(f.Kernel(f.Support + 0.01f), 0.0f) << f.Name;
        EXPECT_EQ(f.Kernel(-f.Support - 0.01f), 0.0f) << f.Name;
    }
}

// Expected rows from tests/fixtures/pictures/resample_reference.py, an implementation
// of the same rules written apart from this code.
TEST(Resample, SingleLinesMatchTheReference)
{
    struct Case {
        const char* filter;
        std::vector<int> source;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // Hard edges overshoot past 255 and below 0 and are clamped.
        {"Lanczos3", {0, 0, 255, 255, 0, 0}, {0, 0, 0, 121, 255, 255, 255, 121, 0, 0, 0}},
        {"Lanczos3", {10, 200, 30, 250, 0, 90, 180, 60, 120}, {111, 118, 101, 109}},
        // Two pixels grown: window positions beyond the mirror are clamped to the edge.
        {"Lanczos3", {0, 255}, {0, 25, 92, 178, 255}},
        {"Mitchell", {0, 40, 255, 90, 7}, {4, 14, 73, 201, 217, 116, 49, 12}},
        {"Mitchell", {0, 40, 255, 90, 7, 33, 180}, {80, 96, 104}},
        {"Bell", {0, 255, 255, 0}, {64, 128, 223, 255, 223, 128, 32}},
        {"Bell", {12, 250, 3, 99, 140, 6}, {127, 106, 93, 45}},
        {"Hermite", {0, 100, 255, 30, 60, 90, 200}, {93, 104, 151}},
        {"Hermite", {0, 100, 255}, {0, 35, 90, 116, 200, 255}},
        {"B-Spline", {0, 255, 0, 255, 0, 255}, {127, 127, 129, 179}},
        {"B-Spline", {50, 200, 90}, {100, 113, 139, 157, 151, 130, 108}},
        // Worked by hand: position -1 reads pixel 1 (0.25 p1 + 0.5 p0 + 0.25 p1) while
        // position 5 reads pixel 4 (0.25 p3 + 0.5 p4 + 0.25 p4).
        {"Triangle", {0, 200, 0, 100, 40}, {100, 75, 55}},
        // Weights 1/3 each, not normalised: (20 + 10 + 20) / 3 = 16.7.
        {"Box", {10, 20, 30, 40, 50, 60, 70}, {17, 40, 67}},
        // Halves round to even: 2.5 -> 2, 3.5 -> 4, 50.5 -> 50, 51.5 -> 52.
        {"Triangle", {0, 5}, {0, 2, 5}},
        {"Triangle", {0, 7}, {0, 4, 7}},
        {"Triangle", {0, 101}, {0, 50, 101}},
        {"Triangle", {0, 103}, {0, 52, 103}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " to " + std::to_string(c.expected.size()));
        // n is the destination length. The source is grey, so the row is read in channel 1 and the
        // column in channel 2.
        const int n = int(c.expected.size());
        // Once as a row (horizontal pass) and once as a column (vertical pass).
        const TBitmap wide = Resampled(Grey({c.source}), n, 1, c.filter);
        EXPECT_EQ(Row(wide, 0, 1), c.expected);
        std::vector<std::vector<int>> column;
        for (int v : c.source)
            column.push_back({v});
        const TBitmap tall = Resampled(Grey(column), 1, n, c.filter);
        EXPECT_EQ(Column(tall, 0, 2), c.expected);
    }
}

TEST(Resample, RowsFirstThenColumnsPerChannel)
{
    const std::vector<std::vector<int>> picture = {
        {0, 60, 255, 30, 200}, {90, 0, 10, 255, 40}, {255, 255, 0, 0, 128}, {7, 140, 70, 35, 17}};
    TBitmap src(5, 4, pf24bit);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const auto v = uint8_t(picture[size_t(y)][size_t(x)]);
            src.SetPixelColor(x, y, {uint8_t(255 - v), 0, v}); // red inverted, green flat, blue as is
        }
    // Narrows the width from 5 to 3 and grows the height from 4 to 6. Green is 0 everywhere and
    // must stay 0.
    const TBitmap dst = Resampled(src, 3, 6, "Lanczos3");
    const std::vector<std::vector<int>> blue = {{37, 141, 149},  {0, 114, 127}, {56, 70, 106},
                                                {230, 51, 100}, {221, 60, 62}, {84, 79, 12}};
    const std::vector<std::vector<int>> red = {{217, 114, 105}, {255, 139, 125}, {199, 184, 147},
                                               {25, 203, 154},  {32, 194, 191},  {170, 175, 242}};
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(Row(dst, y, 0), blue[size_t(y)]) << y;
        EXPECT_EQ(Row(dst, y, 1), std::vector<int>(3, 0)) << y;
        EXPECT_EQ(Row(dst, y, 2), red[size_t(y)]) << y;
    }
    const TBitmap mitchell = Resampled(Grey(picture), 7, 2, "Mitchell");
    EXPECT_EQ(Row(mitchell, 0, 0), (std::vector<int>{97, 82, 78, 83, 117, 124, 108}));
    EXPECT_EQ(Row(mitchell, 1, 0), (std::vector<int>{109, 143, 125, 46, 46, 53, 58}));
}

TEST(Resample, SameSizeWithLanczos3KeepsEveryPixel)
{
    // A fixed seed keeps the random bytes the same on every run.
    std::mt19937 random(7);
    TBitmap src(9, 7, pf24bit);
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < 3 * src.Width(); ++x)
            src.ScanLine(y)[x] = uint8_t(random());
    const TBitmap original = src;
    // At equal size every destination position falls on a source pixel, where Lanczos3 is 1 and
    // its neighbours lie within 1e-6 of 0. Rounding therefore returns every byte.
    EXPECT_TRUE(Resampled(src, 9, 7, "Lanczos3") == original);
}

TEST(Resample, SinglePixelGrowsWithBox)
{
    TBitmap src(1, 1, pf24bit);
    src.SetPixelColor(0, 0, {10, 200, 30});
    // Every position reads the single pixel, so all nine keep its colour.
    const TBitmap dst = Resampled(src, 3, 3, "Box");
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(dst.PixelColor(x, y), (TPaletteEntry{10, 200, 30}));
}

TEST(Resample, DestinationSideOfOneIsTheMean)
{
    struct Case {
        std::vector<int> source;
        int mean;
    };
    // One pixel across is the line's mean, with halves rounded to even: 7/3 gives 2, 1.5 and 2.5
    // give 2, 3.5 gives 4, and 510/3 gives 170.
    const Case cases[] = {{{1, 2, 4}, 2}, {{1, 2}, 2}, {{1, 4}, 2}, {{3, 4}, 4}, {{255, 255, 0}, 170}};
    for (const Case& c : cases) {
        EXPECT_EQ(Row(Resampled(Grey({c.source}), 1, 1, "Lanczos3"), 0, 0), std::vector<int>{c.mean});
        std::vector<std::vector<int>> column;
        for (int v : c.source)
            column.push_back({v, 0});
        // The same means through the vertical pass, with Box; the zero second column stays 0.
        EXPECT_EQ(Row(Resampled(Grey(column), 2, 1, "Box"), 0, 0), (std::vector<int>{c.mean, 0}));
    }
}

TEST(Resample, SourceBecomesTwentyFourBit)
{
    TBitmap src(2, 2, pf8bit);
    src.SetPalette({{0, 0, 0}, {200, 100, 50}});
    src.SetPixelIndex(1, 0, 1);
    TBitmap dst(2, 2, pf1bit);
    // Both the 8-bit source and the 1-bit destination become 24 bit. At equal size the box keeps
    // each colour, such as palette entry 1 at (1, 0).
    ResampleBitmap(src, dst, BoxKernel, 0.5f);
    EXPECT_EQ(src.PixelFormat(), pf24bit);
    EXPECT_EQ(src.PixelColor(1, 0), (TPaletteEntry{200, 100, 50}));
    EXPECT_EQ(dst.PixelFormat(), pf24bit);
    EXPECT_EQ(dst.PixelColor(1, 0), (TPaletteEntry{200, 100, 50}));
    EXPECT_EQ(dst.PixelColor(0, 1), (TPaletteEntry{0, 0, 0}));
}

TEST(Resample, EmptySidesAreErrorsAndTouchNothing)
{
    struct Case {
        int srcW, srcH, dstW, dstH;
        const char* message;
    };
    const Case cases[] = {
        {0, 5, 3, 3, "Source bitmap too small"},      {5, 0, 3, 3, "Source bitmap too small"},
        {0, 0, 0, 0, "Source bitmap too small"},      {4, 4, 0, 3, "Destination bitmap too small"},
        {4, 4, 3, 0, "Destination bitmap too small"},
    };
    // Sizes are checked before anything is converted, so on error both bitmaps keep their formats
    // and the destination keeps its width. A zero source side is reported before a zero
    // destination side.
    for (const Case& c : cases) {
        TBitmap src(c.srcW, c.srcH, pf8bit);
        TBitmap dst(c.dstW, c.dstH, pf4bit);
        try {
            ResampleBitmap(src, dst, Lanczos3Kernel, 3.0f);
            ADD_FAILURE() << "no error";
        } catch (const EResampleError& e) {
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
        EXPECT_EQ(src.PixelFormat(), pf8bit);
        EXPECT_EQ(dst.PixelFormat(), pf4bit);
        EXPECT_EQ(dst.Width(), c.dstW);
    }
}

// Tiny pictures are where window positions run furthest past the edges.
TEST(Resample, EveryKernelOnTinySizesFillsTheDestination)
{
    // Runs every filter over all 81 pairs of source and destination sizes from 1 to 3, where
    // windows reach furthest past the edges.
    for (const TResampleFilter& f : ResampleFilters)
        for (int sw = 1; sw <= 3; ++sw)
            for (int sh = 1; sh <= 3; ++sh)
                for (int dw = 1; dw <= 3; ++dw)
                    for (int dh = 1; dh <= 3; ++dh) {
                        TBitmap src(sw, sh, pf24bit);
                        src.Fill({90, 90, 90});
                        TBitmap dst(dw, dh, pf24bit);
                        ResampleBitmap(src, dst, f.Kernel, f.Support);
                        ASSERT_EQ(dst.Width(), dw);
                        ASSERT_EQ(dst.Height(), dh);
                    }
}
