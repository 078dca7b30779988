#include "shell/SystemColors.h"

#include <QPalette>

namespace {
// The palette role closest to each system colour index; indices without one use the window.
QPalette::ColorRole roleOfSystemColor(int index) {
    switch (index) {
    case 1:
        return QPalette::Window; // desktop background
    case 2:
        return QPalette::Highlight; // active title bar
    case 3:
        return QPalette::Mid; // inactive title bar
    case 5:
        return QPalette::Base; // window
    case 6:
        return QPalette::Shadow; // window frame
    case 7:
        return QPalette::WindowText; // menu text
    case 8:
        return QPalette::WindowText; // window text
    case 9:
        return QPalette::HighlightedText; // title bar text
    case 12:
        return QPalette::Dark; // application workspace
    case 13:
        return QPalette::Highlight;
    case 14:
        return QPalette::HighlightedText;
    case 15:
        return QPalette::Button; // button face
    case 16:
        return QPalette::Dark; // button shadow
    case 17:
        return QPalette::PlaceholderText; // grey text
    case 18:
        return QPalette::ButtonText;
    case 19:
        return QPalette::PlaceholderText; // inactive title bar text
    case 20:
        return QPalette::Light; // button highlight
    case 21:
        return QPalette::Shadow; // 3D dark shadow
    case 22:
        return QPalette::Midlight; // 3D light
    case 23:
        return QPalette::ToolTipText;
    case 24:
        return QPalette::ToolTipBase;
    case 26:
        return QPalette::Link; // hot light
    case 29:
        return QPalette::Highlight; // menu highlight
    default:
        return QPalette::Window;
    }
}
} // namespace

QColor resolveColor(ColorValue color, const QPalette& palette) {
    const quint32 bits = quint32(color);
    if ((bits & 0xFF000000u) == 0xFF000000u)
        return palette.color(QPalette::Active, roleOfSystemColor(int(bits & 0xFFu)));
    return QColor(int(bits & 0xFFu), int((bits >> 8) & 0xFFu), int((bits >> 16) & 0xFFu));
}
