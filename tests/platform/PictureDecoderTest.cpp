/*
 * Tests the PNG and JPEG decoders on pictures built in memory with libpng and libjpeg, so the
 * layout of each input is known exactly. EncodePng and EncodeJpeg turn a spec into bytes, and
 * DecodePng or DecodeJpeg turns those bytes into a TBitmap that is checked pixel by pixel. Damaged
 * and oversized inputs are made by cutting or patching good encodings. DecodeError turns a thrown
 * EPictureError into its message, so tests can check what was reported. The size readers and
 * DecodablePictureSize are checked against headers alone.
 */
#include "platform/PictureDecoders.h"

#include <png.h>
#include <cstdio>
#include <jpeglib.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// ---- PNG pictures written with libpng ---------------------------------------

struct PngSpec {
    int width = 0;
    int height = 0;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    std::vector<uint8_t> pixels; // packed rows as the colour type and depth lay them out
    // Left empty, no palette or transparency chunk is written.
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency;
    bool interlaced = false;
};

// Sets only the size, layout and pixels; palette, transparency and interlacing are set by the
// caller afterwards.
PngSpec Png(int width, int height, int colorType, int bitDepth, std::vector<uint8_t> pixels)
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = colorType;
    spec.bitDepth = bitDepth;
    spec.pixels = std::move(pixels);
    return spec;
}

// libpng write callback. The io pointer is the QByteArray handed to png_set_write_fn, so every
// byte libpng emits is appended to it.
void AppendBytes(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

QByteArray EncodePng(const PngSpec& spec)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency are set before png_write_info, which writes the chunks ahead of the
    // image data.
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, spec.transparency.data(), int(spec.transparency.size()), nullptr);
    png_write_info(png, info);
    // Row length comes from the buffer size, so pixels must hold height equal rows. For example,
    // 13 x 11 RGB at 8 bits gives 429 / 11 = 39 bytes, which is 13 x 3.
    const size_t rowBytes = spec.pixels.size() / size_t(spec.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.pixels.data()) + size_t(y) * rowBytes);
    // png_write_image takes every row at once, which also lets it handle the passes of an
    // interlaced picture.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- JPEG pictures written with libjpeg -------------------------------------

struct JpegSpec {
    int width = 16;
    int height = 16;
    J_COLOR_SPACE space = JCS_RGB;
    int components = 3;
    std::vector<uint8_t> pixels;
    bool progressive = false;
    bool adobeMarker = true; // only meaningful for CMYK
};

// jpeg_mem_dest allocates the output buffer and sets its size when compression finishes; the bytes
// are copied into a QByteArray and the buffer freed. jpeg_set_defaults reads in_color_space, so it
// must follow that line. The Adobe marker setting is applied after the defaults.
QByteArray EncodeJpeg(const JpegSpec& spec)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(spec.width);
    cinfo.image_height = JDIMENSION(spec.height);
    cinfo.input_components = spec.components;
    cinfo.in_color_space = spec.space;
    jpeg_set_defaults(&cinfo);
    // The highest quality keeps decoded colours within the small tolerances the tests allow.
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (spec.space == JCS_CMYK)
        cinfo.write_Adobe_marker = spec.adobeMarker ? TRUE : FALSE;
    if (spec.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t(spec.width) * size_t(spec.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Each call writes one row, found from next_scanline times the row length.
        JSAMPROW row = const_cast<JSAMPROW>(spec.pixels.data()) + cinfo.next_scanline * rowBytes;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    free(buffer);
    return out;
}

// A flat picture of one sample tuple.
std::vector<uint8_t> Flat(int width, int height, std::vector<uint8_t> sample)
{
    // For example, Flat(2, 1, {1, 2, 3}) gives {1, 2, 3, 1, 2, 3}.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), sample.begin(), sample.end());
    return pixels;
}

void ExpectEveryPixelNear(const TBitmap& b, TPaletteEntry colour, int tolerance)
{
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const TPaletteEntry c = b.PixelColor(x, y);
            // ASSERT inside a void helper returns only from the helper, so the first pixel off by
            // more than the tolerance ends the scan of this bitmap.
            ASSERT_NEAR(c.red, colour.red, tolerance) << x << "," << y;
            ASSERT_NEAR(c.green, colour.green, tolerance) << x << "," << y;
            ASSERT_NEAR(c.blue, colour.blue, tolerance) << x << "," << y;
        }
}

// Returns an empty string when decoding succeeds, so empty means no error; other exception types
// pass through.
template <class F>
QString DecodeError(F decode, const QByteArray& data)
{
    try {
        decode(data);
    } catch (const EPictureError& e) {
        return e.message();
    }
    return QString();
}

struct DamagedCase {
    const char* name;
    QByteArray data;
};

template <class F>
void ExpectDecoderErrors(F decode, const std::vector<DamagedCase>& cases)
{
    for (const DamagedCase& c : cases)
        EXPECT_FALSE(DecodeError(decode, c.data).isEmpty()) << c.name;
}

// Most significant byte first, the order PNG uses for chunk lengths and CRCs.
void PutBigEndian32(QByteArray& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
}

} // namespace

TEST(PngDecoder, ConvertsEveryLayoutToBgr)
{
    struct Case {
        const char* name;
        PngSpec spec;
        std::vector<TPaletteEntry> expected; // per pixel, left to right
    };
    // In "grey 1 bit", the top three bits 1, 0, 1 give white, black, white. In "rgb 16 bit", only
    // each sample's high byte survives: 0xFFFF, 0x0000 and 0x8080 become 255, 0 and 128.
    const std::vector<Case> cases = {
        {"rgb", Png(3, 1, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 255, 0, 0, 0, 0, 255}),
         {{10, 20, 30}, {255, 0, 0}, {0, 0, 255}}},
        // Alpha over white: transparent is white, opaque keeps its colour, half over black ~127.
        {"rgba", Png(3, 1, PNG_COLOR_TYPE_RGBA, 8, {0, 0, 0, 0, 200, 100, 50, 255, 0, 0, 0, 128}),
         {{255, 255, 255}, {200, 100, 50}, {127, 127, 127}}},
        {"grey", Png(3, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 77, 255}), {{0, 0, 0}, {77, 77, 77}, {255, 255, 255}}},
        {"grey 1 bit", Png(3, 1, PNG_COLOR_TYPE_GRAY, 1, {0b10100000}),
         {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}}},
        {"grey alpha", Png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0, 0, 60, 255}), {{255, 255, 255}, {60, 60, 60}}},
        {"rgb 16 bit", Png(2, 1, PNG_COLOR_TYPE_RGB, 16, {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0, 0, 0, 0, 0, 0}),
         {{255, 0, 128}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TBitmap b = DecodePng(EncodePng(c.spec));
        // Every layout comes out as 24-bit.
        ASSERT_EQ(b.PixelFormat(), pf24bit);
        ASSERT_EQ(b.Width(), c.spec.width);
        ASSERT_EQ(b.Height(), 1);
        for (int x = 0; x < b.Width(); ++x)
            EXPECT_EQ(b.PixelColor(x, 0), c.expected[size_t(x)]) << x;
    }
}

TEST(PngDecoder, PaletteWithTransparentEntry)
{
    // At two bits per index, 0b00011011 gives indices 0, 1, 2, 3. With only two transparency
    // values, entries 2 and 3 count as opaque, and transparent entry 1 becomes white.
    PngSpec spec = Png(4, 1, PNG_COLOR_TYPE_PALETTE, 2, {0b00011011});
    spec.palette = {{10, 20, 30}, {0, 0, 0}, {200, 0, 0}, {0, 0, 250}};
    spec.transparency = {255, 0}; // entry 1 transparent, the rest opaque
    const TBitmap b = DecodePng(EncodePng(spec));
    const TPaletteEntry expected[] = {{10, 20, 30}, {255, 255, 255}, {200, 0, 0}, {0, 0, 250}};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(b.PixelColor(x, 0), expected[x]) << x;
}

TEST(PngDecoder, InterlacedMatchesPlain)
{
    // The sizes 13 and 11 are not multiples of 8, so the interlace passes cover partial blocks at
    // the edges.
    PngSpec spec = Png(13, 11, PNG_COLOR_TYPE_RGB, 8, {});
    for (int i = 0; i < 13 * 11 * 3; ++i)
        spec.pixels.push_back(uint8_t(i * 37));
    const TBitmap plain = DecodePng(EncodePng(spec));
    spec.interlaced = true;
    const TBitmap interlaced = DecodePng(EncodePng(spec));
    EXPECT_TRUE(plain == interlaced);
    // The last pixel is number 10 x 13 + 12 = 142, so its channels are bytes 426 to 428, each i x
    // 37 cut to eight bits.
    EXPECT_EQ(plain.PixelColor(12, 10), (TPaletteEntry{uint8_t(426 * 37), uint8_t(427 * 37), uint8_t(428 * 37)}));

    // Interlaced RGBA must also composite to the same pixels as the plain encoding.
    PngSpec alpha = Png(5, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, {});
    for (int i = 0; i < 5 * 3 * 4; ++i)
        alpha.pixels.push_back(uint8_t(i * 53));
    const TBitmap plainAlpha = DecodePng(EncodePng(alpha));
    alpha.interlaced = true;
    EXPECT_TRUE(DecodePng(EncodePng(alpha)) == plainAlpha);
}

// The size a header declares is read without decoding, also when the data ends after it.
TEST(PictureSize, ReadFromTheHeaderAlone)
{
    // The first 33 bytes are the 8-byte signature plus the header chunk: 4 for the length, 4 for
    // the type, 13 for the data and 4 for the CRC.
    size_t width = 0, height = 0;
    const QByteArray png = EncodePng(Png(7, 5, PNG_COLOR_TYPE_RGB, 8, Flat(7, 5, {1, 2, 3})));
    ASSERT_TRUE(ReadPngSize(png.left(33), width, height));
    EXPECT_EQ(width, 7u);
    EXPECT_EQ(height, 5u);
    const QByteArray jpeg = EncodeJpeg({9, 4, JCS_RGB, 3, Flat(9, 4, {1, 2, 3})});
    ASSERT_TRUE(ReadJpegSize(jpeg.left(jpeg.indexOf("\xFF\xDA") + 16), width, height)); // cut in the scan
    EXPECT_EQ(width, 9u);
    EXPECT_EQ(height, 4u);
    // Neither reader accepts an empty buffer, a PNG cut inside its header, a GIF signature or the
    // first four bytes of a JPEG.
    for (const QByteArray& bad : {QByteArray(), png.left(20), QByteArray("GIF89a"), jpeg.left(4)}) {
        EXPECT_FALSE(ReadPngSize(bad, width, height));
        EXPECT_FALSE(ReadJpegSize(bad, width, height));
    }
    // 10000 x 10000, one hundred million pixels, is allowed; one more column is refused, and so is
    // a zero side.
    EXPECT_TRUE(DecodablePictureSize(10000, 10000));
    EXPECT_FALSE(DecodablePictureSize(10001, 10000));
    EXPECT_FALSE(DecodablePictureSize(0, 5));
}

TEST(PngDecoder, DamagedDataFailsWithTheDecodersMessage)
{
    const QByteArray good = EncodePng(Png(8, 8, PNG_COLOR_TYPE_RGB, 8, Flat(8, 8, {1, 2, 3})));
    QByteArray badCrc = good;
    // The flipped byte lies two bytes into the image data, so the chunk no longer matches its CRC.
    badCrc[good.indexOf("IDAT") + 6] = char(badCrc[good.indexOf("IDAT") + 6] ^ 0x55);
    // A text chunk that claims 1.8 GB: refused by its length, not allocated first.
    QByteArray hugeText = good.left(33);
    PutBigEndian32(hugeText, 1'835'355'148);
    hugeText.append("tEXtKey");
    ExpectDecoderErrors(DecodePng, {
                                       {"a chunk longer than the file", hugeText},
                                       {"empty", QByteArray()},
                                       {"not a png", QByteArray("GIF89a not a png at all")},
                                       {"cut in the header", good.left(20)},
                                       {"cut in the pixels", good.left(good.indexOf("IDAT") + 10)},
                                       {"damaged pixels", badCrc},
                                   });
}

TEST(PngDecoder, RefusesMoreThanHundredMillionPixelsBeforeDecoding)
{
    // A header claiming 10001 x 10000 pixels and no pixel data at all.
    QByteArray ihdr("IHDR");
    PutBigEndian32(ihdr, 10001);
    PutBigEndian32(ihdr, 10000);
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    PutBigEndian32(png, 13);
    png.append(ihdr);
    PutBigEndian32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), uInt(ihdr.size()))));
    PutBigEndian32(png, 1000); // the start of an image data chunk, cut short
    png.append("IDAT");
    // The message gives width before height.
    EXPECT_TRUE(DecodeError(DecodePng, png).contains(QLatin1String("10001 x 10000")));
}

TEST(JpegDecoder, DecodesColourGreyAndProgressive)
{
    JpegSpec rgb{16, 16, JCS_RGB, 3, Flat(16, 16, {200, 40, 90})};
    const TBitmap baseline = DecodeJpeg(EncodeJpeg(rgb));
    ASSERT_EQ(baseline.Width(), 16);
    ASSERT_EQ(baseline.Height(), 16);
    // A tolerance of 3 allows for JPEG rounding on a flat colour.
    ExpectEveryPixelNear(baseline, {200, 40, 90}, 3);

    rgb.progressive = true;
    const QByteArray progressive = EncodeJpeg(rgb);
    ASSERT_TRUE(progressive.contains("\xFF\xC2")); // a progressive frame
    // The progressive encoding must decode to exactly the same bitmap as the baseline one.
    EXPECT_TRUE(DecodeJpeg(progressive) == baseline);

    const TBitmap grey = DecodeJpeg(EncodeJpeg({8, 8, JCS_GRAYSCALE, 1, Flat(8, 8, {77})}));
    // A flat grey decodes exactly, with no tolerance.
    ExpectEveryPixelNear(grey, {77, 77, 77}, 0);
}

TEST(JpegDecoder, ConvertsCmyk)
{
    struct Case {
        const char* name;
        bool adobe;                  // with the Adobe marker the inks are stored inverted
        std::vector<uint8_t> sample; // C, M, Y, K as stored
        TPaletteEntry expected;
    };
    const Case cases[] = {
        {"inverted white", true, {255, 255, 255, 255}, {255, 255, 255}},
        {"inverted red", true, {255, 0, 0, 255}, {255, 0, 0}},
        {"inverted half black", true, {255, 255, 255, 128}, {128, 128, 128}},
        {"plain blue", false, {255, 255, 0, 0}, {0, 0, 255}},
        {"plain black", false, {0, 0, 0, 255}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegSpec spec{8, 8, JCS_CMYK, 4, Flat(8, 8, c.sample)};
        spec.adobeMarker = c.adobe;
        ExpectEveryPixelNear(DecodeJpeg(EncodeJpeg(spec)), c.expected, 2);
    }
}

TEST(JpegDecoder, DamagedDataFailsWithTheDecodersMessage)
{
    const QByteArray good = EncodeJpeg({8, 8, JCS_RGB, 3, Flat(8, 8, {1, 2, 3})});
    ExpectDecoderErrors(DecodeJpeg, {
                                        {"empty", QByteArray()},
                                        {"not a jpeg", QByteArray("\x89PNG\r\n\x1a\n not a jpeg")},
                                        {"cut in the header", good.left(good.indexOf("\xFF\xC0") + 4)},
                                    });
    EXPECT_TRUE(DecodeError(DecodeJpeg, "GIF89a").startsWith(QLatin1String("Not a JPEG file")));
}

TEST(JpegDecoder, RefusesMoreThanHundredMillionPixelsBeforeDecoding)
{
    QByteArray jpeg = EncodeJpeg({8, 8, JCS_RGB, 3, Flat(8, 8, {1, 2, 3})});
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    ASSERT_GE(sof, 0);
    const char size[] = {char(0x27), char(0x11), char(0x27), char(0x10)}; // 10001 high, 10000 wide
    // Offset 5 skips the two-byte marker, the two-byte length and the precision byte to reach
    // height and then width.
    jpeg.replace(sof + 5, 4, size, 4);
    // The message gives width before height, so the patched 10001-high picture reads "10000 x
    // 10001".
    EXPECT_TRUE(DecodeError(DecodeJpeg, jpeg).contains(QLatin1String("10000 x 10001")));
}
