#pragma once
// a * b / c with a 64-bit intermediate, rounded to the nearest integer with halves
// away from zero; -1 when c is 0 or the result does not fit an int (as the Windows
// routine answers, which stored scheme values and point sizes were made with).

#include <cstdint>
#include <cstdlib>
#include <limits>

inline int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t product = int64_t(a) * b;
    int64_t quotient = product / c;
    const int64_t remainder = product % c;
    if (2 * std::llabs(remainder) >= std::llabs(int64_t(c)))
        quotient += (product < 0) != (c < 0) ? -1 : 1;
    if (quotient < std::numeric_limits<int>::min() || quotient > std::numeric_limits<int>::max())
        return -1;
    return int(quotient);
}
