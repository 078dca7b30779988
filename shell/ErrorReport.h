#pragma once

#include "config/DialogSettings.h" // applicationTitle(), the title of every error box

#include <QString>

// The message as the error box shows it: a "." is appended when the last character is above
// "." in code order, so texts ending in a blank, a bracket or a full stop stay as they are.
QString errorBoxText(const QString& message);

// The message as one line for stderr, "tindravel: " first, in the locale's character set:
// a launcher's journal or a script sees what the box shows.
QByteArray errorLine(const QString& message);

// Writes the error line, cancels any mouse capture and shows the modal error box (critical icon,
// one OK button, owned by the active window). Returns when the user has closed it.
void showErrorBox(const QString& message);
