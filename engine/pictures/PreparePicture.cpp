/*
 * Fits a decoded picture into a box, then can lower it to black and white or to four greys.
 * FitPictureSize works out the proportional size with rounded integer arithmetic. When it reports
 * a change, PreparePicture resamples into a new pf24bit bitmap with the Lanczos3 entry of
 * ResampleFilters. The colour step runs ReduceColors with Stucki dithering and repacks its 8-bit
 * index bitmap.
 */
#include "engine/pictures/PreparePicture.h"

#include "engine/pictures/ReduceColors.h"
#include "engine/pictures/Resample.h"

#include <algorithm>
#include <cstdint>

namespace {

// a * b / c with a 64-bit product, rounded to nearest, halves away from zero.
int64_t MulDivRounded(int64_t a, int64_t b, int64_t c)
{
    // The magnitude is rounded and the sign put back, so halves go away from zero: 7 * 1 / 2 gives
    // 4 and -7 * 1 / 2 gives -4.
    const int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    const int64_t n = product < 0 ? -product : product, d = c < 0 ? -c : c;
    const int64_t q = (n + d / 2) / d;
    return negative ? -q : q;
}

} // namespace

bool FitPictureSize(int width, int height, int maxWidth, int maxHeight, bool enlarge, int& fitWidth,
                    int& fitHeight)
{
    fitWidth = width;
    fitHeight = height;
    if (maxWidth <= 0 || maxHeight <= 0 || width <= 0 || height <= 0)
        return false;
    if (width <= maxWidth && height <= maxHeight && !enlarge)
        return false;
    // The box is relatively wider than the picture, so height limits: 300x400 in a 200x200 box
    // gives 150x200.
    if (double(maxWidth) / double(maxHeight) >= double(width) / double(height)) {
        fitHeight = maxHeight;
        // Keeps extreme shapes visible: 1x1000 into 100x10 computes a width of 0, which is raised
        // to 1.
        fitWidth = int(std::max<int64_t>(1, MulDivRounded(width, maxHeight, height)));
    } else {
        fitWidth = maxWidth;
        fitHeight = int(std::max<int64_t>(1, MulDivRounded(height, maxWidth, width)));
    }
    return true;
}

void PreparePicture(TBitmap& picture, int maxWidth, int maxHeight, bool enlarge, int colorMode)
{
    int fitWidth = 0, fitHeight = 0;
    if (FitPictureSize(picture.Width(), picture.Height(), maxWidth, maxHeight, enlarge, fitWidth, fitHeight)) {
        TBitmap fitted(fitWidth, fitHeight, pf24bit);
        const TResampleFilter& lanczos = ResampleFilters[kLanczos3Filter];
        ResampleBitmap(picture, fitted, lanczos.Kernel, lanczos.Support);
        picture = std::move(fitted);
    }
    if (colorMode == 1) {
        const TBitmap reduced = ReduceColors(picture, TReductionMode::rdMonochrome, TDitherKind::dkStucki);
        TBitmap mono(reduced.Width(), reduced.Height(), pf1bit); // index 0 black, 1 white, as reduced
        for (int y = 0; y < reduced.Height(); ++y) {
            const uint8_t* in = reduced.ScanLine(y);
            for (int x = 0; x < reduced.Width(); ++x)
                mono.SetPixelIndex(x, y, in[x]);
        }
        picture = std::move(mono);
    } else if (colorMode == 2) {
        TBitmap reduced = ReduceColors(picture, TReductionMode::rdGray4, TDitherKind::dkStucki);
        // Back to 24 bits, so each pixel holds its grey rather than a palette index.
        reduced.SetPixelFormat(pf24bit);
        picture = std::move(reduced);
    }
}
