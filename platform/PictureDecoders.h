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

// Whether a picture of that size is decoded at all.
bool DecodablePictureSize(size_t width, size_t height);
// The size a picture's header declares, read without decoding a pixel; false when
// there is no readable header. What a picture costs is known before it is decoded.
bool ReadPngSize(const QByteArray& data, size_t& width, size_t& height);
bool ReadJpegSize(const QByteArray& data, size_t& width, size_t& height);

// Rows are kept as they are decoded: data that ends early costs only the rows it has.
TBitmap DecodePng(const QByteArray& data);
TBitmap DecodeJpeg(const QByteArray& data);
