#pragma once

#include <QStringList>

struct DialogSettings;

// Sets caption=, message=, time=, icon= and beepstart= from arguments 1 to the last in
// settings, in order, so later options win. Argument 0 (the program path) and anything else is
// ignored.
void applyStartupOptions(const QStringList& arguments, DialogSettings& settings);
