/*
 * Error diffusion keeps one row of int32 cells per table row, reached through rows_, where
 * rows_[0] is the row being walked. Each pixel adds its stored correction to its colour, asks the
 * lookup for a colour, and adds error times weight into the cells its shares aim at. StartNextRow
 * clears the walked row, rotates it to the bottom, turns the walk and re-aims the shares, so it
 * must run between rows. MapRow dispatches on the lookup's concrete type, so the per-pixel loop
 * calls it directly.
 */
#include "engine/pictures/DitherEngine.h"

#include <algorithm>
#include <cstdlib>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Cells of one pixel's errors: red, green, blue and an unused fourth.
constexpr ptrdiff_t kCellInts = 4;

} // namespace

// Only the lookup decides here; no error is carried from pixel to pixel.
int TDitherEngine::MapPixel(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen)
{
    const int index = lookup_.FindColor(red, green, blue, chosen);
    StepColumn();
    return index;
}

void TDitherEngine::MapRow(const uint8_t* in, uint8_t* out)
{
    TPaletteEntry chosen;
    // MapPixel advances column_, so the loop rereads it. The walk stops one step past an edge (-1
    // or width), and nothing more maps until StartNextRow.
    for (int x = column_; x >= 0 && x < width_; x = column_) {
        const uint8_t* p = in + 3 * size_t(x);
        // Input bytes are B, G, R. Out is indexed by x, so indices land in image order whichever
        // way the walk runs.
        out[x] = uint8_t(MapPixel(p[2], p[1], p[0], chosen));
    }
}

void TDitherEngine::StartNextRow()
{
    // Row 0 needs no call: it starts with direction 1 and column 0. Each call then flips the walk.
    direction_ = -direction_;
    column_ = direction_ > 0 ? 0 : width_ - 1;
}

TErrorDiffusionDitherer::TErrorDiffusionDitherer(int width, TColorLookup& lookup,
                                                 std::span<const TDiffusionWeight> weights, int divisor)
    : TDitherEngine(width, lookup), weights_(weights.begin(), weights.end()), divisor_(divisor)
{
    // rowsBelow is the deepest row any share reaches, and guard_ the widest sideways offset.
    // narrow_ holds while every weight is at most 128, since 128 x 255 = 32640 fits int16 but 129
    // x 255 does not.
    int rowsBelow = 0;
    for (const TDiffusionWeight& w : weights_) {
        rowsBelow = std::max(rowsBelow, w.row);
        guard_ = std::max(guard_, std::abs(w.offset));
        narrow_ = narrow_ && std::abs(w.weight) <= 128;
    }
    // For example, Floyd-Steinberg (guard 1) at width 100 gives (100 + 2) x 4 = 408 cells per row,
    // over two rows.
    rowCells_ = (size_t(std::max(width, 0)) + 2 * size_t(guard_)) * kCellInts;
    cells_.assign(rowCells_ * (size_t(rowsBelow) + 1), 0);
    // rows_ points into one block, so rotating rows_ later renames rows without moving any error.
    for (int r = 0; r <= rowsBelow; ++r)
        rows_.push_back(cells_.data() + size_t(r) * rowCells_);
    AimShares();
}

void TErrorDiffusionDitherer::AimShares()
{
    shares_.clear();
    for (const TDiffusionWeight& w : weights_) {
        Share& share = shares_.emplace_back();
        // delta is a distance in ints. Its row part changes as rows_ rotates, and its offset part
        // flips with the walk, so shares must be re-aimed after every turn. Offset 1, walking
        // right to left, lands 4 cells back.
        share.delta = (rows_[size_t(w.row)] - rows_[0]) + ptrdiff_t(w.offset) * Direction() * kCellInts;
        share.weight = w.weight;
        std::fill(std::begin(share.lanes), std::end(share.lanes), int16_t(w.weight));
    }
    // Each share has a cell of its own, so their order is free: equal weights side by
    // side let one product serve them all.
    std::stable_sort(shares_.begin(), shares_.end(), [](const Share& a, const Share& b) { return a.weight < b.weight; });
}

namespace {

// The correction of an accumulator: (a + d / 2) / d, truncated toward zero. The
// family's divisors are spelled out so that each becomes a multiplication.
inline int Correction(int a, int d)
{
    // Adding d / 2 rounds positive halves up. With d 16, an accumulated 21 gives (21 + 8) / 16 =
    // 1, while -9 gives -1 / 16 = 0.
    switch (d) {
    case 16: return (a + 8) / 16;
    case 32: return (a + 16) / 32;
    case 42: return (a + 21) / 42;
    case 48: return (a + 24) / 48;
    case 200: return (a + 100) / 200;
    default: return (a + d / 2) / d;
    }
}

} // namespace

// One pixel at the cell `walked` of the walked row. Everything arrives as arguments
// so that the row loop can keep it in registers; the lookup's own type is known
// there, so its FindColor is inlined.
template <class LookupType>
[[gnu::always_inline]] inline int TErrorDiffusionDitherer::Diffuse(LookupType& lookup, int divisor, int32_t* walked,
                                                                   const Share* shares, size_t shareCount,
                                                                   bool narrow, uint8_t red, uint8_t green,
                                                                   uint8_t blue, TPaletteEntry& chosen)
{
    // Spelled out per channel: a loop here kept the values in memory.
    const int wanted[3] = {std::clamp(red + Correction(walked[0], divisor), 0, 255),
                           std::clamp(green + Correction(walked[1], divisor), 0, 255),
                           std::clamp(blue + Correction(walked[2], divisor), 0, 255)};
    TPaletteEntry c;
    const int index = lookup.FindColor(uint8_t(wanted[0]), uint8_t(wanted[1]), uint8_t(wanted[2]), c);
    chosen = c;
    // The error is what the chosen colour missed by, per channel. It is stored times each weight,
    // not divided, until a pixel reads it.
    const int error[3] = {wanted[0] - c.red, wanted[1] - c.green, wanted[2] - c.blue};
    // An exact hit has nothing to spread, so no cell changes.
    if (error[0] == 0 && error[1] == 0 && error[2] == 0)
        return index;
#ifdef __SSE2__
    if (narrow) {
        // Products in 16 bits, widened to 32 with their sign; the fourth lane adds 0.
        const __m128i errors = _mm_setr_epi16(int16_t(error[0]), int16_t(error[1]), int16_t(error[2]), 0, 0, 0, 0, 0);
        __m128i wide = _mm_setzero_si128();
        for (size_t k = 0; k < shareCount; ++k) {
            // Because shares are sorted by weight, a run of equal weights reuses the product from
            // the previous share.
            if (k == 0 || shares[k].weight != shares[k - 1].weight) {
                const __m128i weights = _mm_load_si128(reinterpret_cast<const __m128i*>(shares[k].lanes));
                const __m128i product = _mm_mullo_epi16(errors, weights);
                // Interleaving the product with itself and shifting each 32-bit lane right by 16
                // sign-extends red, green, blue and 0 to int32.
                wide = _mm_srai_epi32(_mm_unpacklo_epi16(product, product), 16);
            }
            // delta may land in the guard cells past either edge or in a row below. One unaligned
            // add updates all four cells, and the fourth gets 0.
            auto* target = reinterpret_cast<__m128i*>(walked + shares[k].delta);
            _mm_storeu_si128(target, _mm_add_epi32(_mm_loadu_si128(target), wide));
        }
        return index;
    }
#else
    (void)narrow;
#endif
    // This is the path for any weight over 128, or for builds without SSE2.
    for (size_t k = 0; k < shareCount; ++k) {
        const int weight = shares[k].weight;
        int32_t* target = walked + shares[k].delta;
        target[0] += error[0] * weight;
        target[1] += error[1] * weight;
        target[2] += error[2] * weight;
    }
    return index;
}

template <class LookupType>
void TErrorDiffusionDitherer::DiffuseRow(LookupType& lookup, const uint8_t* in, uint8_t* out)
{
    // Local copies: the byte stores into `out` could alias any member.
    constexpr size_t kMaxShares = 16;
    // The tables below have at most 12 weights, within the 16 copied.
    Share shares[kMaxShares];
    const size_t count = std::min(shares_.size(), kMaxShares);
    std::copy(shares_.begin(), shares_.begin() + ptrdiff_t(count), shares);
    if (count < shares_.size()) { // no table is that large; stay correct anyway
        TDitherEngine::MapRow(in, out);
        return;
    }
    // These are read once; the loop steps its own x and stores the end column afterwards.
    const int divisor = divisor_, width = Width(), step = Direction();
    const bool narrow = narrow_;
    // cells is pixel 0's cell, past the guard, so cells + 4x belongs to pixel x, and offsets up to
    // guard_ either side stay inside the row.
    int32_t* const cells = rows_[0] + ptrdiff_t(guard_) * kCellInts;
    TPaletteEntry chosen;
    int x = Column();
    for (; x >= 0 && x < width; x += step) {
        const uint8_t* p = in + 3 * size_t(x);
        out[x] = uint8_t(Diffuse(lookup, divisor, cells + ptrdiff_t(x) * kCellInts, shares, count, narrow, p[2], p[1],
                                 p[0], chosen));
    }
    // x ends one step past the edge, the same column the base MapRow leaves.
    SetColumn(x);
}

int TErrorDiffusionDitherer::MapPixel(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen)
{
    // This does the same step as a row pixel, but uses every share and the virtual lookup.
    // Column() + guard_ locates the pixel's cell.
    const int index = Diffuse(Lookup(), divisor_, rows_[0] + ptrdiff_t(Column() + guard_) * kCellInts,
                              shares_.data(), shares_.size(), narrow_, red, green, blue, chosen);
    StepColumn();
    return index;
}

void TErrorDiffusionDitherer::MapRow(const uint8_t* in, uint8_t* out)
{
    // Both lookup classes are final, so these casts let DiffuseRow be instantiated for the exact
    // type and inline FindColor. Any other lookup uses the virtual call.
    if (auto* fast = dynamic_cast<TFastColorLookup*>(&Lookup()))
        DiffuseRow(*fast, in, out);
    else if (auto* mono = dynamic_cast<TMonochromeLookup*>(&Lookup()))
        DiffuseRow(*mono, in, out);
    else
        DiffuseRow(Lookup(), in, out);
}

void TErrorDiffusionDitherer::StartNextRow()
{
    // Every error in the walked row has now been read. Clearing it before the rotation turns it
    // into the fresh bottom row.
    std::fill(rows_[0], rows_[0] + rowCells_, 0);
    // rows_[1] becomes the walked row, carrying what earlier pixels sent it.
    std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
    TDitherEngine::StartNextRow();
    // Re-aiming must come after both the rotation and the turn, since delta depends on each.
    AimShares();
}

namespace {

// Entries are {row, offset, weight}, and each table's weights sum to its ditherer's divisor: 7 + 3
// + 5 + 1 = 16 here.
constexpr TDiffusionWeight kFloydSteinberg[] = {
    {0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1},
};
constexpr TDiffusionWeight kStucki[] = {
    {0, 1, 8}, {0, 2, 4},
    {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
    {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1},
};
constexpr TDiffusionWeight kSierra[] = {
    {0, 1, 5}, {0, 2, 3},
    {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
    {2, -1, 2}, {2, 0, 3}, {2, 1, 2},
};
constexpr TDiffusionWeight kJaJuNi[] = {
    {0, 1, 7}, {0, 2, 5},
    {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
    {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1},
};
// This is the widest table, reaching offsets up to 3 and 3 rows below, with weights summing to
// 200.
constexpr TDiffusionWeight kSteveArche[] = {
    {0, 2, 32},
    {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
    {2, -2, 12}, {2, 0, 26}, {2, 2, 12},
    {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5},
};
constexpr TDiffusionWeight kBurkes[] = {
    {0, 1, 8}, {0, 2, 4},
    {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
};

} // namespace

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup, kFloydSteinberg, 16) {}
TStuckiDitherer::TStuckiDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup, kStucki, 42) {}
TSierraDitherer::TSierraDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup, kSierra, 32) {}
TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup, kJaJuNi, 48) {}
TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup, kSteveArche, 200) {}
TBurkesDitherer::TBurkesDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup, kBurkes, 32) {}

std::unique_ptr<TDitherEngine> CreateDitherer(TDitherKind kind, int width, TColorLookup& lookup)
{
    switch (kind) {
    case TDitherKind::dkNearest: return std::make_unique<TDitherEngine>(width, lookup);
    case TDitherKind::dkFloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case TDitherKind::dkStucki: return std::make_unique<TStuckiDitherer>(width, lookup);
    case TDitherKind::dkSierra: return std::make_unique<TSierraDitherer>(width, lookup);
    case TDitherKind::dkJaJuNi: return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case TDitherKind::dkSteveArche: return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case TDitherKind::dkBurkes: return std::make_unique<TBurkesDitherer>(width, lookup);
    }
    return nullptr;
}
