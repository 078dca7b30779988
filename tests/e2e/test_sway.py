"""The dialog under sway, a tiling compositor, natively (QT_QPA_PLATFORM=wayland) and under
XWayland (the program's default where DISPLAY is set): README's window rules float it centred
and on every workspace and let a second start focus it, and the size of the tile sway gives it
without them is never saved as the user's. What sway did is read back with swaymsg."""

import os
import subprocess
import unittest

import harness
from harness import setUpBusOnlyModule as setUpModule  # noqa: F401
from harness import tearDownBusOnlyModule as tearDownModule  # noqa: F401

APP_ID = "org.tindravel.tindravel"
X11_CLASS = "tindravel"
# README's rules for sway, as a user puts them in ~/.config/sway/config.
README_RULES = f"""for_window [app_id="{APP_ID}"] floating enable, sticky enable
for_window [class="{X11_CLASS}"] floating enable, sticky enable
focus_on_window_activation focus
"""
# The two ways the program meets sway: natively, and through XWayland by default.
MODES = ("wayland", "xwayland")


class SwayTestCase(harness.ProgramTestCase):
    CONFIG = ""

    def setUp(self):
        super().setUp()
        self.sway = harness.Sway(self.CONFIG)
        self.addCleanup(self.sway.stop)

    def make_env(self):
        # The display is sway's; stored before sway starts, it is set in sway_env.
        return None

    def sway_env(self, mode):
        """The environment of a start in a sway session: both displays set, as sway sets them,
        and natively QT_QPA_PLATFORM=wayland."""
        env = harness.program_env(self.sway.x_display, self.runtime_dir)
        env["WAYLAND_DISPLAY"] = self.sway.wayland_display
        if mode == "wayland":
            env["QT_QPA_PLATFORM"] = "wayland"
        return env

    def start_in(self, mode, *args):
        self.env = self.sway_env(mode)
        return self.start(*args)

    def view_of(self, process, timeout=20):
        """The dialog's window in sway's tree, once mapped."""
        def found():
            if process.poll() is not None:
                self.fail(f"tindravel ended with {process.returncode}:\n"
                          f"{self.output_of(process)}")
            views = [view for view in self.sway.views() if view["pid"] == process.pid]
            return views and views[0]

        view = harness.wait_until(found, timeout)
        if not view:
            self.fail(f"sway shows no window of tindravel within {timeout} s")
        return view

    def settled_view(self, process, predicate, timeout=5):
        """The dialog's window once predicate holds for it; the last one seen otherwise."""
        view = harness.wait_until(lambda: (lambda v: predicate(v) and v)(self.view_of(process)),
                                  timeout)
        return view or self.view_of(process)

    def end(self, process):
        code, _ = self.run_second("timer=end")
        self.assertEqual(code, 0)
        code, _ = self.wait_exit(process, timeout=10)
        self.assertEqual(code, 0)


class ReadmeRulesTest(SwayTestCase):
    CONFIG = README_RULES

    def test_rules_float_the_dialog_centred_on_every_workspace(self):
        for mode in MODES:
            with self.subTest(mode=mode):
                dialog = self.start_in(mode, "time=60")
                view = self.view_of(dialog)
                if mode == "wayland":
                    self.assertEqual(view["app_id"], APP_ID)
                else:
                    self.assertEqual(view["window_properties"]["class"], X11_CLASS)
                out_x, out_y, out_width, out_height = self.sway.output()

                def centred(candidate):
                    rect = candidate["rect"]
                    left = rect["x"] - out_x
                    top = rect["y"] - out_y
                    return (abs(left - (out_width - left - rect["width"])) <= 1 and
                            abs(top - (out_height - top - rect["height"])) <= 1)

                view = self.settled_view(dialog, centred)
                self.assertEqual(view["type"], "floating_con")
                self.assertTrue(view["sticky"])
                self.assertTrue(centred(view), f"{view['rect']} on a {out_width}x{out_height} "
                                f"output at {out_x},{out_y}")
                # At its own size with sway's border: the design inside is 316 x 115.
                self.assertLess(view["rect"]["width"], 330)
                # sway draws the title bar, and the dialog none of its own.
                self.assertEqual(view["border"], "normal")
                geometry = view["geometry"]
                self.assertEqual((geometry["width"], geometry["height"]), (316, 115))
                self.assertTrue(view["focused"])
                self.end(dialog)

    def test_second_start_focuses_the_dialog_under_xwayland(self):
        dialog = self.start_in("xwayland", "time=60")
        self.view_of(dialog)
        other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "in front"], env=self.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.processes.append(other)

        def focused_other():
            views = [view for view in self.sway.views() if view["pid"] == other.pid]
            return views and views[0]["focused"]

        self.assertTrue(harness.wait_until(focused_other, 10), "xmessage never had the focus")
        self.assertFalse(self.view_of(dialog)["focused"])

        code, _ = self.run_second()
        self.assertEqual(code, 0)
        view = self.settled_view(dialog, lambda candidate: candidate["focused"])
        self.assertTrue(view["focused"], "a second start left the focus with xmessage")
        self.assertFalse(view["urgent"])


class TiledTest(SwayTestCase):
    """No rules: sway tiles the dialog across the whole output."""

    def test_the_tiles_size_is_not_saved(self):
        for mode in MODES:
            with self.subTest(mode=mode):
                self.write_settings("[window]\nwidth=316\nheight=115\n")
                dialog = self.start_in(mode, "time=60")
                view = self.settled_view(dialog, lambda candidate: candidate["rect"]["width"] > 600)
                self.assertEqual(view["type"], "con")
                self.assertGreater(view["rect"]["width"], 600, "sway did not tile the dialog")
                self.end(dialog)
                saved = self.read_settings().decode("ascii")
                self.assertIn("\r\nwidth=316\r\n", saved)
                self.assertIn("\r\nheight=115\r\n", saved)


if __name__ == "__main__":
    unittest.main()
