#pragma once
// Packs a page or cover bitmap into Wolf image data: rows of 1 bit (set = black) or
// 2 bits (0 black .. 3 white, first pixel in the top bits) per pixel, top row first,
// LZSS-compressed and followed by one 0x00 byte.
//
// Accepted: 1 bit from pf1bit with a width that is a multiple of 8; 2 bits from pf4bit
// (even width; index div 4 is the level), pf8bit (palette greys) or pf24bit (blue
// component), the last two with a width that is a multiple of 4. A pf4bit row whose
// width is 2 more than a multiple of 4 ends in a byte whose two spare fields are white.
//
// Module-level state: one EncodeBitmap at a time.

#include "platform/Bitmap.h"

#include <QIODevice>

#include <cstddef>
#include <cstdint>

// 0..3: above 224 white, above 160 silver, above 64 grey, else black.
uint8_t GreyLevel(uint8_t value);

// Whether EncodeBitmap would accept the bitmap at this bit count.
bool CanEncodeBitmap(const TBitmap& bitmap, uint16_t bits);

// Writes the compressed image and a 0x00 byte at the device's position and returns the
// number of bytes written; 0, with nothing written, when the bitmap cannot be packed.
// Starts the compressor if needed and throws EWolf when it cannot be started; device
// write errors are thrown as EFileError.
size_t EncodeBitmap(QIODevice& stream, const TBitmap& bitmap, uint16_t bits);

// The compressor's buffers, kept for the life of the program: InitCompressor allocates
// them unless that was done already, DoneCompressor releases them.
void InitCompressor();
void DoneCompressor();
