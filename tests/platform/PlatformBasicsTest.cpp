/*
 * Checks three platform helpers on their own: built-in English message texts looked up by name,
 * the directory reported as the program's own, and bitmap row strides and palette conversions.
 * Each test builds its own values, so none depends on another or on the order they run in.
 */
#include "platform/Bitmap.h"
#include "platform/NamedTexts.h"
#include "platform/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

TEST(NamedTexts, BuiltInEnglish)
{
    // Texts are compared verbatim, spelling included, so any edit to a built-in text must be
    // matched here.
    EXPECT_EQ(NamedText("SMsgLoading"), QStringLiteral("Loading..."));
    // A real line break between the two sentences.
    EXPECT_EQ(NamedText("SErrFB2ReadError"), QStringLiteral("Can't read FB2 file!\nMake sure that file is correct."));
    EXPECT_EQ(NamedText("SErrNoFB2InZIP"), QStringLiteral("Can't found FB2-file in this ZIP."));
    EXPECT_EQ(NamedText("SLogOverrideAsk"), QStringLiteral("Wol file \"%s\" already exist. Override?"));
}

TEST(ProgramDir, IsTheExecutablesDirectoryWithSlash)
{
    const QString dir = ProgramDir();
    // The slash is checked on its own because absolutePath below drops a trailing slash before the
    // two paths are compared.
    EXPECT_TRUE(dir.endsWith('/'));
    EXPECT_EQ(QDir(dir).absolutePath(), QDir(QCoreApplication::applicationDirPath()).absolutePath());
}

TEST(Bitmap, StridesArePaddedToFourBytes)
{
    struct Case {
        int width;
        TPixelFormat format;
        size_t stride;
    };
    // The stride is the bytes per row rounded up to a multiple of four. For example, 33 pixels at
    // 1 bit need 5 bytes, giving 8; 9 pixels at 4 bits also need 5 bytes, giving 8; 600 pixels at
    // 24 bits give 1800, which is already a multiple; and width 0 stays 0.
    const Case cases[] = {{1, pf1bit, 4},  {33, pf1bit, 8}, {6, pf4bit, 4},
                          {9, pf4bit, 8},  {5, pf8bit, 8},  {1, pf24bit, 4},
                          {600, pf24bit, 1800}, {0, pf24bit, 0}};
    for (const Case& c : cases) {
        const TBitmap b(c.width, 2, c.format);
        EXPECT_EQ(b.Stride(), c.stride) << c.width;
    }
}

TEST(Bitmap, ConversionsTakeTheNearestPaletteColour)
{
    TBitmap b(4, 1, pf24bit);
    b.SetPixelColor(0, 0, {0, 0, 0});
    b.SetPixelColor(1, 0, {130, 128, 126});
    b.SetPixelColor(2, 0, {190, 190, 190});
    b.SetPixelColor(3, 0, {250, 255, 255});
    // Each conversion works on its own copy, so both start from the same 24-bit pixels.
    TBitmap four = b;
    four.SetPixelFormat(pf4bit);
    EXPECT_EQ(four.PixelIndex(0, 0), 0);
    EXPECT_EQ(four.PixelIndex(1, 0), 7);
    EXPECT_EQ(four.PixelIndex(2, 0), 8);
    EXPECT_EQ(four.PixelIndex(3, 0), 15);
    TBitmap mono = b;
    mono.SetPixelFormat(pf1bit);
    // Pixel 0 sits in the top bit. Black clears it and the three lighter pixels set theirs, giving
    // 0111 in the high nibble. The low nibble is row padding, so it is masked off.
    EXPECT_EQ(mono.ScanLine(0)[0] & 0xF0, 0x70); // greys from 128 up are nearer white
}
