#pragma once
// Ditherers of the colour reduction. Every one walks the rows serpentine (row 0
// left to right, row 1 right to left, ...); the error-diffusion kinds spread each
// pixel's error over the pixels ahead in the walk and in the rows below.

#include "engine/pictures/ColorLookup.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

enum class TDitherKind : uint8_t {
    dkNearest = 0,
    dkFloydSteinberg = 1,
    dkStucki = 2,
    dkSierra = 3,
    dkJaJuNi = 4,
    dkSteveArche = 5,
    dkBurkes = 6,
};

// Nearest colour without diffusion; the base of the family.
class TDitherEngine {
public:
    TDitherEngine(int width, TColorLookup& lookup) : lookup_(lookup), width_(width) {}
    virtual ~TDitherEngine() = default;
    TDitherEngine(const TDitherEngine&) = delete;
    TDitherEngine& operator=(const TDitherEngine&) = delete;

    // The palette index for the pixel at the current column; `chosen` receives its
    // colour. Steps the current column one pixel along the walk.
    virtual int MapPixel(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen);
    // Turns the walk and starts at the new row's first column.
    virtual void StartNextRow();
    // Maps one whole row along the walk: `in` holds B, G, R pixels, `out` receives
    // the indices. Does not start the next row.
    virtual void MapRow(const uint8_t* in, uint8_t* out);

    int Column() const { return column_; }
    int Direction() const { return direction_; }
    int Width() const { return width_; }

protected:
    void StepColumn() { column_ += direction_; }
    void SetColumn(int column) { column_ = column; }
    TColorLookup& Lookup() const { return lookup_; }

private:
    TColorLookup& lookup_; // not owned
    int width_;
    int direction_ = 1;
    int column_ = 0;
};

// One share of a pixel's error: `row` rows below (0 = the walked row), `offset`
// pixels along the walk.
struct TDiffusionWeight {
    int row;
    int offset;
    int weight;
};

// Error diffusion by a table of weights that sum to the divisor. Errors are kept
// multiplied by their weights; a pixel is corrected by (a + divisor / 2) / divisor,
// truncated toward zero, only when it is read. Each channel diffuses on its own; a
// pixel's errors take four cells (the fourth stays 0), so that one share is one
// vector added to memory.
class TErrorDiffusionDitherer : public TDitherEngine {
public:
    TErrorDiffusionDitherer(int width, TColorLookup& lookup, std::span<const TDiffusionWeight> weights,
                            int divisor);
    int MapPixel(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) override;
    void StartNextRow() override;
    void MapRow(const uint8_t* in, uint8_t* out) override;

private:
    struct Share;
    template <class LookupType>
    static int Diffuse(LookupType& lookup, int divisor, int32_t* walked, const Share* shares, size_t shareCount,
                       bool narrow, uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen);
    template <class LookupType>
    void DiffuseRow(LookupType& lookup, const uint8_t* in, uint8_t* out);
    void AimShares();

    struct Share {
        ptrdiff_t delta = 0; // from the current cell of the walked row, for this row's walk
        int weight = 0;
        alignas(16) int16_t lanes[8] = {}; // the weight in each lane, for vector products
    };
    std::vector<TDiffusionWeight> weights_;
    std::vector<Share> shares_;
    int divisor_;
    bool narrow_ = true; // every weight times an error (-255..255) fits 16 bits
    int guard_ = 0; // pixels beyond each edge that take the shares falling off the picture
    size_t rowCells_ = 0;
    std::vector<int32_t> cells_;  // every error row, kCellInts per pixel
    std::vector<int32_t*> rows_;  // into cells_; rows_[0] is the walked row
};

class TFloydSteinbergDitherer : public TErrorDiffusionDitherer {
public:
    TFloydSteinbergDitherer(int width, TColorLookup& lookup);
};
class TStuckiDitherer : public TErrorDiffusionDitherer {
public:
    TStuckiDitherer(int width, TColorLookup& lookup);
};
class TSierraDitherer : public TErrorDiffusionDitherer {
public:
    TSierraDitherer(int width, TColorLookup& lookup);
};
class TJaJuNiDitherer : public TErrorDiffusionDitherer {
public:
    TJaJuNiDitherer(int width, TColorLookup& lookup);
};
class TSteveArcheDitherer : public TErrorDiffusionDitherer {
public:
    TSteveArcheDitherer(int width, TColorLookup& lookup);
};
class TBurkesDitherer : public TErrorDiffusionDitherer {
public:
    TBurkesDitherer(int width, TColorLookup& lookup);
};

// The ditherer of a kind; nullptr for a value outside the enumeration.
std::unique_ptr<TDitherEngine> CreateDitherer(TDitherKind kind, int width, TColorLookup& lookup);
