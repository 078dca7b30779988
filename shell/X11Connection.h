#pragma once

#include <QByteArray>
#include <QList>
#include <initializer_list>
#include <xcb/xcb.h>

class QWidget;

// Small reads of the X server that the window-manager hints need, through Qt's own connection.
// A round trip each, except where said; none of them waits for an event.

// Qt's connection to the X server; null outside X11 (Wayland, offscreen).
xcb_connection_t* x11Connection();

xcb_window_t x11RootWindow(xcb_connection_t* connection);

xcb_window_t x11WindowOf(QWidget& window);

// The atom of a name. Every atom the dialog uses is interned at the first call, all in one
// round trip; later calls for those cost none.
xcb_atom_t x11Atom(xcb_connection_t* connection, const char* name);

// Sends the window manager a client message about the window, the way window managers listen
// for one (to the root window, for the substructure's redirect and notify), with up to five
// 32-bit values, and flushes it. No round trip.
void x11TellWindowManager(xcb_connection_t* connection, xcb_window_t window, const char* type,
                          std::initializer_list<quint32> values = {});

// The 32-bit values of a CARDINAL, ATOM or other format-32 property; empty when it is not set.
QList<quint32> x11Cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property);

// The running window manager as it announces itself on the root window, read at the first
// call in two round trips and kept.
struct X11WindowManager {
    bool running = false;     // _NET_SUPPORTING_WM_CHECK is set
    QByteArray name;          // its _NET_WM_NAME: "Openbox", "Xfwm4", "Mutter (Muffin)", ...
    QList<quint32> supported; // _NET_SUPPORTED
};
const X11WindowManager& runningX11WindowManager(xcb_connection_t* connection);
