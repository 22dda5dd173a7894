#pragma once
// Separable picture scaling: every row is filtered into the new width, then every
// column of that intermediate picture into the new height. The arithmetic is fixed
// to the single-precision rules below, because dithering afterwards spreads even a
// one-level difference over many pixels.

#include "platform/Bitmap.h"
#include "platform/Errors.h"

#include <array>

using TFilterKernel = float (*)(float x);

struct TResampleFilter {
    const char* Name;
    TFilterKernel Kernel;
    float Support; // half-width: the kernel is 0 outside it
};

float BoxKernel(float x); // 1 on (-0.5, 0.5]
float TriangleKernel(float x);
float HermiteKernel(float x);
float BellKernel(float x);
float BSplineKernel(float x);
float Lanczos3Kernel(float x);
float MitchellKernel(float x); // B = C = 1/3
// sin(p) / p with p = pi * v rounded to single precision; 1 at 0.
float NormalizedSinc(float v);

// Box, Triangle, Hermite, Bell, B-Spline, Lanczos3, Mitchell, in this order.
extern const std::array<TResampleFilter, 7> ResampleFilters;
inline constexpr size_t kLanczos3Filter = 5;

// "Source bitmap too small", "Destination bitmap too small", "Picture too large to scale".
class EResampleError : public EQuillError {
public:
    using EQuillError::EQuillError;
};

// Scales Src into the size Dst has on entry. Afterwards Src is pf24bit (same picture)
// and Dst a pf24bit bitmap of that size. The first and last pixel centres of source
// and destination meet; weights are not normalised; positions past an edge are
// mirrored (and clamped when still outside). A destination side of 1 where the
// source is longer takes the mean of the source along that side.
// Throws EResampleError for a source side < 1 or a destination side < 1, leaving
// both bitmaps untouched.
void ResampleBitmap(TBitmap& Src, TBitmap& Dst, TFilterKernel Kernel, float Support);
