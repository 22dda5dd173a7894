#include "engine/pictures/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// Every named quantity (scale, centre, kernel argument, weight, running sum) is a
// float; the expression that produces it is evaluated in double and rounded once,
// the way the original extended-precision code behaved.

float BoxKernel(float x)
{
    return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f;
}

float TriangleKernel(float x)
{
    const double a = std::fabs(x);
    return a < 1.0 ? float(1.0 - a) : 0.0f;
}

float HermiteKernel(float x)
{
    const double a = std::fabs(x);
    return a < 1.0 ? float((2.0 * a - 3.0) * (a * a) + 1.0) : 0.0f;
}

float BellKernel(float x)
{
    const double a = std::fabs(x);
    if (a < 0.5)
        return float(0.75 - a * a);
    if (a < 1.5) {
        const double t = a - 1.5;
        return float(0.5 * (t * t));
    }
    return 0.0f;
}

float BSplineKernel(float x)
{
    const double a = std::fabs(x);
    if (a < 1.0)
        return float(0.5 * (a * a) * a - a * a + 2.0 / 3.0);
    if (a < 2.0) {
        const double t = 2.0 - a;
        return float(t * t * t / 6.0);
    }
    return 0.0f;
}

float NormalizedSinc(float v)
{
    if (v == 0.0f)
        return 1.0f;
    const float p = float(std::numbers::pi * double(v));
    return float(std::sin(double(p)) / double(p));
}

float Lanczos3Kernel(float x)
{
    const float a = std::fabs(x);
    if (a >= 3.0f)
        return 0.0f;
    const float third = float(double(a) / 3.0);
    return float(double(NormalizedSinc(a)) * double(NormalizedSinc(third)));
}

float MitchellKernel(float x)
{
    const double a = std::fabs(x);
    const double a2 = a * a, a3 = a2 * a;
    if (a < 1.0)
        return float((7.0 * a3 - 12.0 * a2 + 16.0 / 3.0) / 6.0);
    if (a < 2.0)
        return float((-(7.0 / 3.0) * a3 + 12.0 * a2 - 20.0 * a + 32.0 / 3.0) / 6.0);
    return 0.0f;
}

const std::array<TResampleFilter, 7> ResampleFilters = {{
    {"Box", BoxKernel, 0.5f},
    {"Triangle", TriangleKernel, 1.0f},
    {"Hermite", HermiteKernel, 1.0f},
    {"Bell", BellKernel, 1.5f},
    {"B-Spline", BSplineKernel, 2.0f},
    {"Lanczos3", Lanczos3Kernel, 3.0f},
    {"Mitchell", MitchellKernel, 2.0f},
}};

namespace {

// A window this long for every output position would not fit in memory.
constexpr double kMaxContributors = double(1u << 27);

// The contributors of every output position, flattened: those of output i are
// [first[i], first[i + 1]).
struct Contributors {
    std::vector<size_t> first;
    std::vector<int> position;
    std::vector<float> weight;
};

int MirrorIntoSource(int64_t j, int srcSize)
{
    int64_t p = j;
    if (p < 0)
        p = -p;
    else if (p >= srcSize)
        p = 2 * int64_t(srcSize) - 1 - p;
    return int(std::clamp<int64_t>(p, 0, srcSize - 1));
}

Contributors BuildContributors(int srcSize, int dstSize, TFilterKernel kernel, float support)
{
    const float scale = srcSize == 1 ? float(double(dstSize) / double(srcSize))
                                     : float(double(dstSize - 1) / double(srcSize - 1));
    const bool reduce = scale < 1.0f;
    const float w = reduce ? float(double(support) / double(scale)) : support;
    const float fscale = reduce ? float(1.0 / double(scale)) : 1.0f;
    if ((2.0 * std::ceil(double(w)) + 2.0) * double(dstSize) > kMaxContributors)
        throw EResampleError(QStringLiteral("Picture too large to scale"));

    Contributors c;
    c.first.reserve(size_t(dstSize) + 1);
    c.first.push_back(0);
    for (int i = 0; i < dstSize; ++i) {
        const float centre = float(double(i) / double(scale));
        const auto lo = int64_t(std::floor(double(centre) - double(w)));
        const auto hi = int64_t(std::ceil(double(centre) + double(w)));
        for (int64_t j = lo; j <= hi; ++j) {
            float weight;
            if (reduce) {
                const float arg = float((double(centre) - double(j)) / double(fscale));
                weight = float(double(kernel(arg)) / double(fscale));
            } else {
                weight = kernel(float(double(centre) - double(j)));
            }
            if (weight == 0.0f)
                continue;
            c.position.push_back(MirrorIntoSource(j, srcSize));
            c.weight.push_back(weight);
        }
        c.first.push_back(c.position.size());
    }
    return c;
}

inline float Accumulate(float sum, uint8_t value, float weight)
{
    return float(double(sum) + double(value) * double(weight));
}

inline uint8_t ToByte(float sum)
{
    if (sum > 255.0f)
        return 255;
    if (sum < 0.0f)
        return 0;
    return uint8_t(std::lrintf(sum)); // ties to even under the default rounding mode
}

// sum / count rounded to the nearest integer, ties to even.
inline uint8_t MeanByte(uint64_t sum, uint64_t count)
{
    uint64_t q = sum / count;
    const uint64_t r2 = 2 * (sum % count);
    if (r2 > count || (r2 == count && (q & 1)))
        ++q;
    return uint8_t(q);
}

// Rows are filtered a few at a time: their sums are independent, which keeps the
// processor busy while each sum waits for its rounding.
template <int Rows>
void FilterRowBlock(const TBitmap& src, TBitmap& work, int y0, const Contributors& c)
{
    const uint8_t* in[Rows];
    uint8_t* out[Rows];
    for (int r = 0; r < Rows; ++r) {
        in[r] = src.ScanLine(y0 + r);
        out[r] = work.ScanLine(y0 + r);
    }
    const int dstWidth = work.Width();
    for (int i = 0; i < dstWidth; ++i) {
        float sum[Rows][3] = {};
        for (size_t k = c.first[size_t(i)]; k < c.first[size_t(i) + 1]; ++k) {
            const size_t offset = size_t(c.position[k]) * 3;
            const float weight = c.weight[k];
            for (int r = 0; r < Rows; ++r)
                for (int ch = 0; ch < 3; ++ch)
                    sum[r][ch] = Accumulate(sum[r][ch], in[r][offset + ch], weight);
        }
        for (int r = 0; r < Rows; ++r)
            for (int ch = 0; ch < 3; ++ch)
                out[r][3 * size_t(i) + ch] = ToByte(sum[r][ch]);
    }
}

void HorizontalPass(const TBitmap& src, TBitmap& work, TFilterKernel kernel, float support)
{
    const int srcWidth = src.Width(), height = src.Height();
    if (work.Width() == 1 && srcWidth > 1) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = src.ScanLine(y);
            uint64_t sum[3] = {};
            for (int x = 0; x < srcWidth; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    sum[ch] += in[3 * size_t(x) + ch];
            for (int ch = 0; ch < 3; ++ch)
                work.ScanLine(y)[ch] = MeanByte(sum[ch], uint64_t(srcWidth));
        }
        return;
    }
    const Contributors c = BuildContributors(srcWidth, work.Width(), kernel, support);
    int y = 0;
    for (; y + 4 <= height; y += 4)
        FilterRowBlock<4>(src, work, y, c);
    for (; y < height; ++y)
        FilterRowBlock<1>(src, work, y, c);
}

void VerticalPass(const TBitmap& work, TBitmap& dst, TFilterKernel kernel, float support)
{
    const int srcHeight = work.Height(), dstHeight = dst.Height();
    const size_t channels = size_t(dst.Width()) * 3;
    if (dstHeight == 1 && srcHeight > 1) {
        std::vector<uint64_t> sum(channels, 0);
        for (int y = 0; y < srcHeight; ++y) {
            const uint8_t* in = work.ScanLine(y);
            for (size_t n = 0; n < channels; ++n)
                sum[n] += in[n];
        }
        uint8_t* out = dst.ScanLine(0);
        for (size_t n = 0; n < channels; ++n)
            out[n] = MeanByte(sum[n], uint64_t(srcHeight));
        return;
    }
    const Contributors c = BuildContributors(srcHeight, dstHeight, kernel, support);
    // One output row at a time, contributor by contributor: each sum still sees its
    // contributors in list order, and the rows are read front to back.
    std::vector<float> sum(channels);
    for (int i = 0; i < dstHeight; ++i) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (size_t k = c.first[size_t(i)]; k < c.first[size_t(i) + 1]; ++k) {
            const uint8_t* in = work.ScanLine(c.position[k]);
            const float weight = c.weight[k];
            for (size_t n = 0; n < channels; ++n)
                sum[n] = Accumulate(sum[n], in[n], weight);
        }
        uint8_t* out = dst.ScanLine(i);
        for (size_t n = 0; n < channels; ++n)
            out[n] = ToByte(sum[n]);
    }
}

} // namespace

void ResampleBitmap(TBitmap& Src, TBitmap& Dst, TFilterKernel Kernel, float Support)
{
    const int dstWidth = Dst.Width(), dstHeight = Dst.Height();
    if (Src.Width() < 1 || Src.Height() < 1)
        throw EResampleError(QStringLiteral("Source bitmap too small"));
    if (dstWidth < 1 || dstHeight < 1)
        throw EResampleError(QStringLiteral("Destination bitmap too small"));

    Src.SetPixelFormat(pf24bit);
    TBitmap work(dstWidth, Src.Height(), pf24bit);
    HorizontalPass(Src, work, Kernel, Support);
    TBitmap result(dstWidth, dstHeight, pf24bit);
    VerticalPass(work, result, Kernel, Support);
    Dst = std::move(result);
}
