#pragma once

#include <QFont>

struct LabelFont;

// The pixels a font of this many points is drawn in on the desktop: 4 for every 3 points (96
// pixels and 72 points to the inch), to the nearest, halves away from zero, within -INT_MAX to
// INT_MAX.
int pixelsOfPoints(int points);
// The font size in points nearest to a size in pixels, by the same rule.
int pointsOfPixels(int pixels);

// A label's font as the settings describe it, naming the family it is drawn in (see
// drawnFamily); the time's falls back on a monospace face. A negative size is drawn as large as
// a positive one.
QFont labelFont(const LabelFont& wanted, bool monospace);
