#pragma once
// PNG and JPEG decoding into 24-bit bitmaps. Alpha is composited over white;
// grey, palette, 16-bit and CMYK pictures come out as 8-bit B, G, R.

#include "platform/Bitmap.h"
#include "platform/Errors.h"

#include <QByteArray>

#include <cstddef>

// A picture that cannot be decoded; the message is the decoder's own.
class EPictureError : public EQuillError {
public:
    using EQuillError::EQuillError;
};

// Larger pictures are refused before any pixel memory is taken.
inline constexpr size_t kMaxPicturePixels = 100'000'000;

TBitmap DecodePng(const QByteArray& data);
TBitmap DecodeJpeg(const QByteArray& data);
