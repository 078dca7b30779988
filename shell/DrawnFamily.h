#pragma once

#include <QFont>

// The installed family a font is drawn in: its own where it is installed, else the one
// fontconfig puts first for it, found with one match where Qt would sort every installed font.
// Asked once per family, style hint and slant; a font handed the result is drawn exactly as the
// one asked for, whose family stays as the settings name it.
QString drawnFamily(const QFont& font);

// Names the font's stand-in family in place of its own. A font naming several families ("A, B"
// in the settings) keeps them all: Qt tries them in turn, which one stand-in would cut short.
void drawInStandIn(QFont& font);
