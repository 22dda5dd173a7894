/*
 * Tests the pixel packer: EncodeBitmap writes a bitmap's pixels as 1- or 2-bit fields at a
 * device's current position. Each test either checks the raw bytes added, or decodes them with
 * DecodeWolfImage and compares every field with the level the pixel format should give. Encode
 * writes after four bytes already in a buffer and checks those bytes stay unchanged.
 * EncodeAndDecode also requires the returned count to equal the bytes added. The tests also cover
 * CanEncodeBitmap's refusals, GreyLevel's thresholds, and encoding while the compressor is
 * stopped.
 */
#include "common/WolfReader.h"
#include "engine/wolf/PixelPacking.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRandomGenerator>

#include <functional>

namespace {

// Encodes onto a buffer that already holds a few bytes, so that the result can be
// compared with what was added.
struct Encoded {
    // The tests expect this to equal added.size(), and to be 0 when the bitmap is refused.
    size_t result = 0;
    QByteArray added;
};

Encoded Encode(const TBitmap& bitmap, uint16_t bits)
{
    QByteArray bytes("head");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    // Writing starts after "head". An encoder that wrote from position 0 would fail the left(4)
    // check below.
    buffer.seek(4);
    Encoded e;
    e.result = EncodeBitmap(buffer, bitmap, bits);
    e.added = bytes.mid(4);
    EXPECT_EQ(bytes.left(4), QByteArray("head"));
    return e;
}

WolfImage EncodeAndDecode(const TBitmap& bitmap, uint16_t bits)
{
    const Encoded e = Encode(bitmap, bits);
    EXPECT_EQ(e.result, size_t(e.added.size()));
    // Decodes only the encoder's own bytes, with the width, height and bit depth taken from the
    // source bitmap.
    return DecodeWolfImage(e.added, bitmap.Width(), bitmap.Height(), bits);
}

// Applies the same thresholds that GreyLevelThresholds checks, so expected fields can be computed
// apart from the encoder. For example, 200 is above 160 but not above 224, so it gives level 2.
int LevelOfGrey(int grey)
{
    return grey > 224 ? 3 : grey > 160 ? 2 : grey > 64 ? 1 : 0;
}

} // namespace

TEST(PixelPacking, GreyLevelThresholds)
{
    // Each pair sits on one side of a threshold: 64 stays at 0 while 65 becomes 1, 160 stays at 1
    // while 161 becomes 2, and 224 stays at 2 while 225 becomes 3.
    const std::pair<int, int> cases[] = {{0, 0},   {64, 0},  {65, 1},  {160, 1},
                                         {161, 2}, {224, 2}, {225, 3}, {255, 3}};
    for (const auto& [value, level] : cases)
        EXPECT_EQ(GreyLevel(uint8_t(value)), level) << value;
}

TEST(PixelPacking, AllWhiteMonochromeRow)
{
    const TBitmap white(8, 1, pf1bit);
    const Encoded e = Encode(white, 1);
    // One row of 8 pixels at 1 bit is expected to come out as exactly these three bytes, and the
    // returned count must match.
    EXPECT_EQ(e.added.toHex(' '), QByteArray("01 00 00"));
    EXPECT_EQ(e.result, 3u);
}

TEST(PixelPacking, StartsTheCompressorWhenItWasStopped)
{
    // After DoneCompressor, EncodeBitmap must still give the same bytes, so it has to start the
    // compressor itself. InitCompressor then leaves the compressor running for the tests that
    // follow.
    DoneCompressor();
    EXPECT_EQ(Encode(TBitmap(8, 1, pf1bit), 1).added.toHex(' '), QByteArray("01 00 00"));
    InitCompressor();
    EXPECT_EQ(Encode(TBitmap(8, 1, pf1bit), 1).result, 3u);
}

TEST(PixelPacking, PacksTheFourGreysOfEachFormat)
{
    // Four pixels black, grey, silver, white in every format; the expected byte is 0x1B.
    TBitmap four(4, 1, pf4bit);
    // pf4bit maps an index to a field by dividing by 4: 0/4=0, 7/4=1, 8/4=2, 15/4=3. Packed high
    // bits first, this gives 00 01 10 11 = 0x1B.
    const int indices[4] = {0, 7, 8, 15};
    for (int x = 0; x < 4; ++x)
        four.SetPixelIndex(x, 0, indices[x]);

    TBitmap eight(4, 1, pf8bit);
    // Pure red has the luminance (77 * 255) >> 8 = 76: grey. Index 9 is past the palette.
    eight.SetPalette({{0, 0, 0}, {255, 0, 0}, {192, 192, 192}});
    // Index 0 is black and gives 0. Index 1 is red, luminance 76, giving 1. Index 2 is silver:
    // (77+150+29)*192 >> 8 = 192, giving 2. Index 9 has no palette entry and gives 3.
    const int eightIndices[4] = {0, 1, 2, 9};
    for (int x = 0; x < 4; ++x)
        eight.SetPixelIndex(x, 0, eightIndices[x]);

    // pf24bit looks at blue alone.
    TBitmap rgb(4, 1, pf24bit);
    // Blue values 64, 65, 200 and 225 give levels 0, 1, 2 and 3. The red and green values in each
    // entry make no difference.
    const TPaletteEntry colours[4] = {{255, 255, 64}, {0, 0, 65}, {0, 255, 200}, {0, 0, 225}};
    for (int x = 0; x < 4; ++x)
        rgb.SetPixelColor(x, 0, colours[x]);

    for (const TBitmap* bitmap : {&four, &eight, &rgb}) {
        const WolfImage image = EncodeAndDecode(*bitmap, 2);
        // Four pixels at 2 bits fill exactly one byte per row.
        ASSERT_EQ(image.rows.size(), 1);
        EXPECT_EQ(uint8_t(image.rows[0]), 0x1B) << int(bitmap->PixelFormat());
    }
}

TEST(PixelPacking, RejectsWhatItCannotPackAndWritesNothing)
{
    struct Case {
        const char* name;
        TBitmap bitmap;
        uint16_t bits;
    };
    // Every other case in this file packs at widths of 8 or 2408 for pf1bit, even widths for
    // pf4bit, and 4 or 1204 for pf8bit and pf24bit. Each case here differs by one thing: format
    // against bit depth, a depth other than 1 or 2, an unaccepted width, or an empty bitmap.
    const Case cases[] = {
        {"1 bit from pf4bit", TBitmap(8, 2, pf4bit), 1},
        {"2 bits from pf1bit", TBitmap(8, 2, pf1bit), 2},
        {"3 bits", TBitmap(8, 2, pf4bit), 3},
        {"0 bits", TBitmap(8, 2, pf1bit), 0},
        {"pf1bit 604 wide", TBitmap(604, 2, pf1bit), 1},
        {"pf4bit odd width", TBitmap(7, 2, pf4bit), 2},
        {"pf8bit 6 wide", TBitmap(6, 2, pf8bit), 2},
        {"pf24bit 6 wide", TBitmap(6, 2, pf24bit), 2},
        {"no rows", TBitmap(8, 0, pf1bit), 1},
        {"no columns", TBitmap(0, 3, pf4bit), 2},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(CanEncodeBitmap(c.bitmap, c.bits)) << c.name;
        // Encode is still called, to show that a refusal returns 0 and writes no byte.
        const Encoded e = Encode(c.bitmap, c.bits);
        EXPECT_EQ(e.result, 0u) << c.name;
        EXPECT_TRUE(e.added.isEmpty()) << c.name;
    }
}

TEST(PixelPacking, ShortFourBitRowsEndInWhiteFields)
{
    // 6 pixels: two bytes per row, the second holding pixels 4 and 5 and two white
    // fields, whatever the row's alignment bytes hold.
    TBitmap page(6, 3, pf4bit);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x)
            page.SetPixelIndex(x, y, (x + y) % 2 ? 0 : 8);
        // Six 4-bit pixels fill three bytes, so byte 3 lies past the pixels. Setting it to 0x00,
        // 0x10 and 0x20 shows the output ignores it.
        page.ScanLine(y)[3] = uint8_t(0x10 * y); // alignment byte: black, then other junk
    }
    const WolfImage image = EncodeAndDecode(page, 2);
    ASSERT_EQ(image.bytesPerRow, 2);
    // In row 0, even x gives field 2 and odd x gives field 0, so the row is 2,0,2,0 = 0x88. Pixels
    // 4 and 5 plus two white fields make 2,0,3,3 = 0x8F. Row 1 is shifted: 0x22 then 0,2,3,3 =
    // 0x2F.
    EXPECT_EQ(image.rows.toHex(' '), QByteArray("88 8f 22 2f 88 8f"));
}

TEST(PixelPacking, EveryFormatRoundTripsPixelForPixel)
{
    // Larger than one encoder buffer (262144 bytes) and rows that do not divide it, so
    // rows are split between two fills of the buffer.
    struct Case {
        const char* name;
        int width, height;
        TPixelFormat format;
        uint16_t bits;
    };
    const Case cases[] = {
        {"pf1bit", 2408, 900, pf1bit, 1},
        {"pf4bit", 2404, 500, pf4bit, 2},
        {"pf4bit 4k+2", 602, 40, pf4bit, 2},
        {"pf8bit", 1204, 40, pf8bit, 2},
        {"pf24bit", 2404, 450, pf24bit, 2},
    };
    // A fixed seed makes every run, and any failure, repeat the same pixels.
    QRandomGenerator rng(11);
    std::vector<TPaletteEntry> palette;
    // With 200 entries, random 8-bit indices from 200 to 255 fall past the palette and exercise
    // the level-3 case.
    for (int i = 0; i < 200; ++i)
        palette.push_back({uint8_t(rng.bounded(256)), uint8_t(rng.bounded(256)), uint8_t(rng.bounded(256))});
    for (const Case& c : cases) {
        TBitmap bitmap(c.width, c.height, c.format);
        if (c.format == pf8bit)
            bitmap.SetPalette(palette);
        std::function<int(int, int)> expected; // the field each pixel must give
        for (int y = 0; y < c.height; ++y) {
            uint8_t* row = bitmap.ScanLine(y);
            // Fills only the pixel bytes of each row, ceil(width * bits per pixel / 8). For
            // pf24bit at width 2404 that is 7212 bytes.
            for (size_t i = 0; i < (size_t(c.width) * size_t(TBitmap::BitsPerPixel(c.format)) + 7) / 8; ++i)
                row[i] = uint8_t(rng.bounded(256));
        }
        switch (c.format) {
        // At 1 bit the field is the inverse of the index: index 0 gives 1 and index 1 gives 0.
        case pf1bit: expected = [&](int x, int y) { return 1 - bitmap.PixelIndex(x, y); }; break;
        case pf4bit: expected = [&](int x, int y) { return bitmap.PixelIndex(x, y) / 4; }; break;
        case pf8bit:
            expected = [&](int x, int y) {
                const size_t index = size_t(bitmap.PixelIndex(x, y));
                if (index >= palette.size())
                    return 3;
                const TPaletteEntry p = palette[index];
                // The weights sum to 256, so the shift keeps the luminance within 0..255.
                return LevelOfGrey((77 * p.red + 150 * p.green + 29 * p.blue) >> 8);
            };
            break;
        case pf24bit: expected = [&](int x, int y) { return LevelOfGrey(bitmap.PixelColor(x, y).blue); }; break;
        }
        const WolfImage image = EncodeAndDecode(bitmap, c.bits);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                wrong += image.Field(x, y) != expected(x, y);
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(PixelPacking, EqualPagesGiveEqualBytes)
{
    TBitmap a(10, 4, pf4bit);
    TBitmap b(10, 4, pf4bit);
    for (int y = 0; y < 4; ++y) {
        // Both pages get the same diagonal pixels. Ten 4-bit pixels fill bytes 0 to 4, so byte 5
        // only carries alignment.
        a.SetPixelIndex(y, y, 0);
        b.SetPixelIndex(y, y, 0);
        a.ScanLine(y)[5] = 0x00; // differing alignment bytes
        b.ScanLine(y)[5] = 0xA7;
    }
    EXPECT_EQ(Encode(a, 2).added, Encode(b, 2).added);
}
