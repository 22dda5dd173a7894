// Drawn pages packed straight from their greys give the bytes that reducing them to
// pf1bit or pf4bit and packing those gave, turned or not.

#include "engine/facade/PagePixels.h"
#include "engine/facade/RotateBitmap.h"
#include "engine/wolf/Lzss.h"
#include "engine/wolf/PixelPacking.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Every grey, in an order that puts all kinds of neighbours side by side.
QImage Greys(int width, int height)
{
    // Each pixel is (x * 37 + y * 101 + (x * y) % 7) masked to a byte. For example, (2, 3) gives
    // 74 + 303 + 6 = 383, which wraps to 127.
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = uint8_t((x * 37 + y * 101 + (x * y) % 7) & 0xFF);
    return image;
}

QByteArray PackedBitmap(const TBitmap& bitmap, int bits)
{
    QByteArray bytes;
    // The buffer writes into bytes, so what EncodeBitmap emits is what gets returned.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EncodeBitmap(buffer, bitmap, uint16_t(bits));
    return bytes;
}

QByteArray PackedGreys(const QImage& image, int bits)
{
    TLzssEncoder encoder;
    QByteArray out;
    // Rows are read with the image's own stride, which may be wider than its width, and with the
    // level table for the asked depth.
    const TGreyRows rows{image.constBits(), size_t(image.bytesPerLine()), image.width(), image.height(),
                         &GreyPackingLevels(bits)};
    const size_t n = EncodeGreys(encoder, rows, uint16_t(bits), out);
    // The count returned must equal what was appended, since later checks compare only the bytes.
    EXPECT_EQ(n, size_t(out.size()));
    return out;
}

// The bitmap the page became before: pf1bit, or pf24bit reduced to pf4bit.
TBitmap Reduced(const QImage& image, int bits)
{
    TBitmap bitmap;
    // Two bits go through 24 bits and are then reduced to four greys, while one bit is thresholded
    // straight into pf1bit.
    SurfaceToBitmap(image, bitmap, bits == 1 ? pf1bit : pf24bit);
    if (bits == 2)
        ReduceToFourGreys(bitmap);
    return bitmap;
}

TEST(GreyPacking, SameBytesAsTheReducedBitmap)
{
    const struct {
        int width, height, bits;
    } cases[] = {{64, 40, 1}, {8, 1, 1}, {64, 40, 2}, {6, 5, 2}, {10, 3, 2}, {2, 1, 2}, {600, 80, 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.width << "x" << k.height << " at " << k.bits);
        const QImage image = Greys(k.width, k.height);
        const QByteArray greys = PackedGreys(image, k.bits);
        ASSERT_FALSE(greys.isEmpty());
        EXPECT_EQ(greys, PackedBitmap(Reduced(image, k.bits), k.bits));
    }
}

TEST(GreyPacking, WidthsThatCannotBePacked)
{
    TLzssEncoder encoder;
    const QImage image = Greys(12, 2);
    // Each pair must be rejected: 12 at one bit, 7 and 0 at two bits, and a depth of three.
    for (const auto& [width, bits] : {std::pair{12, 1}, {7, 2}, {0, 2}, {12, 3}}) {
        QByteArray out;
        const TGreyRows rows{image.constBits(), size_t(image.bytesPerLine()), width, 2, &GreyPackingLevels(bits)};
        EXPECT_EQ(EncodeGreys(encoder, rows, uint16_t(bits), out), 0u) << width << " " << bits;
        // A rejected width must leave the output empty as well as return zero.
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST(GreyPacking, TurnedGreysMatchTheTurnedBitmap)
{
    const QImage image = Greys(24, 16);
    for (bool left : {true, false}) {
        for (int bits : {1, 2}) {
            SCOPED_TRACE(testing::Message() << (left ? "left " : "right ") << bits);
            QImage turned;
            RotateGreys(image, turned, left);
            ASSERT_EQ(turned.size(), QSize(16, 24));
            TBitmap drawn;
            // The old path converts first, turns the bitmap, then reduces it. So the turned greys,
            // now 16 x 24, must pack to the same bytes.
            SurfaceToBitmap(image, drawn, bits == 1 ? pf1bit : pf24bit);
            TBitmap old;
            RotateBitmap(drawn, old, left);
            if (bits == 2)
                ReduceToFourGreys(old);
            EXPECT_EQ(PackedGreys(turned, bits), PackedBitmap(old, bits));
        }
    }
}

} // namespace
