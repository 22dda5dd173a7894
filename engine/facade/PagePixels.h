#pragma once
// Moving drawn pages between the drawing surface and the engine's bitmaps, and
// reducing them to the book's colours.

#include "platform/Bitmap.h"

#include <QImage>

#include <array>
#include <cstdint>

// Copies a Grayscale8 surface into target, which takes the surface's size and the
// format: pf1bit thresholds at mid-grey (a monochrome page holds only black and white
// anyway), pf24bit copies, pf4bit takes the nearest of the four greys.
void SurfaceToBitmap(const QImage& surface, TBitmap& target, TPixelFormat format);

// The four greys of the standard 16-colour palette: black, grey 128, silver 192 and
// white. A pixel takes the nearest of them (lowest index on ties), so antialiased
// text keeps its greys and never turns into one of the palette's colours.
int NearestGreyIndex(int red, int green, int blue);

// A pf24bit bitmap becomes pf4bit with the nearest of the four greys; other formats
// are converted by the bitmap itself.
void ReduceToFourGreys(TBitmap& bitmap);

// Draws source with its top-left corner at (x, y), cut at target's edges. Both in
// the same indexed format: indices are copied; otherwise colours.
void DrawBitmapAt(TBitmap& target, const TBitmap& source, int x, int y);

// What each grey of a drawn page packs to: at 1 bit 1 for black (below mid-grey) and
// 0 for white, at 2 bits the level of its nearest grey (0 black .. 3 white). The same
// as reducing the page to pf1bit or pf4bit and packing that.
const std::array<uint8_t, 256>& GreyPackingLevels(int bits);

// A Grayscale8 surface turned a quarter: left as RotateBitmap turns it with Left true
// (clockwise), else counter-clockwise. target becomes height x width.
void RotateGreys(const QImage& source, QImage& target, bool left);
