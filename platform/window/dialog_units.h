#pragma once
// Dialog units to pixels, computed from the dialog font as the original platform does: the base
// units are the average width of the 52 letters A-Z a-z and the font's height; a horizontal unit
// is a quarter of the first, a vertical unit an eighth of the second.

namespace platform {

struct BaseUnits {
    int x = 0;  // pixels
    int y = 0;  // pixels
};

// A 9-point dialog font on a 96-dpi screen: what sizes are measured in where no font is drawn.
constexpr BaseUnits kStandardBaseUnits{6, 13};

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

// number * numerator / denominator, rounded half away from zero; -1 when denominator is 0.
int MulDiv(int number, int numerator, int denominator);

// The base units from the pixel width of the 52 letters in a row and the font's height.
BaseUnits BaseUnitsFromFont(int widthOfLetters, int fontHeight);

// A rectangle of a layout (x, y, cx, cy in dialog units); position and size are converted apart.
PixelRect ToPixels(int x, int y, int cx, int cy, BaseUnits units);

}  // namespace platform
