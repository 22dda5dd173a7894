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
// EncodeBitmap uses the program's compressor: one at a time, on one thread. EncodeGreys
// takes the compressor to use, so that threads with one each pack at the same time.

#include "platform/Bitmap.h"

#include <QByteArray>
#include <QIODevice>

#include <array>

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

class TLzssEncoder;

// Rows of 8-bit greys (a drawn page) and what each grey packs to: at 1 bit, 1 for a
// black pixel and 0 for a white one; at 2 bits, the level 0..3.
struct TGreyRows {
    const uint8_t* first = nullptr; // the top row
    size_t stride = 0;
    int width = 0;
    int height = 0;
    const std::array<uint8_t, 256>* levels = nullptr;
};

// 1 bit: a width that is a multiple of 8; 2 bits: an even width (a row of width 4k + 2
// ends in two white fields).
bool CanEncodeGreys(const TGreyRows& rows, uint16_t bits);
// Appends the compressed image and a 0x00 byte to out and returns their number; 0,
// with nothing appended, when the rows cannot be packed. Starts the encoder if needed
// and throws EWolf when it cannot be started.
size_t EncodeGreys(TLzssEncoder& encoder, const TGreyRows& rows, uint16_t bits, QByteArray& out);
// EncodeGreys in two steps, which may run on different threads: the packed rows
// (false, with packed unchanged, when the rows cannot be packed), then their
// compressed form and the 0x00 byte appended to out (returns their number).
bool PackGreys(const TGreyRows& rows, uint16_t bits, QByteArray& packed);
size_t EncodePacked(TLzssEncoder& encoder, QByteArrayView packed, QByteArray& out);

// The compressor's buffers, kept for the life of the program: InitCompressor allocates
// them unless that was done already, DoneCompressor releases them.
void InitCompressor();
void DoneCompressor();
