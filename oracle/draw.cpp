#include "oracle/draw.h"

#include <cmath>

#include "oracle/deck.h"

namespace oracle {

int freshDraw(float r)
{
    // In double, 22 r is exact, so the largest float below 1 gives 21.
    return static_cast<int>(std::floor(static_cast<double>(r) * kCardCount));
}

int reduceTotal(int total)
{
    if (total <= kCardCount) {
        return total;
    }
    int digits = 0;
    for (int rest = total; rest > 0; rest /= 10) {
        digits += rest % 10;
    }
    return digits;
}

} // namespace oracle
