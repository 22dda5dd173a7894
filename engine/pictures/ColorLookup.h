#pragma once
// Colour lookups of the colour reduction: which palette entry stands for a colour.

#include "platform/Bitmap.h"

#include <cstdint>
#include <vector>

class TColorLookup {
public:
    virtual ~TColorLookup() = default;
    // The number of colours the lookup can return.
    int ColorCount() const { return colorCount_; }
    // The palette index for the colour; `chosen` receives the palette colour.
    virtual int FindColor(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) = 0;

protected:
    int colorCount_ = 0;
};

// Nearest palette colour by the sum of absolute channel differences, remembered per
// cell of 5 bits per channel. A cell keeps the answer found for the first colour
// asked in it, so the order of the lookups shapes the result.
class TFastColorLookup final : public TColorLookup {
public:
    explicit TFastColorLookup(const std::vector<TPaletteEntry>& palette); // at most 256 used
    int FindColor(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) override
    {
        if (palette_.empty()) {
            chosen = {};
            return 0;
        }
        int16_t& cell = cells_[size_t(CellOf(red, green, blue))];
        if (cell < 0)
            cell = Nearest(red, green, blue);
        chosen = palette_[size_t(cell)];
        return cell;
    }

    static int CellOf(uint8_t red, uint8_t green, uint8_t blue)
    {
        return (red >> 3) | ((green >> 3) << 5) | ((blue >> 3) << 10);
    }

private:
    int16_t Nearest(uint8_t red, uint8_t green, uint8_t blue) const;

    std::vector<TPaletteEntry> palette_;
    std::vector<int16_t> cells_; // 32768 palette indices, -1 empty
};

// Black or white by luminance 77 R + 150 G + 29 B against 127 x 256.
class TMonochromeLookup final : public TColorLookup {
public:
    TMonochromeLookup() { colorCount_ = 2; }
    int FindColor(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) override
    {
        if (77 * red + 150 * green + 29 * blue > 32512) {
            chosen = {255, 255, 255};
            return 1;
        }
        chosen = {0, 0, 0};
        return 0;
    }
};
