"""The dialog under KWin's Wayland session (kwin_wayland on a virtual screen). Natively KWin
centres it but does not keep it above other windows, which README's window rule does; under
XWayland (the program's default where DISPLAY is set) KWin keeps it above, centred with its
frame, and a second start activates it, with no rule at all. What KWin did is read back through
its scripting, and under XWayland from the X display too."""

import unittest

import harness
from harness import setUpBusOnlyModule as setUpModule  # noqa: F401
from harness import tearDownBusOnlyModule as tearDownModule  # noqa: F401
from test_window_manager import ACTIONS_OF_BUTTONS, OFFERED

APP_ID = "org.tindravel.tindravel"
X11_CLASS = "tindravel"
# README's rule, as KWin's window rules dialog writes it to ~/.config/kwinrulesrc.
README_RULE = f"""[General]
count=1
rules=1

[1]
Description=Tindravel stays on top
wmclass={APP_ID}
wmclassmatch=1
above=true
aboverule=2
"""


class KWinTestCase(harness.ProgramTestCase):
    def make_env(self):
        return None  # set once KWin runs

    def kwin_window(self, kwin, resource_class, process, predicate=lambda window: True,
                    timeout=20):
        """What KWin's scripting tells of the window of resource_class, once predicate holds
        for it; fails when there is none within the timeout or the program (process) ends."""
        def found():
            if process.poll() is not None:
                self.fail(f"tindravel ended with {process.returncode}:\n"
                          f"{self.output_of(process)}")
            windows = [window for window in kwin.windows()
                       if window["resourceClass"] == resource_class]
            return windows and predicate(windows[0]) and windows[0]

        window = harness.wait_until(found, timeout, interval=0.5)
        if not window:
            self.fail(f"KWin shows no window of {resource_class} as expected within {timeout} s: "
                      f"{kwin.windows()}")
        return window

    def assert_centred(self, frame):
        """The frame, title bar included, sits in the middle of KWin's screen."""
        width, height = harness.KWinWayland.SCREEN
        self.assertLessEqual(abs(frame["x"] - (width - frame["x"] - frame["width"])), 1, frame)
        self.assertLessEqual(abs(frame["y"] - (height - frame["y"] - frame["height"])), 1, frame)

    def end(self, dialog):
        code, _ = self.run_second("timer=end")
        self.assertEqual(code, 0)
        self.assertEqual(self.wait_exit(dialog, timeout=10)[0], 0)


class KWinWaylandTest(KWinTestCase):
    def start_under(self, rules):
        kwin = harness.KWinWayland(harness.session_bus_address(), rules)
        self.addCleanup(kwin.stop)
        self.env = harness.native_wayland_env(self.runtime_dir, kwin.wayland_display)
        dialog = self.start("time=60")
        return kwin, dialog, self.kwin_window(kwin, APP_ID, dialog)

    def test_kept_above_by_the_readme_rule_alone(self):
        for rules, above in (("", False), (README_RULE, True)):
            with self.subTest(rule=bool(rules)):
                kwin, dialog, window = self.start_under(rules)
                self.assertEqual(window["keepAbove"], above)
                self.assert_centred(window["frame"])
                self.end(dialog)
                kwin.stop()  # the next KWin takes its name on the session bus


class KWinXWaylandTest(KWinTestCase):
    """No window rule: KWin's own handling of the dialog's X11 window."""

    def setUp(self):
        super().setUp()
        self.kwin = harness.KWinWayland(harness.session_bus_address(), xwayland=True)
        self.addCleanup(self.kwin.stop)
        self.env = harness.program_env(self.kwin.x_display, self.runtime_dir)

    def active_x_window(self):
        raw = harness.root_property("_NET_ACTIVE_WINDOW", self.kwin.x_display)
        return int(raw.split()[-1], 16) if raw else None

    def test_kept_above_centred_and_activated_by_a_second_start(self):
        dialog = self.start("time=60")
        window = self.wait_window(dialog, timeout=20)
        seen = self.kwin_window(self.kwin, X11_CLASS, dialog, lambda found: found["active"])
        self.assertTrue(seen["keepAbove"])
        self.assertIn("_NET_WM_STATE_ABOVE", self.properties(window, "_NET_WM_STATE").get(
            "_NET_WM_STATE", ""))
        self.assert_centred(seen["frame"])
        # At its own size inside KWin's title bar: the design is 316 x 115.
        client = self.geometry(window)
        self.assertEqual((client["width"], client["height"]), (316, 115))
        self.assertGreater(seen["frame"]["height"], 115, "KWin drew no title bar")
        # What the title bar and window menu offer, as under kwin_x11.
        actions, raw = self.allowed_actions(window)
        self.assertEqual(actions & ACTIONS_OF_BUTTONS, OFFERED["kwin"], raw)

        other_window = self.show_other_window()
        other = self.kwin_window(self.kwin, "xmessage", dialog, lambda found: found["active"])
        self.assertEqual(self.active_x_window(), other_window)
        seen = self.kwin_window(self.kwin, X11_CLASS, dialog)
        self.assertFalse(seen["active"])
        self.assertGreater(seen["stackingOrder"], other["stackingOrder"],
                           "the dialog went below the window that has the focus")

        code, _ = self.run_second()
        self.assertEqual(code, 0)
        self.kwin_window(self.kwin, X11_CLASS, dialog, lambda found: found["active"])
        self.assertEqual(self.active_x_window(), window)
        self.end(dialog)


if __name__ == "__main__":
    unittest.main()
