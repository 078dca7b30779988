#pragma once

#include <QString>

// Colours are signed 32-bit values: 0x00BBGGRR, or 0xFF0000nn for system colour nn.
using ColorValue = qint32;

// The colour's name when it has one of the 52 names, else "$" and eight upper-case hex digits.
QString colorToText(ColorValue color);
// A colour name (A-Z matched in either case) or integer text; raises the conversion error
// for anything else, the empty text included.
ColorValue textToColor(const QString& text);
