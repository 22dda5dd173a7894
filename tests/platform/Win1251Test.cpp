/*
 * Checks conversion between Unicode strings and Windows-1251 bytes in both directions. It covers
 * known encodings of letters and symbols, the exception text when a character has no byte, and a
 * round trip over all 256 byte values.
 */
#include "platform/Errors.h"
#include "platform/Win1251.h"

#include <gtest/gtest.h>

TEST(Win1251, EncodesCyrillicAndSymbols)
{
    EXPECT_EQ(UniToWin1251(QStringLiteral("Привет")), QByteArray::fromHex("CFF0E8E2E5F2"));
    EXPECT_EQ(UniToWin1251(QString(QChar(0x20AC))), QByteArray("\x88", 1));
    // 0x98 has no letter in the table, yet U+0098 still maps to it, so this unit converts rather
    // than fails.
    EXPECT_EQ(UniToWin1251(QString(QChar(0x0098))), QByteArray("\x98", 1));
    EXPECT_EQ(UniToWin1251(QStringLiteral("a;b,c")), QByteArray("a;b,c"));
    EXPECT_EQ(UniToWin1251(QString()), QByteArray());
    // An embedded NUL is kept as a byte and does not end the string.
    EXPECT_EQ(UniToWin1251(QString(QChar(0))), QByteArray(1, '\0'));
}

TEST(Win1251, FailsWithoutSubstitution)
{
    struct Case {
        char16_t unit;
        const char* message;
    };
    // The code point appears in upper-case hex after a dollar sign, with no leading zeros: U+00E9
    // prints as $E9.
    const Case cases[] = {
        {0x4E2D, "Unicode code point $4E2D has no equivalent in Windows-1251"},
        {0xFFFF, "Unicode code point $FFFF has no equivalent in Windows-1251"},
        {0x00E9, "Unicode code point $E9 has no equivalent in Windows-1251"},
    };
    for (const Case& c : cases) {
        try {
            // The valid prefix shows that one unconvertible unit makes the whole call throw
            // instead of returning partial bytes.
            UniToWin1251(QStringLiteral("ok") + QChar(c.unit));
            ADD_FAILURE() << "no error for " << int(c.unit);
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
    }
}

TEST(Win1251, DecodesEveryByteAndRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = Win1251ToUni(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x98].unicode(), 0x0098);
    EXPECT_EQ(text[0xC0].unicode(), 0x0410);
    EXPECT_EQ(text[0xB9].unicode(), 0x2116);
    // Decoding gives one distinct character per byte, so encoding it again restores the exact
    // input.
    EXPECT_EQ(UniToWin1251(text), all);
}
