"""setting.ini as the program reads it at start and writes it back at exit, compared byte for
byte with the file worked out by hand."""

import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)


def crlf(text):
    return text.replace("\n", "\r\n").encode("ascii")


# Header and key case, a comment, blanks around a value, a charset beyond 8 bits, colours as
# numbers and in lower case, a stored icon other than 4 and sections of its own: what comes
# back is what the program holds, in the file's own order. left/top are where the window was
# shown, frame included, centred ({left} and {top}: they depend on the window manager's frame);
# width/height its client size.
KITCHEN_SETTINGS = """; kitchen timer
[Window]
LEFT=5
top = 7
width=400
height=150
color=16744448
title=Kitchen timer
message=Tea<br>is ready
extra=kept

[icon]
index=2

[message]
fontname=DejaVu Sans
fontsize=18
fontcharset=384
fontcolor=clnavy
fontstyle=1010

[time]
fontname=DejaVu Sans Mono
fontsize=24
fontcharset=0
fontcolor=255
fontstyle=  0100

[timer]
time=2
beep_start=1
beep_interval=-1

[notes]
owner=kitchen
"""

KITCHEN_WRITTEN = """[Window]
left={left}
top={top}
width=400
height=150
color=$00FF8000
title=Kitchen timer
message=Tea<br>is ready
extra=kept

[icon]
index=4

[message]
fontname=DejaVu Sans
fontsize=18
fontcharset=128
fontcolor=clNavy
fontstyle=1010

[time]
fontname=DejaVu Sans Mono
fontsize=24
fontcharset=0
fontcolor=clRed
fontstyle=0100

[timer]
time=2
beep_start=1
beep_interval=-1

[notes]
owner=kitchen

"""

# No file: the design look, with the options of the start on top; the icon is never stored.
FRESH_WRITTEN = """[window]
left={left}
top={top}
width=316
height=115
color=clBtnFace
title=Kitchen
message=Tea<br>time

[icon]
index=4

[message]
fontname=MS UI Gothic
fontsize=22
fontcharset=128
fontcolor=clWindowText
fontstyle=0000

[time]
fontname=Lucida Console
fontsize=20
fontcharset=0
fontcolor=clWindowText
fontstyle=0000

[timer]
time=2
beep_start=30
beep_interval=5000

"""

# Options win over the file; keys found are replaced where they stand, missing keys go to the
# end of their section and missing sections to the end of the file.
PARTIAL_SETTINGS = """[window]
title=From file
message=From file

[timer]
time=100
beep_start=5
"""

PARTIAL_WRITTEN = """[window]
title=From option
message=A<br>B
left={left}
top={top}
width=316
height=115
color=clBtnFace

[timer]
time=2
beep_start=1
beep_interval=5000

[icon]
index=4

[message]
fontname=MS UI Gothic
fontsize=22
fontcharset=128
fontcolor=clWindowText
fontstyle=0000

[time]
fontname=Lucida Console
fontsize=20
fontcharset=0
fontcolor=clWindowText
fontstyle=0000

"""

CASES = {
    "file with every key": {
        "settings": KITCHEN_SETTINGS, "args": [],
        "title": "Kitchen timer", "size": (400, 150), "written": KITCHEN_WRITTEN,
    },
    "no file, options": {
        "settings": None, "args": ["time=2", "caption=Kitchen", "message=Tea<br>time", "icon=2"],
        "title": "Kitchen", "size": (316, 115), "written": FRESH_WRITTEN,
    },
    "options over a partial file": {
        "settings": PARTIAL_SETTINGS,
        "args": ["time=2", "caption=From option", "beepstart=1", "message=A<br>B"],
        "title": "From option", "size": (316, 115), "written": PARTIAL_WRITTEN,
    },
}


class SettingsTest(harness.ProgramTestCase):
    def check(self, case):
        if case["settings"] is not None:
            self.write_settings(case["settings"])
        dialog = self.start(*case["args"])
        window = self.wait_window(dialog)
        self.assertEqual(self.title(window), case["title"])
        settled = self.wait_settled(window)
        self.assertEqual((settled["width"], settled["height"], settled["viewable"]),
                         (*case["size"], True))
        left, top, _, _ = self.assert_centred(window)
        written_text = case["written"].format(left=left, top=top)

        code, seconds = self.wait_exit(dialog, timeout=10)
        self.assertEqual(code, 0)
        self.assertGreater(seconds, 1.5)
        self.assertLess(seconds, 6)
        written = self.read_settings()
        self.assertIsNotNone(written, "no setting.ini after the dialog ended")
        # Line by line, line ends kept, so a difference shows as the lines that differ.
        self.assertEqual(written.splitlines(keepends=True),
                         crlf(written_text).splitlines(keepends=True))

    def test_file_with_every_key(self):
        self.check(CASES["file with every key"])

    def test_no_file_and_options(self):
        self.check(CASES["no file, options"])

    def test_options_over_a_partial_file(self):
        self.check(CASES["options over a partial file"])


class UnusableSizeTest(harness.ProgramTestCase):
    """A width or height of 0 or less in the file: the window is shown all the same, that side
    at its design value, and the size shown is what is saved."""

    ROWS = {
        "both zero": ((0, 0), (316, 115)),
        "both negative": ((-50, -20), (316, 115)),
        "height zero": ((316, 0), (316, 115)),
        "width zero": ((0, 150), (316, 150)),
    }

    def test_shown_at_a_usable_size_and_saved_as_shown(self):
        for name, ((width, height), shown) in self.ROWS.items():
            with self.subTest(name):
                self.stop_processes()
                self.write_settings(f"[window]\nwidth={width}\nheight={height}\n")
                dialog = self.start("time=60")
                window = self.wait_window(dialog)
                settled = self.wait_settled(window)
                self.assertEqual((settled["width"], settled["height"], settled["viewable"]),
                                 (*shown, True))
                self.assertEqual(self.run_second("timer=end")[0], 0)
                self.assertEqual(self.wait_exit(dialog, timeout=10)[0], 0)
                lines = self.read_settings().split(b"\r\n")
                self.assertIn(f"width={shown[0]}".encode(), lines)
                self.assertIn(f"height={shown[1]}".encode(), lines)


class UndecodableFileTest(harness.ProgramTestCase):
    """A file copied from another machine, read under C.UTF-8: a Latin-1 byte and a section in
    Shift-JIS. The run's changes are saved, and what could not be decoded stays as it was."""

    def test_changes_saved_and_undecodable_lines_kept(self):
        katakana = b"[\x83\x5e\x83\x43\x83\x7d\x81\x5b]"
        self.write_program_file("setting.ini", b"[window]\r\nmessage=Caf\xe9\r\ntitle=Old\r\n\r\n"
                                + katakana + b"\r\nname=\x82\xa0\r\n")
        process = self.start("time=1", "caption=New")
        code, _ = self.wait_exit(process, timeout=10)
        self.assertEqual(code, 0, self.output_of(process))
        lines = self.read_settings().split(b"\r\n")
        self.assertEqual(lines[:3], [b"[window]", b"message=Caf\xe9", b"title=New"])
        self.assertIn(katakana + b"\r\nname=\x82\xa0\r\n", self.read_settings())
        self.assertIn(b"time=1", lines)


if __name__ == "__main__":
    unittest.main()
