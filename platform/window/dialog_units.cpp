/*
 * Integer arithmetic that converts dialog units to pixels with rounding to nearest.
 */
#include "platform/window/dialog_units.h"

#include <cstdint>

namespace platform {

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    const std::int64_t product = std::int64_t{number} * numerator;
    const std::int64_t half = (denominator < 0 ? -std::int64_t{denominator} : denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    // Rounds half away from zero by adding half the divisor to the magnitude: 7*1/2 gives (7+1)/2
    // = 4, and -7*1/2 gives -4.
    const std::int64_t magnitude = (product < 0 ? -product : product) + half;
    const std::int64_t quotient =
        magnitude / (denominator < 0 ? -std::int64_t{denominator} : std::int64_t{denominator});
    return static_cast<int>(negative ? -quotient : quotient);
}

BaseUnits BaseUnitsFromFont(int widthOfLetters, int fontHeight) {
    // Average letter width rounded to nearest: 312 pixels across the 52 letters gives (312+26)/52
    // = 6.
    return BaseUnits{(widthOfLetters + 26) / 52, fontHeight};
}

PixelRect ToPixels(int x, int y, int cx, int cy, BaseUnits units) {
    // X values are quarters and y values eighths of the base units. With {6,13}, x=10 gives 60/4 =
    // 15 and y=10 gives (130+4)/8 = 16.
    return PixelRect{MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(cx, units.x, 4),
                     MulDiv(cy, units.y, 8)};
}

}  // namespace platform
