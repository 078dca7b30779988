#pragma once

#include <QIcon>

// The program's own icon (a stopwatch whose orange wedge is the time left) at 16, 24 and 48
// pixels, rendered from the scalable picture; the window manager picks the size it needs.
QIcon programIcon();
