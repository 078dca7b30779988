#pragma once

#include <QIcon>

// The program's own icon (a white panel in a blue frame reading 1:11) at 16, 24 and 48 pixels;
// the 16-pixel picture is the window icon.
QIcon ProgramIcon();
