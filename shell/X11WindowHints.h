#pragma once

class QWidget;

// What the dialog tells an X11 window manager before its first showing. Outside X11 (Wayland,
// offscreen) these do nothing.

// Asks for a title bar with border and resize handles but no window menu, minimise or
// maximise button, and offers only moving and resizing: Qt's own hints leave the decorations
// to each window manager's taste. The window keeps the normal type Qt gives it, which every
// panel lists as a task: openbox, which reads only the moving and resizing of these, then also
// offers minimising and maximising, and takes them away only from types that panels leave out.
// Under KWin, which reads only the closing, the window calls itself a utility window, which
// Plasma's task manager lists and KWin offers no minimising or full screen.
void setDecorationHints(QWidget& window);

// Asks the window manager to activate the window for the user, as a pager or a task bar does: a
// second start is the user's own request, made from a shell, a shortcut or a panel. Qt asks as
// an application, which mutter's focus-stealing prevention turns down. Outside X11 it does
// nothing.
void activateForUser(QWidget& window);

// Shows an empty title as empty: Qt puts the application's name in place of an empty title.
// Call after each change of the title while the window exists.
void showEmptyTitle(QWidget& window);
