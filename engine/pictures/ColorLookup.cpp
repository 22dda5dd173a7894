/*
 * Copies the palette, at most 256 entries, into a 32768-cell index table that is filled lazily.
 * Each palette colour claims its own cell first, and Nearest fills the other cells on demand.
 */
#include "engine/pictures/ColorLookup.h"

#include <algorithm>
#include <cstdlib>

TFastColorLookup::TFastColorLookup(const std::vector<TPaletteEntry>& palette)
    : palette_(palette.begin(), palette.begin() + std::min<std::ptrdiff_t>(std::ssize(palette), 256)),
      cells_(32768, int16_t(-1))
{
    colorCount_ = int(palette_.size());
    for (int i = 0; i < colorCount_; ++i) {
        const TPaletteEntry& c = palette_[size_t(i)];
        int16_t& cell = cells_[size_t(CellOf(c.red, c.green, c.blue))];
        // When entries share a cell, the lower index keeps it.
        if (cell < 0)
            cell = int16_t(i);
    }
}

int16_t TFastColorLookup::Nearest(uint8_t red, uint8_t green, uint8_t blue) const
{
    int best = 0;
    // 768 exceeds the largest possible distance of 765, so entry 0 always wins first; ties keep
    // the lower index.
    int bestDistance = 3 * 256;
    for (int i = 0; i < colorCount_; ++i) {
        const TPaletteEntry& c = palette_[size_t(i)];
        const int d = std::abs(int(red) - c.red) + std::abs(int(green) - c.green) + std::abs(int(blue) - c.blue);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return int16_t(best);
}
