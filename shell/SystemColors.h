#pragma once

#include "config/ColorText.h"

#include <QColor>

class QPalette;

// Turns a stored colour value into a colour to paint with: 0x00BBGGRR directly, 0xFF0000nn as
// the desktop's own colour for system colour nn, taken from the palette.
QColor resolveColor(ColorValue color, const QPalette& palette);
