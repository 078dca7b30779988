"""The dialog natively under KWin's Wayland session (kwin_wayland on a virtual screen): KWin
centres it but does not keep it above other windows, which README's window rule does. What KWin
did is read back through its scripting."""

import unittest

import harness
from harness import setUpBusOnlyModule as setUpModule  # noqa: F401
from harness import tearDownBusOnlyModule as tearDownModule  # noqa: F401

APP_ID = "org.tindravel.tindravel"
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


class KWinWaylandTest(harness.ProgramTestCase):
    def make_env(self):
        return None  # set once KWin runs, in start_under

    def start_under(self, rules):
        kwin = harness.KWinWayland(harness.session_bus_address(), rules)
        self.addCleanup(kwin.stop)
        # Natively alone: no X display beside it.
        self.env = harness.program_env("", self.runtime_dir)
        del self.env["DISPLAY"]
        self.env.update({"WAYLAND_DISPLAY": kwin.wayland_display, "QT_QPA_PLATFORM": "wayland"})
        dialog = self.start("time=60")

        def shown():
            if dialog.poll() is not None:
                self.fail(f"tindravel ended with {dialog.returncode}:\n{self.output_of(dialog)}")
            return [window for window in kwin.windows() if window["resourceClass"] == APP_ID]

        windows = harness.wait_until(shown, 20, interval=0.5)
        if not windows:
            self.fail(f"KWin shows no window of {APP_ID} within 20 s")
        return kwin, dialog, windows[0]

    def test_kept_above_by_the_readme_rule_alone(self):
        for rules, above in (("", False), (README_RULE, True)):
            with self.subTest(rule=bool(rules)):
                kwin, dialog, window = self.start_under(rules)
                self.assertEqual(window["keepAbove"], above)
                frame = window["frame"]
                width, height = harness.KWinWayland.SCREEN
                self.assertLessEqual(abs(frame["x"] - (width - frame["x"] - frame["width"])), 1,
                                     frame)
                self.assertLessEqual(abs(frame["y"] - (height - frame["y"] - frame["height"])),
                                     1, frame)
                code, _ = self.run_second("timer=end")
                self.assertEqual(code, 0)
                self.assertEqual(self.wait_exit(dialog, timeout=10)[0], 0)
                kwin.stop()  # the next KWin takes its name on the session bus


if __name__ == "__main__":
    unittest.main()
