/*
 * Turns a picture into an 8-bit palette-index bitmap. The mode selects the palette and the lookup
 * that maps a colour to an index: a dedicated one for monochrome, otherwise TFastColorLookup over
 * the palette. CreateDitherer supplies the error diffusion, and rows are then mapped from top to
 * bottom.
 */
#include "engine/pictures/ReduceColors.h"

#include <memory>

std::vector<TPaletteEntry> CreateMonochromePalette()
{
    return {{0, 0, 0}, {255, 255, 255}};
}

std::vector<TPaletteEntry> CreateGray4Palette()
{
    return {{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}};
}

TBitmap ReduceColors(TBitmap& Source, TReductionMode mode, TDitherKind dither)
{
    if (mode == TReductionMode::rdNone) {
        TBitmap copy = Source;
        copy.SetPixelFormat(pf24bit);
        return copy;
    }

    std::vector<TPaletteEntry> palette;
    switch (mode) {
    case TReductionMode::rdDefaultPalette: palette = TBitmap::StandardPalette16(); break;
    case TReductionMode::rdGray4: palette = CreateGray4Palette(); break;
    case TReductionMode::rdMonochrome: palette = CreateMonochromePalette(); break;
    default: throw GIFException(QStringLiteral("Invalid reduction mode"));
    }
    std::unique_ptr<TColorLookup> lookup;
    if (mode == TReductionMode::rdMonochrome)
        lookup = std::make_unique<TMonochromeLookup>();
    else
        lookup = std::make_unique<TFastColorLookup>(palette);

    const int width = Source.Width(), height = Source.Height();
    // Mode and ditherer are checked before Source is converted, so those failures leave it as it
    // was.
    std::unique_ptr<TDitherEngine> ditherer = CreateDitherer(dither, width, *lookup);
    if (!ditherer)
        throw GIFException(QStringLiteral("Invalid dither kind"));

    Source.SetPixelFormat(pf24bit);
    if (width <= 0 || height <= 0)
        throw GIFException(QStringLiteral("Invalid image dimensions"));

    TBitmap result(width, height, pf8bit);
    // Padded with default entries to a full 256-entry palette for pf8bit.
    palette.resize(256, TPaletteEntry{});
    result.SetPalette(std::move(palette));
    for (int y = 0; y < height; ++y) {
        ditherer->MapRow(Source.ScanLine(y), result.ScanLine(y));
        // Each row is mapped before the ditherer is moved on to the next.
        ditherer->StartNextRow();
    }
    return result;
}
