#include "engine/pictures/ReduceColors.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TBitmap Picture(const std::vector<std::vector<TPaletteEntry>>& rows)
{
    TBitmap b(int(rows[0].size()), int(rows.size()), pf24bit);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetPixelColor(x, y, rows[size_t(y)][size_t(x)]);
    return b;
}

TPaletteEntry G(int v)
{
    return {uint8_t(v), uint8_t(v), uint8_t(v)};
}

std::vector<std::vector<int>> Indices(const TBitmap& b)
{
    std::vector<std::vector<int>> out(size_t(b.Height()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            out[size_t(y)].push_back(b.ScanLine(y)[x]);
    return out;
}

const TDitherKind kAllDitherers[] = {TDitherKind::dkNearest,    TDitherKind::dkFloydSteinberg,
                                     TDitherKind::dkStucki,     TDitherKind::dkSierra,
                                     TDitherKind::dkJaJuNi,     TDitherKind::dkSteveArche,
                                     TDitherKind::dkBurkes};

// Answers every colour with itself, so no error arises, except at one call, where it
// answers a given colour and so makes an error. Records the red asked at each call.
class InjectingLookup : public TColorLookup {
public:
    InjectingLookup(int injectAt, TPaletteEntry answer) : injectAt_(injectAt), answer_(answer)
    {
        colorCount_ = 256;
    }
    int FindColor(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) override
    {
        chosen = int(asked.size()) == injectAt_ ? answer_ : TPaletteEntry{red, green, blue};
        asked.push_back(red);
        return chosen.red;
    }
    std::vector<int> asked;

private:
    int injectAt_;
    TPaletteEntry answer_;
};

// Walks a width x height picture of one grey through a ditherer; the asked values by
// position.
std::vector<std::vector<int>> Walk(TDitherEngine& d, InjectingLookup& lookup, int width, int height, int value)
{
    std::vector<std::vector<int>> asked(size_t(height), std::vector<int>(size_t(width), -1));
    TPaletteEntry chosen;
    for (int y = 0; y < height; ++y) {
        for (int x = d.Column(); x >= 0 && x < width; x = d.Column()) {
            d.MapPixel(uint8_t(value), uint8_t(value), uint8_t(value), chosen);
            asked[size_t(y)][size_t(x)] = lookup.asked.back();
        }
        d.StartNextRow();
    }
    return asked;
}

} // namespace

TEST(ReduceColors, MonochromeByLuminance)
{
    const TBitmap src = Picture({{G(127), G(128), {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}});
    TBitmap copy = src;
    const TBitmap out = ReduceColors(copy, TReductionMode::rdMonochrome, TDitherKind::dkNearest);
    EXPECT_EQ(Indices(out), (std::vector<std::vector<int>>{{0, 1, 0, 1, 0}}));
}

TEST(ReduceColors, ResultIsEightBitWithAFullPalette)
{
    struct Case {
        TReductionMode mode;
        std::vector<TPaletteEntry> colours;
    };
    const Case cases[] = {
        {TReductionMode::rdMonochrome, {G(0), G(255)}},
        {TReductionMode::rdGray4, {G(0), G(128), G(192), G(255)}},
        {TReductionMode::rdDefaultPalette, TBitmap::StandardPalette16()},
    };
    for (const Case& c : cases) {
        TBitmap src(3, 2, pf4bit);
        const TBitmap out = ReduceColors(src, c.mode, TDitherKind::dkStucki);
        EXPECT_EQ(src.PixelFormat(), pf24bit);
        EXPECT_EQ(out.PixelFormat(), pf8bit);
        EXPECT_EQ(out.Width(), 3);
        EXPECT_EQ(out.Height(), 2);
        std::vector<TPaletteEntry> expected = c.colours;
        expected.resize(256, TPaletteEntry{});
        EXPECT_EQ(out.Palette(), expected);
        EXPECT_EQ(out.PixelColor(2, 1), G(255)); // the white source stays white
    }
}

TEST(ReduceColors, NoneIsATwentyFourBitCopyAndLeavesTheSource)
{
    TBitmap src(2, 1, pf8bit);
    src.SetPalette({{0, 0, 0}, {9, 8, 7}});
    src.SetPixelIndex(1, 0, 1);
    const TBitmap out = ReduceColors(src, TReductionMode::rdNone, TDitherKind::dkStucki);
    EXPECT_EQ(src.PixelFormat(), pf8bit);
    EXPECT_EQ(out.PixelFormat(), pf24bit);
    EXPECT_EQ(out.PixelColor(1, 0), (TPaletteEntry{9, 8, 7}));
}

TEST(ReduceColors, PaletteColoursComeOutUnchangedWithEveryDitherer)
{
    const TBitmap grey4 = Picture({{G(0), G(128), G(192), G(255)}, {G(255), G(0), G(192), G(128)},
                                   {G(192), G(192), G(0), G(0)}});
    for (TDitherKind kind : kAllDitherers) {
        TBitmap src = grey4;
        EXPECT_EQ(Indices(ReduceColors(src, TReductionMode::rdGray4, kind)),
                  (std::vector<std::vector<int>>{{0, 1, 2, 3}, {3, 0, 2, 1}, {2, 2, 0, 0}}))
            << int(kind);
    }
}

TEST(ReduceColors, InvalidValuesAndEmptyPicturesAreErrors)
{
    struct Case {
        int width;
        TReductionMode mode;
        TDitherKind dither;
        const char* message;
    };
    const Case cases[] = {
        {2, TReductionMode(4), TDitherKind::dkStucki, "Invalid reduction mode"},
        {2, TReductionMode::rdGray4, TDitherKind(7), "Invalid dither kind"},
        {0, TReductionMode::rdGray4, TDitherKind::dkStucki, "Invalid image dimensions"},
    };
    for (const Case& c : cases) {
        TBitmap src(c.width, 2, pf24bit);
        try {
            ReduceColors(src, c.mode, c.dither);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const GIFException& e) {
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
    }
}

// Every ditherer walks serpentine, and the walk decides both where errors go and which
// colour of a lookup cell is asked first. Greys 160 and 167 share a cell; 160 lies as
// far from 128 as from 192 (the lower index wins), 167 is nearer 192.
TEST(ReduceColors, TheWalkDecidesCacheAndErrors)
{
    struct Case {
        const char* name;
        TReductionMode mode;
        TDitherKind dither;
        std::vector<std::vector<TPaletteEntry>> rows;
        std::vector<std::vector<int>> expected;
    };
    const TReductionMode gray4 = TReductionMode::rdGray4, mono = TReductionMode::rdMonochrome;
    const TDitherKind nearest = TDitherKind::dkNearest, stucki = TDitherKind::dkStucki;
    const Case cases[] = {
        {"cache: 160 first", gray4, nearest, {{G(160), G(167)}}, {{1, 1}}},
        {"cache: 167 first", gray4, nearest, {{G(167), G(160)}}, {{2, 2}}},
        {"cache: second row from the right", gray4, nearest, {{G(0), G(0)}, {G(160), G(167)}}, {{0, 0}, {2, 2}}},
        {"cache: third row from the left", gray4, nearest, {{G(0), G(0)}, {G(0), G(0)}, {G(160), G(167)}},
         {{0, 0}, {0, 0}, {1, 1}}},
        // One row goes left to right: 100 becomes black and lifts 120 to 139, white.
        {"error: one row", mono, stucki, {{G(100), G(120)}}, {{0, 1}}},
        {"error: one row, reversed", mono, stucki, {{G(120), G(100)}}, {{0, 0}}},
        // The second row starts at its right end, so the 100 there lifts the 120.
        {"error: second row", mono, stucki, {{G(255), G(255)}, {G(120), G(100)}}, {{1, 1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        TBitmap src = Picture(c.rows);
        EXPECT_EQ(Indices(ReduceColors(src, c.mode, c.dither)), c.expected) << c.name;
    }
}

TEST(ReduceColors, FastLookupFirstPaletteColourOfACellAndLowestIndexOnTies)
{
    TFastColorLookup lookup({G(10), G(30), G(0), G(1)});
    TPaletteEntry chosen;
    EXPECT_EQ(lookup.ColorCount(), 4);
    EXPECT_EQ(lookup.FindColor(1, 1, 1, chosen), 2); // 0 and 1 share a cell; 0 was listed first
    EXPECT_EQ(chosen, G(0));
    EXPECT_EQ(lookup.FindColor(20, 20, 20, chosen), 0); // 10 and 30 are equally far
    EXPECT_EQ(lookup.FindColor(23, 23, 23, chosen), 0); // same cell as 20: cached
    EXPECT_EQ(lookup.FindColor(24, 24, 24, chosen), 1); // next cell
    EXPECT_EQ(chosen, G(30));
}

// With divisor 42 the correction is (a + 21) / 42, truncated toward zero. An error
// made at the first pixel of a 3-wide picture reaches the last pixel of the third row
// with weight 1 and nothing else reaches it, so the accumulator there is the error.
TEST(ReduceColors, StuckiCorrectionTruncatesTowardZero)
{
    const struct {
        int accumulator;
        int correction;
    } cases[] = {{20, 0}, {21, 1}, {-62, 0}, {-63, -1}};
    for (const auto& c : cases) {
        InjectingLookup lookup(0, G(100 - c.accumulator));
        TStuckiDitherer d(3, lookup);
        EXPECT_EQ(Walk(d, lookup, 3, 3, 100)[2][2], 100 + c.correction) << c.accumulator;
    }
}

// One error of 100 made at column 3 of the first row; every other pixel is answered
// with its own colour, so the value asked at each later pixel shows the share it got:
// 100 + (100 w + divisor / 2) / divisor. The grids are the weights by row below and
// offset -3..+3 along the first row's walk.
TEST(ReduceColors, EveryDithererSpreadsItsWeights)
{
    using Grid = std::vector<std::vector<int>>;
    struct Case {
        TDitherKind kind;
        int divisor;
        Grid weights;
    };
    const Case cases[] = {
        {TDitherKind::dkNearest, 1, {}},
        {TDitherKind::dkFloydSteinberg, 16, {{0, 0, 0, 0, 7, 0, 0}, {0, 0, 3, 5, 1, 0, 0}}},
        {TDitherKind::dkStucki, 42, {{0, 0, 0, 0, 8, 4, 0}, {0, 2, 4, 8, 4, 2, 0}, {0, 1, 2, 4, 2, 1, 0}}},
        {TDitherKind::dkSierra, 32, {{0, 0, 0, 0, 5, 3, 0}, {0, 2, 4, 5, 4, 2, 0}, {0, 0, 2, 3, 2, 0, 0}}},
        {TDitherKind::dkJaJuNi, 48, {{0, 0, 0, 0, 7, 5, 0}, {0, 3, 5, 7, 5, 3, 0}, {0, 1, 3, 5, 3, 1, 0}}},
        {TDitherKind::dkSteveArche, 200,
         {{0, 0, 0, 0, 0, 32, 0}, {12, 0, 26, 0, 30, 0, 16}, {0, 12, 0, 26, 0, 12, 0}, {5, 0, 12, 0, 12, 0, 5}}},
        {TDitherKind::dkBurkes, 32, {{0, 0, 0, 0, 8, 4, 0}, {0, 2, 4, 8, 4, 2, 0}}},
    };
    for (const Case& c : cases) {
        InjectingLookup lookup(3, G(0));
        const std::unique_ptr<TDitherEngine> d = CreateDitherer(c.kind, 7, lookup);
        const Grid asked = Walk(*d, lookup, 7, 5, 100);
        for (int row = 0; row < 5; ++row)
            for (int x = 0; x < 7; ++x) {
                const int w = size_t(row) < c.weights.size() ? c.weights[size_t(row)][size_t(x)] : 0;
                EXPECT_EQ(asked[size_t(row)][size_t(x)], 100 + (100 * w + c.divisor / 2) / c.divisor)
                    << "kind " << int(c.kind) << " row " << row << " column " << x;
            }
    }
}

// Shares falling past the edges of tiny pictures must stay inside the error rows.
TEST(ReduceColors, EveryDithererOnTinyPictures)
{
    for (TDitherKind kind : kAllDitherers)
        for (int w = 1; w <= 3; ++w)
            for (int h = 1; h <= 4; ++h) {
                TBitmap src(w, h, pf24bit);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        src.SetPixelColor(x, y, G((x * 97 + y * 61) % 256));
                for (TReductionMode mode : {TReductionMode::rdMonochrome, TReductionMode::rdGray4}) {
                    TBitmap copy = src;
                    const TBitmap out = ReduceColors(copy, mode, kind);
                    ASSERT_EQ(out.Width(), w);
                    ASSERT_EQ(out.Height(), h);
                }
            }
}
