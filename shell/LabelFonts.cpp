#include "shell/LabelFonts.h"

#include "config/DialogSettings.h"
#include "shell/DrawnFamily.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {
constexpr int LargestFontPixels = 2000; // beyond this a typo in the settings would stall drawing
// What a size of 0, which asks for the default, is drawn in: setPixelSize refuses 0.
constexpr int DefaultFontPoints = 10;

// a * b / c rounded to the nearest integer, halves away from zero, kept within -INT_MAX to
// INT_MAX so that the result can always be negated.
int scaledAndRounded(int a, int b, int c) {
    const double exact = std::round(double(a) * b / c);
    return int(std::clamp(exact, -double(INT_MAX), double(INT_MAX)));
}
} // namespace

int pixelsOfPoints(int points) {
    return scaledAndRounded(points, 4, 3);
}

int pointsOfPixels(int pixels) {
    return scaledAndRounded(pixels, 3, 4);
}

QFont labelFont(const LabelFont& wanted, bool monospace) {
    QFont font(wanted.name);
    if (monospace)
        font.setStyleHint(QFont::TypeWriter); // a stand-in where the family is missing
    const int pixels = std::abs(pixelsOfPoints(wanted.size));
    font.setPixelSize(pixels != 0 ? std::min(pixels, LargestFontPixels)
                                  : pixelsOfPoints(DefaultFontPoints));
    font.setBold(wanted.style.bold);
    font.setItalic(wanted.style.italic);
    font.setUnderline(wanted.style.underline);
    font.setStrikeOut(wanted.style.strikeOut);
    drawInStandIn(font);
    return font;
}
