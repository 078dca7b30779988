#pragma once

#include <QString>

class PaintedLabel;

// The text a screen reader speaks for a label: prefix characters resolved ("&&" is "&", a single
// "&" disappears) and line breaks read as blanks.
QString SpokenText(const QString& caption, bool showPrefix);

// Lets screen readers see painted labels as static text whose name is the text they show.
void InstallLabelAccessibility();

// Tells a running screen reader that the label's text changed.
void AnnounceTextChange(PaintedLabel* label);
