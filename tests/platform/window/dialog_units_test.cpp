// Dialog units to pixels: the rounding of the conversion and the base units from a font's size.

#include "platform/window/dialog_units.h"

#include <gtest/gtest.h>

namespace {

using platform::BaseUnits;
using platform::PixelRect;

struct MulDivCase {
    const char* name;
    int number, numerator, denominator;
    int expected;
};

// The exact quotient is rounded half away from zero: 5·6/4 = 7.5 gives 8 and −7.5 gives −8,
// whichever operand is negative. A zero denominator yields −1, and the 10^10 product must not
// overflow before the division.
TEST(DialogUnitsTest, MulDivRoundsHalfAwayFromZero) {
    const MulDivCase cases[] = {
        {"exact", 8, 6, 4, 12},
        {"half rounds up", 5, 6, 4, 8},             // 7.5
        {"below half rounds down", 22, 13, 8, 36},  // 35.75
        {"quarter rounds down", 1, 13, 8, 2},       // 1.625
        {"negative half rounds away", -5, 6, 4, -8},
        {"negative denominator", 5, 6, -4, -8},
        {"zero", 0, 13, 8, 0},
        {"no denominator", 5, 6, 0, -1},
        {"product beyond int", 100000, 100000, 100000, 100000},
    };
    for (const MulDivCase& c : cases) {
        EXPECT_EQ(platform::MulDiv(c.number, c.numerator, c.denominator), c.expected) << c.name;
    }
}

// In every case the y unit is the given height unchanged. The x unit is an average rounded half
// up, so 6.5 becomes 7.
TEST(DialogUnitsTest, BaseUnitsFromTheLettersWidthAndFontHeight) {
    struct Case {
        const char* name;
        int width, height;
        BaseUnits expected;
    };
    const Case cases[] = {
        {"exact average", 312, 13, {6, 13}},
        {"rounds half up", 338, 15, {7, 15}},          // 6.5
        {"rounds below half down", 337, 15, {6, 15}},  // 6.48
    };
    for (const Case& c : cases) {
        const BaseUnits units = platform::BaseUnitsFromFont(c.width, c.height);
        EXPECT_EQ(units.x, c.expected.x) << c.name;
        EXPECT_EQ(units.y, c.expected.y) << c.name;
    }
}

TEST(DialogUnitsTest, PositionAndSizeConvertApart) {
    // The English drive list at 5,22 235x80 with 6 x 13 base units: the right edge is
    // 8 + 353 = 361, not MulDiv(240, 6, 4) = 360.
    EXPECT_EQ(platform::ToPixels(5, 22, 235, 80, BaseUnits{6, 13}), (PixelRect{8, 36, 353, 130}));
    // Horizontal values scale by x/4 and vertical ones by y/8, each rounded: 251·7/4 = 439.25
    // gives 439 and 259·15/8 = 485.625 gives 486.
    EXPECT_EQ(platform::ToPixels(0, 0, 251, 259, BaseUnits{7, 15}), (PixelRect{0, 0, 439, 486}));
}

}  // namespace
