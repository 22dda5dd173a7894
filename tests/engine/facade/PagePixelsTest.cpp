// Pages between the drawing surface and the bitmaps, pixel by pixel, at widths that
// end inside a group of pixels handled at once.
#include "engine/facade/PagePixels.h"

#include <gtest/gtest.h>

TEST(PagePixelRows, GreySurfaceIntoColourAndBackToFourGreys)
{
    for (const int w : {1, 2, 3, 37}) {
        QImage surface(w, 3, QImage::Format_Grayscale8);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x)
                surface.scanLine(y)[x] = uint8_t((x * 53 + y * 97 + 11) % 256);
        TBitmap b;
        SurfaceToBitmap(surface, b, pf24bit);
        ASSERT_EQ(b.PixelFormat(), pf24bit);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t v = surface.scanLine(y)[x];
                const TPaletteEntry c = b.PixelColor(x, y);
                EXPECT_TRUE(c.red == v && c.green == v && c.blue == v) << "width " << w << " at " << x << "," << y;
            }

        // A coloured pixel among the greys takes the nearest grey by its colour.
        b.SetPixelColor(w - 1, 1, {255, 0, 0});
        ReduceToFourGreys(b);
        ASSERT_EQ(b.PixelFormat(), pf4bit);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = surface.scanLine(y)[x];
                const int want = x == w - 1 && y == 1 ? NearestGreyIndex(255, 0, 0) : NearestGreyIndex(v, v, v);
                EXPECT_EQ(b.PixelIndex(x, y), want) << "width " << w << " at " << x << "," << y;
            }
    }
}
