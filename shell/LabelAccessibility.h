#pragma once

#include <QString>

class PaintedLabel;

// The text a label shows: prefix characters resolved ("&&" is "&", a single "&" disappears) and
// each line break (CR LF, CR or LF) one LF.
QString shownText(const QString& text, bool showPrefix);
// The text a screen reader speaks for a label: as shown, line breaks read as blanks.
QString spokenText(const QString& text, bool showPrefix);

// Lets screen readers see painted labels as static text whose name and text are the text they
// show.
void installLabelAccessibility();

// Tells a running screen reader that the label's spoken text changed from spokenBefore: as a
// new name and as the old text replaced by the new one.
void announceTextChange(PaintedLabel* label, const QString& spokenBefore);
