"""The desktop's own icons: an icon theme installed in the test's own data folder
(XDG_DATA_DIRS), named by a real platform theme as a desktop names it, gives the dialog its
pictures; a picture the theme lacks is the widget style's. Read back from the X server's pixels."""

import ctypes
import ctypes.util
import os
import struct
import unittest
import zlib

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

THEME = "tindravel-colours"
# Colours that no widget style draws: the theme's information and error icons.
THEME_ICONS = {"dialog-information": (201, 17, 133), "dialog-error": (17, 201, 133)}
# The middle of the 32-pixel icon in the design layout (its corner sits at 12, 25), and a pixel
# of the window's own background, the margin below the time.
ICON_MIDDLE = (28, 41)
MARGIN = (1, 113)


def png(width, height, rgb):
    """A PNG of one colour, written with the standard library alone."""
    row = b"\0" + bytes(rgb) * width
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def install_theme(data_dir, name):
    """An icon theme of 32-pixel PNGs under data_dir/icons, as a package installs one."""
    theme = os.path.join(data_dir, "icons", name)
    os.makedirs(os.path.join(theme, "32x32", "status"))
    with open(os.path.join(theme, "index.theme"), "w", encoding="ascii") as file:
        file.write(f"[Icon Theme]\nName={name}\nDirectories=32x32/status\n\n"
                   "[32x32/status]\nSize=32\nContext=Status\nType=Fixed\n")
    for icon, rgb in THEME_ICONS.items():
        with open(os.path.join(theme, "32x32", "status", f"{icon}.png"), "wb") as file:
            file.write(png(32, 32, rgb))


class XImageReader:
    """Reads a pixel of a window from the X server through Xlib (XGetImage)."""

    def __init__(self, display_name):
        self.xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XGetImage.restype = ctypes.c_void_p
        self.xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_ulong, ctypes.c_int]
        self.xlib.XGetPixel.restype = ctypes.c_ulong
        self.xlib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.xlib.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.xlib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open {display_name}")

    def pixel(self, window, x, y):
        """red, green, blue of one pixel of a 24-bit TrueColor window."""
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self.xlib.XGetImage(self.display, window, x, y, 1, 1, all_planes, z_pixmap)
        if not image:
            raise RuntimeError(f"XGetImage of window {window} failed")
        value = self.xlib.XGetPixel(image, 0, 0)
        self.xlib.XDestroyImage(image)
        return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF

    def close(self):
        self.xlib.XCloseDisplay(self.display)


class IconThemeTest(harness.ProgramTestCase):
    def setUp(self):
        super().setUp()
        self.data_dir = os.path.join(self.root, "data")
        install_theme(self.data_dir, THEME)
        # The same pictures as hicolor, the theme Qt falls back to: where the desktop names no
        # theme, the dialog asks none, so these stay unseen.
        install_theme(self.data_dir, "hicolor")
        self.reader = XImageReader(harness.display())
        self.addCleanup(self.reader.close)

    def desktop_env(self, desktop):
        """The program's environment on a desktop whose platform theme names the test's icon
        theme: GTK's settings under the gtk3 platform theme, or KDE's kdeglobals; None names
        no theme, as a bare X server."""
        env = dict(self.env)
        env["XDG_DATA_DIRS"] = self.data_dir
        config = env["XDG_CONFIG_HOME"]
        if desktop == "gtk3":
            os.makedirs(os.path.join(config, "gtk-3.0"), exist_ok=True)
            with open(os.path.join(config, "gtk-3.0", "settings.ini"), "w",
                      encoding="ascii") as file:
                file.write(f"[Settings]\ngtk-icon-theme-name={THEME}\n")
            env.update({"QT_QPA_PLATFORMTHEME": "gtk3", "NO_AT_BRIDGE": "1"})
        elif desktop == "kde":
            os.makedirs(config, exist_ok=True)
            with open(os.path.join(config, "kdeglobals"), "w", encoding="ascii") as file:
                file.write(f"[Icons]\nTheme={THEME}\n")
            env.update({"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5",
                        "KDE_FULL_SESSION": "true"})
        return env

    def icon_middle(self, desktop, icon):
        """The colour drawn in the middle of the icon of a dialog started with icon=N."""
        dialog = self.start("time=60", f"icon={icon}", env=self.desktop_env(desktop))
        window = self.wait_window(dialog)
        # A window not yet painted is black.
        painted = harness.wait_until(lambda: self.reader.pixel(window, *MARGIN) != (0, 0, 0), 5)
        colour = self.reader.pixel(window, *ICON_MIDDLE) if painted else None
        dialog.kill()
        dialog.wait(timeout=5)
        return colour

    def test_icons_come_from_the_theme_the_desktop_names(self):
        for desktop in ("gtk3", "kde"):
            for icon, name in ((4, "dialog-information"), (1, "dialog-error"),
                               (7, "dialog-error")):
                with self.subTest(desktop=desktop, icon=icon):
                    self.assertEqual(self.icon_middle(desktop, icon), THEME_ICONS[name])

    def test_the_style_draws_what_the_theme_lacks_and_where_no_theme_is_named(self):
        themed = set(THEME_ICONS.values())
        for desktop, icon in (("gtk3", 3), ("kde", 5), (None, 4), (None, 1)):
            with self.subTest(desktop=desktop, icon=icon):
                colour = self.icon_middle(desktop, icon)
                self.assertIsNotNone(colour, "the dialog was not painted")
                self.assertNotIn(colour, themed)


if __name__ == "__main__":
    unittest.main()
