#pragma once
// A quarter turn of a page or cover for devices held sideways.

#include "platform/Bitmap.h"

// Target becomes the source turned by a quarter: clockwise when left is true (the
// source's top row becomes the right column), counter-clockwise otherwise (the top
// row becomes the left column, its left end at the bottom). A W x H source gives an
// H x W target of the source's pixel format and palette; pixels are copied unchanged.
void RotateBitmap(const TBitmap& source, TBitmap& target, bool left);
