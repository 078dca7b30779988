#include "shell/X11WindowHints.h"

#include "shell/X11Connection.h"

#include <QWidget>

namespace {

// The five 32-bit fields of _MOTIF_WM_HINTS and the bits used here.
struct MotifHints {
    quint32 flags;
    quint32 functions;
    quint32 decorations;
    qint32 inputMode;
    quint32 status;
};
constexpr quint32 MwmHintsFunctions = 1u << 0;
constexpr quint32 MwmHintsDecorations = 1u << 1;
constexpr quint32 MwmFuncResize = 1u << 1;
constexpr quint32 MwmFuncMove = 1u << 2;
constexpr quint32 MwmDecorBorder = 1u << 1;
constexpr quint32 MwmDecorResizeHandles = 1u << 2;
constexpr quint32 MwmDecorTitle = 1u << 3;

// Names the window's type, with the normal type after it for window managers that know only
// that.
void setWindowType(xcb_connection_t* connection, xcb_window_t window, const char* type) {
    const xcb_atom_t types[] = {x11Atom(connection, type),
                                x11Atom(connection, "_NET_WM_WINDOW_TYPE_NORMAL")};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                        x11Atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                        std::size(types), types);
}

// KWin takes from the Motif functions only whether the window closes, and offers minimising,
// maximising and full screen to a normal window; to a utility window it offers maximising
// alone, and to a toolbar not even resizing. Plasma's task manager and KWin's window switcher
// list a utility window as they list a normal one.
void callUtilityUnderKWin(xcb_connection_t* connection, xcb_window_t window) {
    if (runningX11WindowManager(connection).name == "KWin")
        setWindowType(connection, window, "_NET_WM_WINDOW_TYPE_UTILITY");
}

} // namespace

void setDecorationHints(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const xcb_window_t id = x11WindowOf(window);
    const MotifHints hints{MwmHintsFunctions | MwmHintsDecorations, MwmFuncMove | MwmFuncResize,
                           MwmDecorBorder | MwmDecorResizeHandles | MwmDecorTitle, 0, 0};
    const xcb_atom_t property = x11Atom(connection, "_MOTIF_WM_HINTS");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, property, 32,
                        sizeof hints / 4, &hints);
    callUtilityUnderKWin(connection, id);
    xcb_flush(connection);
}

void showEmptyTitle(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const xcb_window_t id = x11WindowOf(window);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, x11Atom(connection, "_NET_WM_NAME"),
                        x11Atom(connection, "UTF8_STRING"), 8, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        0, nullptr);
    xcb_flush(connection);
}

void activateForUser(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    // Source 2: a tool acting for the user; no timestamp of the user's own.
    x11TellWindowManager(connection, x11WindowOf(window), "_NET_ACTIVE_WINDOW",
                         {2, XCB_CURRENT_TIME});
}
