#include "engine/pictures/DitherEngine.h"

#include <algorithm>
#include <cstdlib>

int TDitherEngine::MapPixel(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen)
{
    const int index = lookup_.FindColor(red, green, blue, chosen);
    StepColumn();
    return index;
}

void TDitherEngine::StartNextRow()
{
    direction_ = -direction_;
    column_ = direction_ > 0 ? 0 : width_ - 1;
}

TErrorDiffusionDitherer::TErrorDiffusionDitherer(int width, TColorLookup& lookup,
                                                 std::span<const TDiffusionWeight> weights, int divisor)
    : TDitherEngine(width, lookup), weights_(weights.begin(), weights.end()), divisor_(divisor)
{
    int rowsBelow = 0;
    for (const TDiffusionWeight& w : weights_) {
        rowsBelow = std::max(rowsBelow, w.row);
        guard_ = std::max(guard_, std::abs(w.offset));
    }
    rows_.assign(size_t(rowsBelow) + 1, std::vector<int32_t>((size_t(width) + 2 * size_t(guard_)) * 3, 0));
}

int TErrorDiffusionDitherer::MapPixel(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen)
{
    const int column = Column();
    const int direction = Direction();
    const std::vector<int32_t>& walked = rows_[0];
    int wanted[3] = {red, green, blue};
    for (int ch = 0; ch < 3; ++ch) {
        const int32_t a = walked[size_t(Cell(column, ch))];
        wanted[ch] = std::clamp(wanted[ch] + (a + divisor_ / 2) / divisor_, 0, 255);
    }
    const int index = TDitherEngine::MapPixel(uint8_t(wanted[0]), uint8_t(wanted[1]), uint8_t(wanted[2]), chosen);
    const int error[3] = {wanted[0] - chosen.red, wanted[1] - chosen.green, wanted[2] - chosen.blue};
    for (int ch = 0; ch < 3; ++ch) {
        if (error[ch] == 0)
            continue;
        for (const TDiffusionWeight& w : weights_)
            rows_[size_t(w.row)][size_t(Cell(column + w.offset * direction, ch))] += error[ch] * w.weight;
    }
    return index;
}

void TErrorDiffusionDitherer::StartNextRow()
{
    std::fill(rows_[0].begin(), rows_[0].end(), 0);
    std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
    TDitherEngine::StartNextRow();
}

namespace {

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
