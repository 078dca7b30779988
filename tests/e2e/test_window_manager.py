"""What the window managers make of the dialog: what they offer beyond moving and resizing,
the place and size saved from a maximised, full-screen or minimised window, and the first
centring when the frame is told late. Runs under each window manager (TINDRAVEL_WM), never
bare."""

import re
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

CLIENT_SIZE = (316, 115)

# What each window manager still offers beside moving and resizing; README's table says the
# same. Minimising and maximising none of them but KWin, which offers a utility window
# maximising.
OFFERED = {
    "openbox": {"CLOSE"},
    "xfwm4": {"CLOSE", "FULLSCREEN"},
    "mutter": {"FULLSCREEN"},
    "kwin": {"MAXIMIZE_HORZ", "MAXIMIZE_VERT"},
}
ACTIONS_OF_BUTTONS = {"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "FULLSCREEN", "CLOSE"}

# A state asked for as a pager or a key binding would, its _NET_WM_STATE atoms, and the window
# managers that grant it to the dialog.
STATES = {
    "maximised": (["wmctrl", "-i", "-r", "{window}", "-b", "add,maximized_vert,maximized_horz"],
                  {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, {"kwin"}),
    "full screen": (["wmctrl", "-i", "-r", "{window}", "-b", "add,fullscreen"],
                    {"_NET_WM_STATE_FULLSCREEN"}, {"xfwm4", "mutter", "kwin"}),
    "minimised": (["xdotool", "windowminimize", "{window}"], {"_NET_WM_STATE_HIDDEN"},
                  {"xfwm4"}),
}


def saved_window_keys(data):
    """left, top, width and height of the [window] section of setting.ini's bytes."""
    section = re.search(rb"\[window\]\r\n((?:[^\[].*\r\n)*)", data)
    values = dict(line.split(b"=", 1) for line in section.group(1).split(b"\r\n") if b"=" in line)
    return tuple(int(values[key]) for key in (b"left", b"top", b"width", b"height"))


class WindowManagerTest(harness.ProgramTestCase):
    def setUp(self):
        super().setUp()
        if harness.window_manager() is None:
            self.fail("this module runs under a window manager (TINDRAVEL_WM)")

    def states(self, window):
        raw = self.properties(window, "_NET_WM_STATE").get("_NET_WM_STATE") or ""
        return {state.strip() for state in raw.split(",") if state.strip()}

    def start_centred(self):
        """A first start whose window has settled; returns (process, window, outer geometry)."""
        dialog, window = self.start_dialog("time=60")
        self.wait_settled(window)
        return dialog, window, self.assert_centred(window)

    def test_offers_neither_minimising_nor_maximising(self):
        _, window, _ = self.start_centred()
        raw = self.properties(window, "_NET_WM_ALLOWED_ACTIONS")["_NET_WM_ALLOWED_ACTIONS"]
        actions = {name.strip().removeprefix("_NET_WM_ACTION_") for name in raw.split(",")}
        # The sizing frame stays.
        self.assertLessEqual({"MOVE", "RESIZE"}, actions, raw)
        self.assertEqual(actions & ACTIONS_OF_BUTTONS, OFFERED[harness.world()], raw)

    def test_saves_the_normal_place_and_size_whatever_the_state(self):
        for name, (command, atoms, granted_by) in STATES.items():
            with self.subTest(name):
                self.stop_processes()
                self.write_program_file("setting.ini", b"")
                dialog, window, (left, top, _, _) = self.start_centred()
                self.x_tool(*(part.format(window=window) for part in command), check=False)
                granted = harness.wait_until(lambda: atoms <= self.states(window), 3)
                states = self.states(window)
                if granted:
                    self.wait_settled(window)
                self.assertEqual(self.run_second("timer=end")[0], 0)
                self.assertEqual(self.wait_exit(dialog, timeout=10)[0], 0)
                self.assertEqual(saved_window_keys(self.read_settings()),
                                 (left, top, *CLIENT_SIZE), f"saved in the states {states}")
                # The states this window manager grants; what it refuses, it does not offer.
                self.assertEqual(bool(granted), harness.world() in granted_by, states)

    def test_centred_with_a_frame_told_late(self):
        # The window manager stands still while the dialog asks for the frame and waits for
        # it, and answers only once the dialog has centred the window without it.
        with harness.window_manager().paused():
            dialog = self.start("time=60")

            # Its position, set as it is about to be shown, is in its normal hints.
            def placed():
                return any("location" in self.x_tool("xprop", "-id", str(window),
                                                     "WM_NORMAL_HINTS").stdout
                           for window in self.search("--pid", str(dialog.pid)))

            self.assertTrue(harness.wait_until(placed, 20), "the dialog placed no window")
        window = self.wait_window(dialog, timeout=20)
        self.wait_settled(window)
        self.assert_centred(window)

    def test_centred_while_the_processors_are_busy(self):
        with harness.cpu_hogs(2):
            for attempt in range(5):
                with self.subTest(attempt=attempt):
                    self.stop_processes()
                    _, window = self.start_dialog("time=60")
                    self.wait_settled(window, timeout=10)
                    self.assert_centred(window)


if __name__ == "__main__":
    unittest.main()
