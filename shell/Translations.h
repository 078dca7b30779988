#pragma once

#include <QByteArray>

// Loads the program's message catalogue and Qt's own (the error box's button) for the user's
// language, as Qt reads it from the locale variables. A missing catalogue leaves English.
void InstallTranslations(const QByteArray& programDirectory);
