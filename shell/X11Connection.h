#pragma once

#include <QByteArray>
#include <QList>
#include <xcb/xcb.h>

class QWidget;

// Small reads of the X server that the window-manager hints need, through Qt's own connection.
// Each read is one round trip; none of them waits for an event.

// Qt's connection to the X server; null outside X11 (Wayland, offscreen).
xcb_connection_t* X11Connection();

xcb_window_t X11RootWindow(xcb_connection_t* connection);

xcb_window_t X11WindowOf(QWidget& window);

xcb_atom_t X11Atom(xcb_connection_t* connection, const char* name);

// The 32-bit values of a CARDINAL, ATOM or other format-32 property; empty when it is not set.
QList<quint32> X11Cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property);

// The bytes of a format-8 property (a UTF8_STRING, a STRING); empty when it is not set.
QByteArray X11Bytes(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property);

// The name the running window manager gives itself on its _NET_SUPPORTING_WM_CHECK window
// ("Openbox", "Xfwm4", "Mutter (Muffin)", ...); empty without an EWMH window manager.
QByteArray X11WindowManagerName(xcb_connection_t* connection);
