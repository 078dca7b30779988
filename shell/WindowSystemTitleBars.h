#pragma once

// Whether the window system draws the window's title bar. Under X11 a window manager does (or
// none is wanted), and this asks nothing. Natively under Wayland a compositor draws one only
// where it offers the decoration protocol (zxdg_decoration_manager_v1), through which Qt asks
// for it (sway, KWin); elsewhere (weston, mutter) Qt 6.4 draws its own, with minimise,
// maximise and close buttons whatever the window asks. Asked once, as the window is made: a
// connection of its own to the compositor lists what it offers. A compositor may offer the
// protocol and still leave the title bar to the window (cage); OwnFrame::replaceToolkitTitleBar
// catches that as the window first shows.
bool windowSystemDrawsTitleBars();
