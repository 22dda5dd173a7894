/*
 * Builds the turned bitmap in a local, with width and height swapped and the source's format and
 * palette, then moves it into target. 24-bit pixels are copied three bytes at a time, 1-bit pixels
 * bit by bit, and any other format pixel by pixel through its index.
 */
#include "engine/facade/RotateBitmap.h"

#include <cstring>

void RotateBitmap(const TBitmap& source, TBitmap& target, bool left)
{
    const int w = source.Width();
    const int h = source.Height();
    TBitmap turned(h, w, source.PixelFormat());
    turned.SetPalette(source.Palette());
    // Source pixel (x, y) lands in row tr, column tc of the turned bitmap.
    const auto row = [&](int x) { return left ? x : w - 1 - x; };
    // With left true, a 3 x 2 source sends pixel (0, 0) to row 0, column 1, so its top row becomes
    // the right column.
    const auto col = [&](int y) { return left ? h - 1 - y : y; };
    if (source.PixelFormat() == pf24bit) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = source.ScanLine(y);
            const size_t c = 3 * size_t(col(y));
            for (int x = 0; x < w; ++x)
                std::memcpy(turned.ScanLine(row(x)) + c, s + 3 * size_t(x), 3);
        }
    } else if (source.PixelFormat() == pf1bit) {
        // A white bitmap to start from: only black pixels need setting.
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = source.ScanLine(y);
            const int c = col(y);
            // Bits run most significant first: column c is in byte c >> 3 under mask 0x80 >> (c &
            // 7).
            const uint8_t bit = uint8_t(0x80 >> (c & 7));
            for (int x = 0; x < w; ++x) {
                uint8_t& d = turned.ScanLine(row(x))[c >> 3];
                if ((s[x >> 3] >> (7 - (x & 7))) & 1)
                    d |= bit;
                else
                    d &= uint8_t(~bit);
            }
        }
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                turned.SetPixelIndex(col(y), row(x), source.PixelIndex(x, y));
    }
    // Target is written only after every read of source, so the two may be the same bitmap.
    target = std::move(turned);
}
