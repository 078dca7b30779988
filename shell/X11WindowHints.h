#pragma once

#include <QMargins>

class QWidget;

// What the dialog tells an X11 window manager, and asks of it, before its first showing.
// Outside X11 (Wayland, offscreen) these do nothing.

// Asks for a title bar with border and resize handles but no window menu, minimise or
// maximise button, and offers only moving and resizing: Qt's own hints leave the decorations
// to each window manager's taste.
void SetMotifHints(QWidget& window);

// Shows an empty title as empty: Qt puts the application's name in place of an empty title.
// Call after each change of the title while the window exists.
void ShowEmptyTitle(QWidget& window);

// The frame the window manager will put around the window (left, top, right, bottom), asked
// for with _NET_REQUEST_FRAME_EXTENTS before the window is mapped; zero without a window
// manager, or when it does not answer within a short wait.
QMargins RequestFrameExtents(QWidget& window);
