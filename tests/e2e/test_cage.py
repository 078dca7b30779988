"""The dialog natively under cage, a compositor that offers xdg-decoration and still leaves the
title bar to the window: Qt learns so only as the window first shows, and would then draw its
own title bar with minimise, maximise and close buttons. The dialog's own shows in its place,
with the title and no buttons, from the first frame on; the inside keeps the settings' size.
cage runs its one program as an ordinary user (it refuses root), so the test's folders are
handed to `nobody` for it."""

import os
import unittest

import harness
import title_bar
from harness import setUpBusOnlyModule as setUpModule  # noqa: F401
from harness import tearDownBusOnlyModule as tearDownModule  # noqa: F401

USER = 65534  # nobody
BLACK = (0, 0, 0)  # cage's screen around its windows


def hand_over(top, user):
    for folder, _, files in os.walk(top):
        os.chown(folder, user, user)
        for name in files:
            os.chown(os.path.join(folder, name), user, user)


class CageTest(harness.ProgramTestCase):
    def make_env(self):
        return None  # made in setUp, once the folders are the user's

    def setUp(self):
        super().setUp()
        # cage names its socket to the program it starts.
        self.env = harness.native_wayland_env(self.runtime_dir)

    def start_in_cage(self, *args):
        hand_over(self.root, USER)
        hand_over(self.runtime_dir, USER)
        cage = harness.Cage([self.exe, *args], self.env, USER)
        self.addCleanup(cage.stop)
        return cage

    def test_own_title_bar_in_place_of_qts(self):
        self.write_settings(title_bar.settings_text())
        cage = self.start_in_cage("time=4", "caption=Tindravel timer")

        def window_shown():
            if cage.process.poll() is not None:
                self.fail(f"cage ended with {cage.process.returncode} before a window showed")
            shot = cage.screenshot()
            rect = shot and shot.bounds_of_all_but(BLACK)
            return rect and (shot, rect)

        found = harness.wait_until(window_shown, 20, interval=0.2)
        self.assertTrue(found, "cage shows no window of tindravel within 20 s")
        shot, rect = found
        bar = title_bar.check_size(self, rect, rect)
        self.assertTrue(title_bar.shows_title(shot, rect, bar), "the title bar shows no title")
        title_bar.check_no_buttons(self, shot, rect, bar)

        # The countdown ends by itself: a second start would need the user's own session.
        self.assertEqual(cage.process.wait(timeout=20), 0)
        title_bar.check_saved_size(self, self.read_settings().decode("ascii"))


if __name__ == "__main__":
    unittest.main()
