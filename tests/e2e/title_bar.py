"""What the dialog's own title bar must look like on a screenshot, wherever a Wayland
compositor leaves the title bar to the window: the title along its left, no buttons at its
right end, and the inside of the settings' size below it."""

# The design's inside, which the tests put in setting.ini.
WIDTH, HEIGHT = 316, 115
# The title bar's right end, where buttons would be, and its left, where the title is.
BUTTONS_WIDTH = 80
TITLE_START, TITLE_END = 24, 120


def settings_text():
    return f"[window]\nwidth={WIDTH}\nheight={HEIGHT}\n"


def check_size(test, rect, what):
    """The window's whole surface, rect (left, top, width, height): the inside and a title bar
    above it, no border or shadow around. Returns the bar's height."""
    _, _, width, height = rect
    test.assertEqual(width, WIDTH, what)
    bar = height - HEIGHT
    test.assertGreaterEqual(bar, 16, what)
    test.assertLess(bar, 60, what)
    return bar


def shows_title(shot, rect, bar):
    left, top, _, _ = rect
    return len(shot.colours(left + TITLE_START, top, left + TITLE_END, top + bar)) > 1


def check_no_buttons(test, shot, rect, bar):
    left, top, width, _ = rect
    buttons = shot.colours(left + width - BUTTONS_WIDTH, top, left + width, top + bar)
    test.assertEqual(len(buttons), 1, f"the title bar's right end shows {buttons}")
    # The bar is no part of the inside: it is not the inside's background.
    inside = shot.pixel(left + width - 2, top + bar + 2)
    test.assertNotIn(inside, buttons)


def check_saved_size(test, saved):
    test.assertIn(f"\r\nwidth={WIDTH}\r\n", saved)
    test.assertIn(f"\r\nheight={HEIGHT}\r\n", saved)
