#pragma once
// A decoded picture made ready for the page: fitted into a box with Lanczos3 and
// reduced to the book's colours.

#include "platform/Bitmap.h"

// The size a width x height picture takes in a maxWidth x maxHeight box, keeping
// its proportions: false (size unchanged) when the box has a side below 1, or the
// picture fits and enlarge is off. Fitted sides are at least 1 pixel.
bool FitPictureSize(int width, int height, int maxWidth, int maxHeight, bool enlarge, int& fitWidth,
                    int& fitHeight);

// Fits the picture as FitPictureSize says, then reduces it with Stucki dithering:
// colour mode 1 gives a pf1bit black-and-white bitmap, 2 a pf24bit bitmap of the
// greys 0, 128, 192 and 255; any other mode keeps the colours.
void PreparePicture(TBitmap& picture, int maxWidth, int maxHeight, bool enlarge, int colorMode);
