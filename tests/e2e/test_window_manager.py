"""What the window managers make of the dialog: what they offer beyond moving and resizing,
its button on a panel's task list, the place and size saved from a maximised, full-screen or
minimised window, and the first centring when the frame is told late. Runs under each window
manager (TINDRAVEL_WM), never bare."""

import os
import re
import shutil
import subprocess
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

CLIENT_SIZE = (316, 115)

# What each window manager still offers beside moving and resizing; README's table says the
# same. Openbox reads of the Motif hints only moving and resizing; KWin offers the utility
# window the dialog calls itself there maximising.
OFFERED = {
    "openbox": {"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "FULLSCREEN", "CLOSE"},
    "xfwm4": {"CLOSE", "FULLSCREEN"},
    "mutter": {"FULLSCREEN"},
    "kwin": {"MAXIMIZE_HORZ", "MAXIMIZE_VERT"},
}
ACTIONS_OF_BUTTONS = {"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "FULLSCREEN", "CLOSE"}

# A state asked for as a pager or a key binding would, its _NET_WM_STATE atoms, and the window
# managers that grant it to the dialog.
STATES = {
    "maximised": (["wmctrl", "-i", "-r", "{window}", "-b", "add,maximized_vert,maximized_horz"],
                  {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"},
                  {"openbox", "kwin"}),
    "full screen": (["wmctrl", "-i", "-r", "{window}", "-b", "add,fullscreen"],
                    {"_NET_WM_STATE_FULLSCREEN"}, {"xfwm4", "mutter", "openbox", "kwin"}),
    "minimised": (["xdotool", "windowminimize", "{window}"], {"_NET_WM_STATE_HIDDEN"},
                  {"xfwm4", "openbox"}),
}

# tint2, the panel usually run beside openbox, with its task list alone. It leaves out of the
# list the windows that call themselves toolbars, docks, menus and the like, and marks each
# window it lists with the place of its button (_NET_WM_ICON_GEOMETRY).
TINT2_CONFIG = """panel_items = T
panel_position = bottom center horizontal
panel_size = 100% 30
taskbar_mode = single_desktop
task_text = 1
"""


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

    def start_panel(self):
        """tint2 on the module's display with a home of its own, stopped with the test."""
        home = os.path.join(self.root, "panel")
        os.mkdir(home)
        config = os.path.join(home, "tint2rc")
        with open(config, "w", encoding="utf-8") as file:
            file.write(TINT2_CONFIG)
        env = dict(self.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
        # The panel's strut takes from the work area; the next test finds it whole again.
        work_area = self.work_area()
        self.addCleanup(harness.wait_until, lambda: self.work_area() == work_area, 10)
        panel = subprocess.Popen(["tint2", "-c", config], env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 start_new_session=True)
        self.addCleanup(harness.stop_process_group, panel)
        if not harness.wait_until(lambda: panel.poll() is not None or
                                  self.search("--onlyvisible", "--class", "^tint2$"), 15):
            self.fail("tint2 showed no panel within 15 s")
        self.assertIsNone(panel.poll(), "tint2 ended at its start")
        return panel

    def test_panel_shows_a_taskbar_button(self):
        self.assertIsNotNone(shutil.which("tint2"), "scripts/install-deps.sh installs tint2")
        self.start_panel()
        _, window = self.start_dialog("time=60")
        # tint2 marks a button once it moves or changes size: a second task that comes later
        # makes the dialog's button, if it has one, share the panel with it.
        other = subprocess.Popen(["xmessage", "-name", "second-task", "second task"],
                                 env=self.env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(harness.stop_process, other)

        def button_of(windows):
            return next((self.properties(found, "_NET_WM_ICON_GEOMETRY").get(
                "_NET_WM_ICON_GEOMETRY") for found in windows), None)

        self.assertTrue(harness.wait_until(
            lambda: button_of(self.search("--onlyvisible", "--classname", "^second-task$")), 15),
            "tint2 lists no button for the second task")
        self.assertTrue(harness.wait_until(lambda: button_of([window]), 5),
                        "tint2 lists no button for the dialog")
        # Panels leave toolbars, docks and menus out; a normal window is every panel's task, and
        # so is the utility window the dialog calls itself under KWin (Plasma's task manager
        # lists those too).
        types = self.properties(window, "_NET_WM_WINDOW_TYPE")["_NET_WM_WINDOW_TYPE"]
        expected = "_NET_WM_WINDOW_TYPE_NORMAL"
        if harness.world() == "kwin":
            expected = "_NET_WM_WINDOW_TYPE_UTILITY, " + expected
        self.assertEqual(types, expected)

    def test_offers_what_the_table_says(self):
        _, window, _ = self.start_centred()
        actions, raw = self.allowed_actions(window)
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
