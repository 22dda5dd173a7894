/*
 * Keeps a bitmap as rows of Stride() bytes, each padded to a 4-byte boundary, in one byte vector,
 * with a palette for the indexed formats. Both constructors pick the palette from the format
 * before the size is applied: a fresh bitmap is filled white, and the pixel vector a decoder hands
 * over is only checked against the size. Indexed pixels are packed by PixelIndex and
 * SetPixelIndex, and colours go through the palette with NearestIndex. Format changes and Qt
 * conversions read every pixel through PixelColor.
 */
#include "platform/Bitmap.h"

#include <limits>
#include <stdexcept>

namespace {

// Index 0 is black and index 1 is white, so a set bit in a pf1bit row is a white pixel.
const std::vector<TPaletteEntry> kMono = {{0, 0, 0}, {255, 255, 255}};

} // namespace

const std::vector<TPaletteEntry>& TBitmap::StandardPalette16()
{
    static const std::vector<TPaletteEntry> palette = {
        {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
        {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
    };
    return palette;
}

int TBitmap::BitsPerPixel(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf24bit: return 24;
    }
    // Reached only for a value outside the four formats.
    return 24;
}

size_t TBitmap::StrideFor(int width, TPixelFormat format)
{
    if (width <= 0)
        return 0;
    // Bits are rounded up to whole 32-bit words: width 10 at pf4bit is 40 bits, so (40 + 31) / 32
    // = 2 words, 8 bytes. Width 5 at pf24bit is 120 bits, 4 words, 16 bytes.
    return ((size_t(width) * size_t(BitsPerPixel(format)) + 31) / 32) * 4;
}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : format_(format)
{
    if (format == pf1bit)
        palette_ = kMono;
    else if (format == pf4bit)
        palette_ = StandardPalette16();
    SetSize(width, height);
}

TBitmap::TBitmap(int width, int height, TPixelFormat format, std::vector<uint8_t> pixels) : format_(format)
{
    if (format == pf1bit)
        palette_ = kMono;
    else if (format == pf4bit)
        palette_ = StandardPalette16();
    if (width < 0 || height < 0)
        throw std::length_error("negative bitmap size");
    const size_t stride = StrideFor(width, format);
    // Guards stride * height against wrapping before it is compared with the vector's size.
    if (height > 0 && stride > std::numeric_limits<size_t>::max() / size_t(height))
        throw std::length_error("bitmap too large");
    if (pixels.size() != stride * size_t(height))
        throw std::length_error("pixels do not match the bitmap size");
    width_ = width;
    height_ = height;
    stride_ = stride;
    pixels_ = std::move(pixels);
}

void TBitmap::SetSize(int width, int height)
{
    if (width < 0 || height < 0)
        throw std::length_error("negative bitmap size");
    const size_t stride = StrideFor(width, format_);
    if (height > 0 && stride > std::numeric_limits<size_t>::max() / size_t(height))
        throw std::length_error("bitmap too large");
    width_ = width;
    height_ = height;
    stride_ = stride;
    // Padding bytes start at zero, and the white fill below then overwrites the whole buffer,
    // padding included.
    pixels_.assign(stride * size_t(height), 0);
    if (width > 0 && height > 0)
        Fill({255, 255, 255});
}

void TBitmap::Fill(TPaletteEntry colour)
{
    if (Empty())
        return;
    if (format_ == pf24bit) {
        for (int y = 0; y < height_; ++y) {
            uint8_t* p = ScanLine(y);
            for (int x = 0; x < width_; ++x) {
                p[3 * x] = colour.blue;
                p[3 * x + 1] = colour.green;
                p[3 * x + 2] = colour.red;
            }
        }
        return;
    }
    // A pf8bit bitmap with no palette fills with index 0.
    const int index = palette_.empty() ? 0 : NearestIndex(colour);
    uint8_t pattern = 0;
    switch (format_) {
    // Each byte repeats the index for every pixel it packs: a nonzero pf1bit index sets all 8
    // bits, and pf4bit white (index 15) gives 0xFF.
    case pf1bit: pattern = index ? 0xFF : 0x00; break;
    case pf4bit: pattern = uint8_t((index << 4) | index); break;
    default: pattern = uint8_t(index); break;
    }
    std::fill(pixels_.begin(), pixels_.end(), pattern);
}

int TBitmap::NearestIndex(TPaletteEntry c) const
{
    int best = 0;
    // Starting at the largest distance means the first entry always wins at first. The strict <
    // keeps the lowest index on ties. For (200,200,200) in the 16-colour palette, entry 8 is at 3
    // * 8² = 192 and entry 15 at 3 * 55² = 9075, so the answer is 8.
    long bestDist = std::numeric_limits<long>::max();
    for (size_t i = 0; i < palette_.size(); ++i) {
        const TPaletteEntry& p = palette_[i];
        const long dr = long(c.red) - p.red, dg = long(c.green) - p.green, db = long(c.blue) - p.blue;
        const long d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = int(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

int TBitmap::PixelIndex(int x, int y) const
{
    const uint8_t* row = ScanLine(y);
    switch (format_) {
    // The leftmost pixel is the high bit: x = 10 reads byte 1, shifted right by 7 - 2 = 5. In
    // pf4bit an even x is the high nibble.
    case pf1bit: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case pf4bit: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case pf8bit: return row[x];
    case pf24bit: break;
    }
    return 0;
}

void TBitmap::SetPixelIndex(int x, int y, int index)
{
    uint8_t* row = ScanLine(y);
    switch (format_) {
    case pf1bit: {
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        // Index 0 clears the bit (black); any other index sets it (white).
        row[x >> 3] = index ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
        break;
    }
    case pf4bit:
        if (x & 1)
            row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F));
        else
            row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
        break;
    case pf8bit: row[x] = uint8_t(index); break;
    case pf24bit: break;
    }
}

TPaletteEntry TBitmap::PixelColor(int x, int y) const
{
    if (format_ == pf24bit) {
        const uint8_t* p = ScanLine(y) + 3 * size_t(x);
        return {p[2], p[1], p[0]};
    }
    const int index = PixelIndex(x, y);
    // An index past the end of the palette reads as black, the default entry.
    return size_t(index) < palette_.size() ? palette_[size_t(index)] : TPaletteEntry{};
}

void TBitmap::SetPixelColor(int x, int y, TPaletteEntry c)
{
    if (format_ == pf24bit) {
        uint8_t* p = ScanLine(y) + 3 * size_t(x);
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
        return;
    }
    SetPixelIndex(x, y, NearestIndex(c));
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == format_)
        return;
    // The target's palette is set before its SetSize, so the white fill already uses the target's
    // colours. pf8bit keeps an indexed source's palette, so pf1bit to pf8bit keeps black and
    // white.
    TBitmap target;
    target.format_ = format;
    if (format == pf1bit)
        target.palette_ = kMono;
    else if (format == pf4bit)
        target.palette_ = StandardPalette16();
    else if (format == pf8bit)
        target.palette_ = palette_.empty() ? StandardPalette16() : palette_;
    target.SetSize(width_, height_);
    if (!Empty()) {
        if (format == pf24bit) {
            for (int y = 0; y < height_; ++y) {
                uint8_t* dst = target.ScanLine(y);
                for (int x = 0; x < width_; ++x) {
                    const TPaletteEntry c = PixelColor(x, y);
                    dst[3 * x] = c.blue;
                    dst[3 * x + 1] = c.green;
                    dst[3 * x + 2] = c.red;
                }
            }
        } else {
            // Same colour -> same index: cache the last answer, pages are mostly runs.
            TPaletteEntry last{};
            int lastIndex = -1;
            for (int y = 0; y < height_; ++y)
                for (int x = 0; x < width_; ++x) {
                    const TPaletteEntry c = PixelColor(x, y);
                    // A negative lastIndex forces a lookup for the very first pixel.
                    if (lastIndex < 0 || !(c == last)) {
                        last = c;
                        lastIndex = target.NearestIndex(c);
                    }
                    target.SetPixelIndex(x, y, lastIndex);
                }
        }
    }
    *this = std::move(target);
}

QImage TBitmap::ToQImage() const
{
    if (Empty())
        return QImage();
    QImage image(width_, height_, QImage::Format_RGB32);
    for (int y = 0; y < height_; ++y) {
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width_; ++x) {
            const TPaletteEntry c = PixelColor(x, y);
            dst[x] = qRgb(c.red, c.green, c.blue);
        }
    }
    return image;
}

TBitmap TBitmap::FromQImage(const QImage& image)
{
    TBitmap bmp(image.width(), image.height(), pf24bit);
    if (bmp.Empty())
        return bmp;
    // ARGB32 makes every scan line an array of QRgb, whatever the source format was.
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < bmp.height_; ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        uint8_t* d = bmp.ScanLine(y);
        for (int x = 0; x < bmp.width_; ++x) {
            const int a = qAlpha(s[x]);
            // Blends with white, rounded: alpha 128 over a 0 channel gives (0 + 255 * 127 + 127) /
            // 255 = 127.
            auto over = [a](int v) { return uint8_t((v * a + 255 * (255 - a) + 127) / 255); };
            d[3 * x] = over(qBlue(s[x]));
            d[3 * x + 1] = over(qGreen(s[x]));
            d[3 * x + 2] = over(qRed(s[x]));
        }
    }
    return bmp;
}

QImage TBitmap::WrapAsQImage()
{
    if (format_ != pf24bit || Empty())
        return QImage();
    // Format_BGR888 matches the stored B, G, R byte order, and passing the stride makes Qt skip
    // the row padding.
    return QImage(pixels_.data(), width_, height_, qsizetype(stride_), QImage::Format_BGR888);
}

bool TBitmap::operator==(const TBitmap& other) const
{
    if (width_ != other.width_ || height_ != other.height_ || format_ != other.format_)
        return false;
    if (format_ != pf24bit && palette_ != other.palette_)
        return false;
    // Only bytes that hold pixels are compared: width 10 at pf1bit compares 2 of its 4 row bytes.
    // The palette counts only for indexed formats.
    const size_t rowBytes = (size_t(width_) * size_t(BitsPerPixel(format_)) + 7) / 8;
    for (int y = 0; y < height_; ++y)
        if (!std::equal(ScanLine(y), ScanLine(y) + rowBytes, other.ScanLine(y)))
            return false;
    return true;
}
