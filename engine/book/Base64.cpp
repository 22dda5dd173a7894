/*
 * Decodes base64 by looking up each character from '+' to 'z' in a table built at compile time,
 * four characters to a group and three bytes out per group, with whitespace skipped before every
 * character.
 */
#include "engine/book/Base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kFirst = '+';
constexpr char kLast = 'z';

// Values of the characters '+' to 'z'; the ones outside the alphabet count 127.
constexpr std::array<uint8_t, kLast - kFirst + 1> MakeTable()
{
    std::array<uint8_t, kLast - kFirst + 1> table{};
    for (auto& v : table)
        v = 127;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        table[size_t(alphabet[i] - kFirst)] = uint8_t(i);
    return table;
}
constexpr auto kTable = MakeTable();

bool IsSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

} // namespace

bool DecodeBase64(const QByteArray& text, QByteArray& out)
{
    const qsizetype length = text.size();
    qsizetype i = 0;
    const auto skipSpace = [&] {
        while (i < length && IsSpace(text[i]))
            ++i;
    };
    skipSpace();
    // An empty or whitespace-only text fails before any group is read.
    if (i == length)
        return false;
    while (i < length) {
        // Books wrap their base64 at any width, so a line break may fall inside a group.
        char group[4];
        uint32_t v[4];
        for (int k = 0; k < 4; ++k) {
            skipSpace();
            if (i == length)
                return false;
            const char c = text[i++];
            if (c < kFirst || c > kLast)
                return false;
            group[k] = c;
            v[k] = kTable[size_t(c - kFirst)];
        }
        // The shifts pack four 6-bit values into three bytes, and char() drops the high bits:
        // "TWFu" gives 19, 22, 5, 46, then 77, 97, 110, which is "Man".
        const char bytes[3] = {char((v[0] << 2) | (v[1] >> 4)), char((v[1] << 4) | (v[2] >> 2)),
                               char((v[2] << 6) | v[3])};
        if (group[2] == '=')
            out.append(bytes, 1);
        else if (group[3] == '=')
            out.append(bytes, 2);
        else
            out.append(bytes, 3);
        // Skipping trailing whitespace here lets the loop end instead of starting a group that
        // would fail.
        skipSpace();
    }
    return true;
}
