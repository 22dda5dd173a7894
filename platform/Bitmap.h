#pragma once
// A device-independent bitmap as the engine's pictures and pages need it:
// 1, 4, 8 or 24 bits per pixel, a palette for the indexed formats, top-down rows
// padded to 4 bytes. pf24bit pixels are stored B, G, R.

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

enum class TPixelFormat { pf1bit, pf4bit, pf8bit, pf24bit };
using enum TPixelFormat;

struct TPaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const TPaletteEntry&) const = default;
};

class TBitmap {
public:
    TBitmap() = default; // 0 x 0, pf24bit
    TBitmap(int width, int height, TPixelFormat format);
    // Takes pixels already laid out as rows of StrideFor(width, format) bytes; throws
    // std::length_error when their size does not match. Lets a decoder fill rows as
    // they come instead of clearing the whole picture first.
    TBitmap(int width, int height, TPixelFormat format, std::vector<uint8_t> pixels);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    TPixelFormat PixelFormat() const { return format_; }
    size_t Stride() const { return stride_; }
    static int BitsPerPixel(TPixelFormat format);
    static size_t StrideFor(int width, TPixelFormat format);

    uint8_t* ScanLine(int row) { return pixels_.data() + size_t(row) * stride_; }
    const uint8_t* ScanLine(int row) const { return pixels_.data() + size_t(row) * stride_; }

    // pf1bit: 0 black, 1 white. pf4bit: the standard 16 colours. pf8bit: empty until set.
    const std::vector<TPaletteEntry>& Palette() const { return palette_; }
    void SetPalette(std::vector<TPaletteEntry> palette) { palette_ = std::move(palette); }
    static const std::vector<TPaletteEntry>& StandardPalette16();

    // New size; the pixels are reset (white for the indexed formats with a white
    // entry, white for pf24bit). Throws std::length_error on sizes past what fits in memory.
    void SetSize(int width, int height);
    // Converts the pixels; indexed targets take the nearest palette colour
    // (smallest squared distance, lowest index on ties). pf8bit keeps its palette.
    void SetPixelFormat(TPixelFormat format);
    void Clear() { *this = TBitmap(); }
    void Fill(TPaletteEntry colour);

    TPaletteEntry PixelColor(int x, int y) const;
    void SetPixelColor(int x, int y, TPaletteEntry colour); // nearest index for indexed formats
    int PixelIndex(int x, int y) const;                    // indexed formats only
    void SetPixelIndex(int x, int y, int index);           // indexed formats only

    // Colour image for drawing and showing (a deep copy).
    QImage ToQImage() const;
    // A pf24bit bitmap from any QImage (alpha composited over white).
    static TBitmap FromQImage(const QImage& image);
    // pf24bit only: a QImage sharing this bitmap's memory, valid while the bitmap is
    // neither resized nor converted. Lets QPainter draw straight into the pixels.
    QImage WrapAsQImage();

    bool operator==(const TBitmap& other) const;

private:
    int NearestIndex(TPaletteEntry colour) const;

    int width_ = 0;
    int height_ = 0;
    TPixelFormat format_ = pf24bit;
    size_t stride_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<TPaletteEntry> palette_;
};
