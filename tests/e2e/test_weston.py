"""The dialog natively under weston, a compositor that draws no title bars (nor does mutter
natively): in place of the title bar Qt would draw, with minimise, maximise and close buttons,
the dialog shows one of its own with the title and no buttons, above an inside of the size the
settings give. What weston shows is read back from its scene graph and a screenshot."""

import unittest

import harness
import title_bar
from harness import setUpBusOnlyModule as setUpModule  # noqa: F401
from harness import tearDownBusOnlyModule as tearDownModule  # noqa: F401

APP_ID = "org.tindravel.tindravel"
TITLE = "Tindravel timer"


class WestonTest(harness.ProgramTestCase):
    def make_env(self):
        return None  # set once weston runs, in setUp

    def setUp(self):
        super().setUp()
        self.weston = harness.Weston()
        self.addCleanup(self.weston.stop)
        self.env = harness.native_wayland_env(self.runtime_dir, self.weston.wayland_display)

    def view_of(self, process, timeout=20):
        def found():
            if process.poll() is not None:
                self.fail(f"tindravel ended with {process.returncode}:\n"
                          f"{self.output_of(process)}")
            views = [view for view in self.weston.views() if view["pid"] == process.pid]
            return views and views[0]

        view = harness.wait_until(found, timeout, interval=0.2)
        if not view:
            self.fail(f"weston shows no window of tindravel within {timeout} s")
        return view

    def test_own_title_bar_with_the_title_and_no_buttons(self):
        self.write_settings(title_bar.settings_text())
        dialog = self.start("time=60", f"caption={TITLE}")
        view = self.view_of(dialog)
        self.assertEqual((view["title"], view["app_id"]), (TITLE, APP_ID))
        rect = view["rect"]
        bar = title_bar.check_size(self, rect, view)

        def drawn():
            shot = self.weston.screenshot()
            return title_bar.shows_title(shot, rect, bar) and shot

        shot = harness.wait_until(drawn, 10, interval=0.2)
        self.assertTrue(shot, "the title bar shows no title")
        title_bar.check_no_buttons(self, shot, rect, bar)

        code, _ = self.run_second("timer=end")
        self.assertEqual(code, 0)
        self.assertEqual(self.wait_exit(dialog, timeout=10)[0], 0)
        title_bar.check_saved_size(self, self.read_settings().decode("ascii"))


if __name__ == "__main__":
    unittest.main()
