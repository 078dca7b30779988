#pragma once

#include <QString>

class PaintedLabel;

// The text a screen reader speaks for a label: prefix characters resolved ("&&" is "&", a single
// "&" disappears) and line breaks read as blanks.
QString SpokenText(const QString& caption, bool showPrefix);

// Lets screen readers see painted labels as static text whose name and text are the text they
// show.
void InstallLabelAccessibility();

// Tells a running screen reader that the label's spoken text changed from spokenBefore: as a
// new name and as the old text replaced by the new one.
void AnnounceTextChange(PaintedLabel* label, const QString& spokenBefore);
