"""The dialog as a user meets it: it ends by itself, closes on a double-click, stays on top
without close buttons, opens centred at its design size on the primary monitor, shows its title
as given, and fails plainly without a display. Run on a bare X server and under window managers (TINDRAVEL_WM)."""

import os
import re
import subprocess
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

CLIENT_WIDTH = 316
CLIENT_HEIGHT = 115


class DialogTest(harness.ProgramTestCase):
    def test_ends_by_itself_when_the_time_is_up(self):
        dialog = self.start("time=2")
        self.wait_window(dialog)
        code, seconds = self.wait_exit(dialog, timeout=10)
        self.assertEqual(code, 0)
        self.assertGreater(seconds, 1.5)
        self.assertLess(seconds, 6)

    def test_left_double_click_anywhere_closes(self):
        # Client coordinates in the design layout: the time strip along the bottom, below it
        # and beside it a 3-pixel margin of the window itself, the icon and message above.
        places = {
            "margin below the time": (1, 113),
            "margin beside the time": (314, 100),
            "time": (158, 98),
            "icon": (28, 40),
            "message": (180, 40),
        }
        for name, (x, y) in places.items():
            with self.subTest(name):
                dialog = self.start("time=60")
                window = self.wait_window(dialog)
                self.double_click(window, x, y)
                code, _ = self.wait_exit(dialog, timeout=5)
                self.assertEqual(code, 0)

    def test_right_double_click_does_not_close(self):
        dialog = self.start("time=60")
        window = self.wait_window(dialog)
        self.double_click(window, 1, 113, button=3)
        self.double_click(window, 158, 98, button=3)
        self.assert_running_for(dialog, 1.0, "after a right-button double-click")
        # The same place with the left button does close it: the clicks above did arrive.
        self.double_click(window, 1, 113)
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0)

    def test_window_stays_on_top_without_title_bar_buttons(self):
        dialog = self.start("time=60")
        window = self.wait_window(dialog)
        values = self.properties(window, "_NET_WM_STATE", "_MOTIF_WM_HINTS")

        self.assertIsNotNone(values.get("_NET_WM_STATE"), "no _NET_WM_STATE")
        states = [state.strip() for state in values["_NET_WM_STATE"].split(",")]
        self.assertIn("_NET_WM_STATE_ABOVE", states)

        self.assertIsNotNone(values.get("_MOTIF_WM_HINTS"), "no _MOTIF_WM_HINTS")
        hints = harness.decode_motif_hints(values["_MOTIF_WM_HINTS"])
        self.assertTrue(hints["flags"] & harness.MWM_HINTS_FUNCTIONS,
                        f"the functions field is not in force: {hints}")
        functions = hints["functions"]
        # With the ALL bit set the other bits would name what is taken away instead.
        self.assertFalse(functions & harness.MWM_FUNC_ALL, hints)
        self.assertTrue(functions & harness.MWM_FUNC_MOVE, hints)
        self.assertTrue(functions & harness.MWM_FUNC_RESIZE, hints)
        for name in ("MINIMIZE", "MAXIMIZE", "CLOSE"):
            self.assertFalse(functions & getattr(harness, f"MWM_FUNC_{name}"),
                             f"{name.lower()} offered: {hints}")
        self.assertEqual(functions, harness.MWM_FUNC_MOVE | harness.MWM_FUNC_RESIZE)

        # Decorations: a bordered, resizable title bar without window menu (and so without the
        # icon some window managers put there), minimise or maximise button.
        self.assertTrue(hints["flags"] & harness.MWM_HINTS_DECORATIONS,
                        f"the decorations field is not in force: {hints}")
        self.assertEqual(hints["decorations"], harness.MWM_DECOR_BORDER |
                         harness.MWM_DECOR_RESIZEH | harness.MWM_DECOR_TITLE)

    def test_opens_centred_at_design_size(self):
        dialog = self.start("time=60", "message=Tea<br>time", "caption=Kitchen", "icon=2")
        window = self.wait_window(dialog)
        # The outer window, frame included, is centred; the size is the client's design size.
        # Without a window manager there is no frame and the work area is the whole screen.
        settled = self.wait_settled(window)
        self.assertEqual((settled["width"], settled["height"], settled["viewable"]),
                         (CLIENT_WIDTH, CLIENT_HEIGHT, True))
        self.assert_centred(window)
        self.assertEqual(self.title(window), "Kitchen")

    def test_framed_with_a_title_bar_under_a_window_manager(self):
        if harness.world() == "bare":
            self.skipTest("no window manager, no frame")
        dialog = self.start("time=60")
        window = self.wait_window(dialog)
        left, right, top, bottom = self.frame_extents(window)
        self.assertGreater(top, max(left, right, bottom), "no title bar above the window")

    def test_title_shown_exactly_as_given(self):
        for title in ("Tea [*] time", "[*][*]"):
            with self.subTest(title):
                self.stop_processes()  # one left by a failed row would take the next start
                dialog = self.start("time=60", f"caption={title}")
                window = self.wait_window(dialog)
                self.assertEqual(self.title(window), title)
                self.double_click(window, 158, 98)
                self.assertEqual(self.wait_exit(dialog, timeout=5)[0], 0)

    def test_empty_title_shows_empty(self):
        # Raw property values: "" is a property set to nothing, not one that is missing.
        rows = {"empty in the settings": ((), ""),
                "then given on the command line": (("caption=Kitchen",), '"Kitchen"')}
        self.write_settings("[window]\ntitle=\n")
        for name, (args, shown) in rows.items():
            with self.subTest(name):
                self.stop_processes()
                dialog = self.start("time=60", *args)
                window = self.wait_window(dialog)
                self.assertEqual(self.properties(window, "_NET_WM_NAME", "WM_NAME"),
                                 {"_NET_WM_NAME": shown, "WM_NAME": shown})

    def test_without_a_display_says_so_in_one_line(self):
        env = dict(self.env)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        result = subprocess.run([self.exe, "time=2"], env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=15)
        self.assertNotEqual(result.returncode, 0)
        lines = result.stderr.decode("utf-8", "replace").splitlines()
        self.assertEqual(len(lines), 1, f"stderr: {result.stderr!r}")
        self.assertTrue(lines[0].strip(), "the line is empty")
        self.assertEqual(result.stdout, b"")
        self.assertIsNone(self.read_settings(), "setting.ini written without a dialog")

    def test_without_a_platform_plugin_passes_on_what_the_toolkit_said(self):
        # The display is there; the toolkit cannot reach it. qt.conf beside the executable
        # moves the plugin folder to an empty one, as on a system without the xcb plugin.
        empty = os.path.join(self.root, "no-plugins")
        os.mkdir(empty)
        rows = {"no xcb plugin": ({}, f"[Paths]\nPlugins={empty}\n", '"xcb"'),
                "unknown platform": ({"QT_QPA_PLATFORM": "nosuch"}, None, '"nosuch"')}
        for name, (variables, qt_conf, plugin) in rows.items():
            with self.subTest(name):
                if qt_conf is not None:
                    self.write_program_file("qt.conf", qt_conf.encode())
                elif os.path.exists(self.program_path("qt.conf")):
                    os.remove(self.program_path("qt.conf"))
                result = subprocess.run([self.exe, "time=2"], env=dict(self.env, **variables),
                                        stdin=subprocess.DEVNULL, capture_output=True,
                                        timeout=15)
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.decode("utf-8", "replace").splitlines()
                self.assertTrue(any(plugin in line for line in lines[:-1]),
                                f"the plugin goes unnamed: {lines}")
                self.assertTrue(lines[-1].startswith("tindravel: "), lines)
                self.assertNotIn("is DISPLAY", lines[-1])
                self.assertEqual(result.stdout, b"")
                self.assertIsNone(self.read_settings(), "setting.ini written without a dialog")

    def test_without_its_dialog_module_says_so_in_one_line(self):
        os.remove(self.program_path(harness.DIALOG_MODULE))
        result = subprocess.run([self.exe, "time=2"], env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=15)
        self.assertEqual(result.returncode, 1)
        lines = result.stderr.decode("utf-8", "replace").splitlines()
        self.assertEqual(len(lines), 1, f"stderr: {result.stderr!r}")
        self.assertTrue(lines[0].startswith("tindravel: cannot load the dialog: "), lines[0])
        self.assertIn(harness.DIALOG_MODULE, lines[0])
        self.assertIsNone(self.read_settings(), "setting.ini written without a dialog")


class PrimaryMonitorTest(harness.ProgramTestCase):
    """A 1920x1080 screen split into two monitors side by side, the right one primary, on an X
    server of this test's own (with the world's window manager, if any)."""

    def setUp(self):
        super().setUp()
        server = harness.XServer(1920, 1080)
        self.addCleanup(server.stop)
        self.env["DISPLAY"] = server.display
        # The monitors come after the window manager: mutter resets the screen's layout as it
        # starts, and makes the server's one output primary. Qt takes the monitor holding the
        # primary output for the primary screen, so under a window manager that output goes
        # to the right monitor; on a bare server it stays on the left one and the monitor's
        # own mark decides.
        output_on_left = "screen"
        if harness.world() != "bare":
            manager = harness.WindowManager(harness.world(), server.display)
            self.addCleanup(manager.stop)
            manager.wait_until_it_frames(server.display)
            output_on_left = "none"
        output_on_right = "none" if output_on_left == "screen" else "screen"
        self.x_tool("xrandr", "--setmonitor", "LEFT", "960/254x1080/286+0+0", output_on_left)
        self.x_tool("xrandr", "--setmonitor", "*RIGHT", "960/254x1080/286+960+0",
                    output_on_right)

    def primary_monitor(self):
        """x, y, width, height of the monitor xrandr marks as primary."""
        text = self.x_tool("xrandr", "--listactivemonitors").stdout
        match = re.search(r"^\s*\d+: \+?\*\S+ (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)", text,
                          re.MULTILINE)
        self.assertIsNotNone(match, f"no primary monitor:\n{text}")
        width, height, x, y = (int(part) for part in match.groups())
        return x, y, width, height

    def test_centred_on_the_primary_monitor(self):
        dialog = self.start("time=60")
        window = self.wait_window(dialog)
        self.wait_settled(window)
        monitor = self.primary_monitor()
        self.assertEqual(monitor[0], 960)
        x, y, _, _ = self.assert_centred(window, monitor)
        if harness.world() == "bare":
            self.assertEqual((x, y), (1282, 482))


if __name__ == "__main__":
    unittest.main()
