/*
 * Turns rendered one-byte-per-pixel grey surfaces into the book's bitmap formats, reduces 24-bit
 * bitmaps to four greys, copies bitmaps onto each other, rotates grey images and gives tables for
 * packing greys. Every grey is mapped to the nearest of the four entries in kGreys, by squared
 * distance. GreyTable caches that answer for each grey value, so that rows are converted by table
 * lookup.
 */
#include "engine/facade/PagePixels.h"

#include <algorithm>
#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

struct TGrey {
    int index;
    int value;
};
constexpr std::array<TGrey, 4> kGreys = {{{0, 0}, {7, 128}, {8, 192}, {15, 255}}};

// Nearest grey index of every grey value.
const std::array<uint8_t, 256>& GreyTable()
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[size_t(v)] = uint8_t(NearestGreyIndex(v, v, v));
        return t;
    }();
    return table;
}

// The nearest grey of a B,G,R pixel; pages hold greys only, which the table answers.
inline unsigned PixelGreyIndex(const uint8_t* bgr, const std::array<uint8_t, 256>& greys)
{
    const uint8_t b = bgr[0], g = bgr[1], r = bgr[2];
    // Only a pixel with three equal channels uses the table. A tinted one falls back to the
    // distance search.
    return r == g && g == b ? greys[r] : unsigned(NearestGreyIndex(r, g, b));
}

// Bits reversed: the leftmost pixel goes into a byte's top bit.
const std::array<uint8_t, 256>& ReversedBits()
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (unsigned v = 0; v < 256; ++v) {
            unsigned r = 0;
            for (int k = 0; k < 8; ++k)
                r |= ((v >> k) & 1u) << (7 - k);
            t[v] = uint8_t(r);
        }
        return t;
    }();
    return table;
}

// One row into pf1bit: a grey of 128 or more is white. Every page of a book passes
// here, so sixteen pixels are taken at once where SSE2 is there.
void ThresholdRow(const uint8_t* s, uint8_t* d, int w)
{
    const std::array<uint8_t, 256>& reversed = ReversedBits();
    int x = 0;
#ifdef __SSE2__
    for (; x + 16 <= w; x += 16) {
        // The top bit of each grey is the test.
        const auto mask = unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x))));
        d[x >> 3] = reversed[mask & 0xFF];
        d[(x >> 3) + 1] = reversed[mask >> 8];
    }
#endif
    // This loop takes the tail of fewer than sixteen pixels, or the whole row without SSE2, eight
    // at a time. A last partial byte has its unused low bits at 0.
    for (; x < w; x += 8) {
        const int n = std::min(8, w - x);
        unsigned bits = 0;
        for (int k = 0; k < n; ++k)
            bits |= unsigned(s[x + k] >> 7) << k;
        d[x >> 3] = reversed[bits];
    }
}

// One row of greys into B,G,R: each pixel goes out as one four-byte store, whose
// fourth byte the next pixel overwrites; the last pixel is written byte by byte.
void GreyRowTo24Bit(const uint8_t* s, uint8_t* d, int w)
{
    int x = 0;
    // The loop stops one pixel short, because a four-byte store at the last pixel would write past
    // the row's end.
    for (; x + 1 < w; ++x, d += 3) {
        // Multiplying by 0x01010101 copies the grey into all four bytes: 0x40 becomes 0x40404040.
        const uint32_t bgr = s[x] * 0x01010101u;
        std::memcpy(d, &bgr, sizeof bgr);
    }
    if (x < w)
        d[0] = d[1] = d[2] = s[x];
}

} // namespace

int NearestGreyIndex(int red, int green, int blue)
{
    int best = 0;
    long bestDist = -1;
    for (const TGrey& grey : kGreys) {
        const long dr = red - grey.value, dg = green - grey.value, db = blue - grey.value;
        const long d = dr * dr + dg * dg + db * db;
        // The strict test keeps the earlier grey on a tie: 160 is 32 away from both 128 and 192,
        // so it gets index 7.
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = grey.index;
        }
    }
    return best;
}

void SurfaceToBitmap(const QImage& surface, TBitmap& target, TPixelFormat format)
{
    const int w = surface.width();
    const int h = surface.height();
    const std::array<uint8_t, 256>& greys = GreyTable();
    // The target is rebuilt only when its format or size differs. Otherwise its rows are
    // overwritten in place.
    if (target.PixelFormat() != format || target.Width() != w || target.Height() != h)
        target = TBitmap(w, h, format);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = surface.constScanLine(y);
        uint8_t* d = target.ScanLine(y);
        switch (format) {
        case pf1bit:
            ThresholdRow(s, d, w);
            break;
        case pf4bit:
            // Two pixels go into each byte, the left one in the high nibble. An odd width leaves
            // the last low nibble 0.
            for (int x0 = 0; x0 < w; x0 += 2) {
                const unsigned high = greys[s[x0]];
                const unsigned low = x0 + 1 < w ? greys[s[x0 + 1]] : 0;
                d[x0 >> 1] = uint8_t((high << 4) | low);
            }
            break;
        case pf24bit:
            GreyRowTo24Bit(s, d, w);
            break;
        case pf8bit:
            for (int x = 0; x < w; ++x)
                target.SetPixelColor(x, y, {s[x], s[x], s[x]});
            break;
        }
    }
}

void ReduceToFourGreys(TBitmap& bitmap)
{
    // Any format but pf24bit is left to the bitmap's own conversion to pf4bit.
    if (bitmap.PixelFormat() != pf24bit) {
        bitmap.SetPixelFormat(pf4bit);
        return;
    }
    const std::array<uint8_t, 256>& greys = GreyTable();
    const int w = bitmap.Width();
    TBitmap reduced(w, bitmap.Height(), pf4bit);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* s = bitmap.ScanLine(y);
        uint8_t* d = reduced.ScanLine(y);
        int x = 0;
        // Each step packs two pixels, six source bytes, high nibble first.
        for (; x + 1 < w; x += 2, s += 6)
            *d++ = uint8_t(PixelGreyIndex(s, greys) << 4 | PixelGreyIndex(s + 3, greys));
        if (x < w)
            *d++ = uint8_t(PixelGreyIndex(s, greys) << 4);
        // The rest of the row, up to the stride, is zeroed.
        std::fill(d, reduced.ScanLine(y) + reduced.Stride(), uint8_t(0));
    }
    bitmap = std::move(reduced);
}

void DrawBitmapAt(TBitmap& target, const TBitmap& source, int x, int y)
{
    // Indices are copied directly only when both bitmaps share an indexed format and the same
    // palette. Otherwise each pixel goes by its colour.
    const bool sameIndexed = source.PixelFormat() == target.PixelFormat() && target.PixelFormat() != pf24bit &&
                             source.Palette() == target.Palette();
    // These bounds clip the source to the target: x = -5, source width 20 and target width 100
    // give columns 5 to 19.
    const int x0 = std::max(0, -x), x1 = std::min(source.Width(), target.Width() - x);
    const int y0 = std::max(0, -y), y1 = std::min(source.Height(), target.Height() - y);
    for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
            if (sameIndexed)
                target.SetPixelIndex(x + sx, y + sy, source.PixelIndex(sx, sy));
            else
                target.SetPixelColor(x + sx, y + sy, source.PixelColor(sx, sy));
        }
}

const std::array<uint8_t, 256>& GreyPackingLevels(int bits)
{
    static const std::array<uint8_t, 256> black = [] {
        std::array<uint8_t, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[size_t(v)] = v < 128 ? 1 : 0;
        return t;
    }();
    static const std::array<uint8_t, 256> levels = [] {
        std::array<uint8_t, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[size_t(v)] = uint8_t(GreyTable()[size_t(v)] >> 2); // 0, 7, 8, 15 -> 0, 1, 2, 3
        return t;
    }();
    // Any other bits value gets the four-level table.
    return bits == 1 ? black : levels;
}

void RotateGreys(const QImage& source, QImage& target, bool left)
{
    const int w = source.width();
    const int h = source.height();
    // The target is reallocated only when its size or format differs. A null image, from an empty
    // source or a failed allocation, ends the call with nothing written.
    if (target.width() != h || target.height() != w || target.format() != QImage::Format_Grayscale8)
        target = QImage(h, w, QImage::Format_Grayscale8);
    if (target.isNull())
        return;
    const qsizetype stride = target.bytesPerLine();
    uint8_t* const first = target.bits();
    // Source pixel (x, y) lands in row x (left) or w - 1 - x, column h - 1 - y (left) or y.
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = source.constScanLine(y);
        if (left) {
            // Turning left, row y becomes column h - 1 - y, written top to bottom one stride per
            // pixel. With h = 3, row 0 goes to column 2.
            uint8_t* d = first + (h - 1 - y);
            for (int x = 0; x < w; ++x, d += stride)
                *d = s[x];
        } else {
            // Turning right, row y becomes column y, written from the bottom row upward.
            uint8_t* d = first + qsizetype(w - 1) * stride + y;
            for (int x = 0; x < w; ++x, d -= stride)
                *d = s[x];
        }
    }
}
