/*
 * Scales a bitmap in two separable passes. HorizontalPass filters every row into the destination
 * width, giving an intermediate bitmap of destination width and source height. VerticalPass then
 * filters its columns into the destination height. Each pass builds one Contributors list that
 * maps every output position to mirrored source positions and weights, and reuses it for all rows
 * or columns. FilterLanes sums many channels at once, and ToByte clamps and rounds each sum.
 * Shrinking a longer side to one pixel skips the kernel and takes the rounded mean.
 */
#include "engine/pictures/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Every named quantity (scale, centre, kernel argument, weight, running sum) is a
// float; the expression that produces it is evaluated in double and rounded once,
// the way the original extended-precision code behaved.

float BoxKernel(float x)
{
    // Half-open, so a point exactly halfway between two samples is counted once.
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
    // 2a^3 - 3a^2 + 1: 1 at the centre, 0.5 at a = 0.5, 0 at a = 1.
    return a < 1.0 ? float((2.0 * a - 3.0) * (a * a) + 1.0) : 0.0f;
}

float BellKernel(float x)
{
    const double a = std::fabs(x);
    // Both pieces give 0.5 at a = 0.5, so the kernel is continuous there.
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
    // 2/3 at the centre; both pieces give 1/6 at a = 1.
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
    // The sinc of a/3 tapers sinc(a) to zero at 3. The lobes go negative, about -0.135 at a = 1.5,
    // so filtered sums can leave 0..255.
    const float third = float(double(a) / 3.0);
    return float(double(NormalizedSinc(a)) * double(NormalizedSinc(third)));
}

float MitchellKernel(float x)
{
    const double a = std::fabs(x);
    const double a2 = a * a, a3 = a2 * a;
    // 8/9 at the centre; both pieces give 1/18 at a = 1, and the second reaches 0 at a = 2.
    if (a < 1.0)
        return float((7.0 * a3 - 12.0 * a2 + 16.0 / 3.0) / 6.0);
    if (a < 2.0)
        return float((-(7.0 / 3.0) * a3 + 12.0 * a2 - 20.0 * a + 32.0 / 3.0) / 6.0);
    return 0.0f;
}

// Each support is where its kernel reaches zero; this order fixes kLanczos3Filter at 5.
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
    // Reflects across the edges: -1 becomes 1, and with srcSize 10, position 10 becomes 9 and 11
    // becomes 8. A window reaching past a whole width, as -5 with srcSize 2, is clamped to 1.
    int64_t p = j;
    if (p < 0)
        p = -p;
    else if (p >= srcSize)
        p = 2 * int64_t(srcSize) - 1 - p;
    return int(std::clamp<int64_t>(p, 0, srcSize - 1));
}

Contributors BuildContributors(int srcSize, int dstSize, TFilterKernel kernel, float support)
{
    // Output i sits at source i / scale, so both end pixels coincide: 5 to 9 pixels gives scale 2
    // and puts output 8 at source 4. A single source pixel has no span, so dstSize is used.
    const float scale = srcSize == 1 ? float(double(dstSize) / double(srcSize))
                                     : float(double(dstSize - 1) / double(srcSize - 1));
    const bool reduce = scale < 1.0f;
    // When shrinking, the kernel is stretched by 1/scale and its weights divided by 1/scale: 9 to
    // 5 pixels gives scale 0.5, a Lanczos3 window of 6 and weight kernel(d / 2) / 2.
    const float w = reduce ? float(double(support) / double(scale)) : support;
    const float fscale = reduce ? float(1.0 / double(scale)) : 1.0f;
    // Throws before any list is filled when the per-output window times dstSize exceeds
    // kMaxContributors.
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
            // Near an edge, mirrored positions can repeat a source pixel within one list.
            c.position.push_back(MirrorIntoSource(j, srcSize));
            c.weight.push_back(weight);
        }
        c.first.push_back(c.position.size());
    }
    return c;
}

inline float Accumulate(float sum, uint8_t value, float weight)
{
    // The product of a byte and a float is exact in double; only the sum is rounded, once, to
    // float.
    return float(double(sum) + double(value) * double(weight));
}

// sums[n] = Accumulate(sums[n], in[n], weight) for every n < count. The vector
// form keeps the same operations: an exact product in double, one double sum, one
// rounding to float; no fused multiply-add.
void AccumulateLanes(float* sums, const uint8_t* in, size_t count, float weight)
{
    size_t n = 0;
#ifdef __SSE2__
    const __m128d w = _mm_set1_pd(double(weight));
    const __m128i zero = _mm_setzero_si128();
    for (; n + 4 <= count; n += 4) {
        int32_t four;
        std::memcpy(&four, in + n, 4);
        // Zero-extends the four bytes to 32-bit integers; the low two and, after the shuffle, the
        // high two become doubles.
        const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
        const __m128d vLow = _mm_cvtepi32_pd(v);
        const __m128d vHigh = _mm_cvtepi32_pd(_mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
        const __m128 s = _mm_loadu_ps(sums + n);
        const __m128d sLow = _mm_add_pd(_mm_cvtps_pd(s), _mm_mul_pd(vLow, w));
        const __m128d sHigh = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(s, s)), _mm_mul_pd(vHigh, w));
        _mm_storeu_ps(sums + n, _mm_movelh_ps(_mm_cvtpd_ps(sLow), _mm_cvtpd_ps(sHigh)));
    }
#endif
    // Leftover lanes, or all of them without SSE2, take the scalar path with identical results.
    for (; n < count; ++n)
        sums[n] = Accumulate(sums[n], in[n], weight);
}

inline uint8_t ToByte(float sum)
{
    // Kernel overshoot is clamped first; after that, 2.5 rounds to 2 and 3.5 to 4.
    if (sum > 255.0f)
        return 255;
    if (sum < 0.0f)
        return 0;
    // Adding 2^23 leaves no fraction bits: the addition rounds to the nearest whole
    // number, ties to even.
    return uint8_t((sum + 8388608.0f) - 8388608.0f);
}

// sum / count rounded to the nearest integer, ties to even.
inline uint8_t MeanByte(uint64_t sum, uint64_t count)
{
    // Twice the remainder against count decides the rounding: 5 / 2 stays 2, while 7 / 2 becomes
    // 4. count must be nonzero.
    uint64_t q = sum / count;
    const uint64_t r2 = 2 * (sum % count);
    if (r2 > count || (r2 == count && (q & 1)))
        ++q;
    return uint8_t(q);
}

// Filters `lanes` independent byte sequences at once: the value of lane n at window
// position p is in[p * stride + n]. One output position at a time, contributor by
// contributor, so each sum sees its contributors in list order.
void FilterLanes(const Contributors& c, size_t output, const uint8_t* in, size_t stride, size_t lanes,
                 float* sums)
{
    // Contributors are added in list order, so the vector and scalar lanes produce the same sums.
    std::fill(sums, sums + lanes, 0.0f);
    for (size_t k = c.first[output]; k < c.first[output + 1]; ++k)
        AccumulateLanes(sums, in + size_t(c.position[k]) * stride, lanes, c.weight[k]);
}

void HorizontalPass(const TBitmap& src, TBitmap& work, TFilterKernel kernel, float support)
{
    const int srcWidth = src.Width(), height = src.Height(), dstWidth = work.Width();
    if (dstWidth == 1 && srcWidth > 1) {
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
    const Contributors c = BuildContributors(srcWidth, dstWidth, kernel, support);
    // A block of rows is laid out column by column, so that the channels of all its
    // rows at one source column are neighbours and filter as lanes.
    constexpr int kBlockRows = 16;
    // One block's buffer: pixel x of block row r, channel ch, lies at x * lanes + r * 3 + ch, so
    // with 16 rows a column is 48 bytes.
    std::vector<uint8_t> columns(size_t(srcWidth) * size_t(std::min(kBlockRows, height)) * 3);
    float sums[kBlockRows * 3];
    for (int y0 = 0; y0 < height; y0 += kBlockRows) {
        // The last block may hold fewer rows; lanes shrinks with it, and the buffer is still large
        // enough.
        const int rows = std::min(kBlockRows, height - y0);
        const size_t lanes = size_t(rows) * 3;
        for (int r = 0; r < rows; ++r) {
            const uint8_t* in = src.ScanLine(y0 + r);
            for (int x = 0; x < srcWidth; ++x)
                std::memcpy(&columns[size_t(x) * lanes + size_t(r) * 3], in + 3 * size_t(x), 3);
        }
        for (int i = 0; i < dstWidth; ++i) {
            // The stride is lanes because the block's columns are packed end to end.
            FilterLanes(c, size_t(i), columns.data(), lanes, lanes, sums);
            for (int r = 0; r < rows; ++r) {
                uint8_t* out = work.ScanLine(y0 + r) + 3 * size_t(i);
                for (int ch = 0; ch < 3; ++ch)
                    out[ch] = ToByte(sums[r * 3 + ch]);
            }
        }
    }
}

void VerticalPass(const TBitmap& work, TBitmap& dst, TFilterKernel kernel, float support)
{
    const int srcHeight = work.Height(), dstHeight = dst.Height();
    const size_t lanes = size_t(dst.Width()) * 3;
    // Exact integer mean of each byte down its column.
    if (dstHeight == 1 && srcHeight > 1) {
        std::vector<uint64_t> sum(lanes, 0);
        for (int y = 0; y < srcHeight; ++y) {
            const uint8_t* in = work.ScanLine(y);
            for (size_t n = 0; n < lanes; ++n)
                sum[n] += in[n];
        }
        uint8_t* out = dst.ScanLine(0);
        for (size_t n = 0; n < lanes; ++n)
            out[n] = MeanByte(sum[n], uint64_t(srcHeight));
        return;
    }
    const Contributors c = BuildContributors(srcHeight, dstHeight, kernel, support);
    std::vector<float> sums(lanes);
    for (int i = 0; i < dstHeight; ++i) {
        // A whole row forms the lanes; window position p is row p, reached from row 0 in steps of
        // work.Stride().
        FilterLanes(c, size_t(i), work.ScanLine(0), work.Stride(), lanes, sums.data());
        uint8_t* out = dst.ScanLine(i);
        for (size_t n = 0; n < lanes; ++n)
            out[n] = ToByte(sums[n]);
    }
}

} // namespace

void ResampleBitmap(TBitmap& Src, TBitmap& Dst, TFilterKernel Kernel, float Support)
{
    const int dstWidth = Dst.Width(), dstHeight = Dst.Height();
    // Sizes are checked before Src is converted to pf24bit.
    if (Src.Width() < 1 || Src.Height() < 1)
        throw EResampleError(QStringLiteral("Source bitmap too small"));
    if (dstWidth < 1 || dstHeight < 1)
        throw EResampleError(QStringLiteral("Destination bitmap too small"));

    Src.SetPixelFormat(pf24bit);
    TBitmap work(dstWidth, Src.Height(), pf24bit);
    HorizontalPass(Src, work, Kernel, Support);
    TBitmap result(dstWidth, dstHeight, pf24bit);
    VerticalPass(work, result, Kernel, Support);
    // Dst changes only after both passes, so an error while building contributors leaves it as it
    // was.
    Dst = std::move(result);
}
