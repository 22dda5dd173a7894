#pragma once
// Colour reduction: a picture reduced to two greys, four greys or the default
// palette, with or without error diffusion, as an 8-bit palette-index bitmap.

#include "engine/pictures/DitherEngine.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"

#include <cstdint>
#include <vector>

enum class TReductionMode : uint8_t {
    rdNone = 0,           // a 24-bit copy
    rdDefaultPalette = 1, // the standard 16 colours
    rdGray4 = 2,          // 0, 128, 192, 255
    rdMonochrome = 3,     // 0, 255
};

// The colour reduction's own error, whatever the picture format.
class GIFException : public EQuillError {
public:
    using EQuillError::EQuillError;
};

std::vector<TPaletteEntry> CreateMonochromePalette();
std::vector<TPaletteEntry> CreateGray4Palette();

// The reduced picture: the source's size, pf8bit, a palette of 256 entries (the
// reduction's colours in order, then black) and the chosen index in every pixel;
// for rdNone a pf24bit copy. Converts Source to pf24bit in place, except with rdNone.
// Throws GIFException for a mode or ditherer outside the enumerations (Source left
// alone) and "Invalid image dimensions" for a source without pixels.
TBitmap ReduceColors(TBitmap& Source, TReductionMode mode, TDitherKind dither);
