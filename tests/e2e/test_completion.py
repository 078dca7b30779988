"""The completions, each run by its own shell: bash's driven as bash drives it (COMP_WORDS split
at "=" as readline does with the default COMP_WORDBREAKS, and whole words when "=" is no break
character); zsh's through its completion system in a pseudo-terminal, Tab pressed after the
line; fish's with `complete -C`."""

import os
import re
import subprocess
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")
SCRIPT = os.path.join(ASSETS, "tindravel.bash-completion")
ZSH_SCRIPT = os.path.join(ASSETS, "tindravel.zsh-completion")
FISH_SCRIPT = os.path.join(ASSETS, "tindravel.fish")


def complete(*words):
    """COMPREPLY for the words, the last one being the word under the cursor."""
    program = (f'source "{SCRIPT}"\n'
               'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()\n'
               '_tindravel\n'
               'printf "%s\\n" "${COMPREPLY[@]}"\n')
    result = subprocess.run(["bash", "--norc", "-c", program, "bash", *words],
                            capture_output=True, text=True, check=True, timeout=10)
    return result.stdout.split()


class CompletionTest(unittest.TestCase):
    def test_replies(self):
        cases = [
            ("options", ["tindravel", ""], OPTIONS + ["--help", "--version"]),
            ("help and version", ["tindravel", "--"], ["--help", "--version"]),
            ("options by prefix", ["tindravel", "ti"], ["time=", "timer="]),
            ("control words after timer=", ["tindravel", "timer", "="], CONTROL_WORDS),
            ("add, up to the = before its seconds", ["tindravel", "timer", "=", "a"], ["add="]),
            ("the seconds are free", ["tindravel", "timer", "=", "add", "=", ""], []),
            ("whole word add", ["tindravel", "timer=a"], ["timer=add="]),
            ("control word by prefix", ["tindravel", "timer", "=", "re"], ["restart"]),
            ("icon numbers", ["tindravel", "icon", "="], [str(n) for n in range(8)]),
            ("icon number by prefix", ["tindravel", "icon", "=", "7"], ["7"]),
            ("free values get nothing", ["tindravel", "time", "="], []),
            ("after other arguments", ["tindravel", "time=9", "timer", "=", "st"],
             ["stop", "status", "status=json"]),
            ("whole word when = does not split", ["tindravel", "timer=e"], ["timer=end"]),
            ("a word with two =", ["tindravel", "timer=watch"],
             ["timer=watch", "timer=watch=json"]),
            ("unknown word", ["tindravel", "x"], []),
        ]
        for name, words, expected in cases:
            with self.subTest(name):
                self.assertEqual(sorted(complete(*words)), sorted(expected))

    def test_registered_for_the_program(self):
        result = subprocess.run(["bash", "--norc", "-c", f'source "{SCRIPT}"; complete -p tindravel'],
                                capture_output=True, text=True, check=True, timeout=10)
        self.assertEqual(result.stdout.strip(), "complete -F _tindravel tindravel")


def zsh_complete(line):
    """What zsh offers when Tab is pressed after the line."""
    result = subprocess.run(["zsh", "-f", os.path.join(HERE, "zsh_capture.zsh"), ZSH_SCRIPT, line],
                            capture_output=True, text=True, check=True, timeout=30)
    return result.stdout.split()


def fish_complete(line):
    """What fish offers for the line, as (completion, description)."""
    result = subprocess.run(["fish", "--no-config", "-c",
                             f'source "{FISH_SCRIPT}"; complete -C"{line}"'],
                            capture_output=True, text=True, check=True, timeout=30)
    return [tuple(entry.split("\t", 1)) for entry in result.stdout.splitlines()]


def control_words():
    """The values of "timer=" from the program's table of words, a word that takes seconds up to
    the "=" before them, in the table's order."""
    with open(os.path.join(HERE, "..", "..", "platform", "ControlRecord.h"), encoding="utf-8") as file:
        rows = re.findall(r'\{"timer=([a-z=]+)", \d+, ControlAction::\w+(, true)?\}', file.read())
    return [word + ("=" if seconds else "") for word, seconds in rows]


def startup_options():
    """The options' names from the program's table of start-up options, in its order."""
    with open(os.path.join(HERE, "..", "..", "config", "StartupOptions.cpp"), encoding="utf-8") as file:
        return re.findall(r'\{u"([a-z]+=)"_s, ', file.read())


# In all three shells alike.
OPTIONS = startup_options() + ["timer="]
CONTROL_WORDS = control_words()


class ZshCompletionTest(unittest.TestCase):
    def test_matches(self):
        cases = [
            ("options", "tindravel ", OPTIONS + ["--help", "--version"]),
            ("options by prefix", "tindravel ti", ["time=", "timer="]),
            ("help and version", "tindravel --", ["--help", "--version"]),
            ("control words", "tindravel timer=", CONTROL_WORDS),
            ("control words by prefix", "tindravel timer=st", ["stop", "status", "status=json"]),
            ("watch words", "tindravel timer=w", ["watch", "watch=json"]),
            ("the seconds are free", "tindravel timer=add=", []),
            ("icon numbers", "tindravel icon=", [str(n) for n in range(8)]),
            ("free values get nothing", "tindravel time=", []),
            ("after other arguments", "tindravel time=9 timer=e", ["end"]),
            ("unknown word", "tindravel x", []),
        ]
        for name, line, expected in cases:
            with self.subTest(name):
                self.assertEqual(sorted(zsh_complete(line)), sorted(expected))


class FishCompletionTest(unittest.TestCase):
    def test_completions(self):
        icons = [f"icon={n}" for n in range(8)]
        words = ["timer=" + word for word in CONTROL_WORDS]
        cases = [
            ("options and words", "tindravel ",
             sorted([name for name in OPTIONS if name not in ("icon=", "timer=")] + icons + words)),
            ("help and version", "tindravel --", ["--help", "--version"]),
            ("control words by prefix", "tindravel timer=st",
             ["timer=status", "timer=status=json", "timer=stop"]),
            ("icon numbers", "tindravel icon=", icons),
            ("one icon", "tindravel icon=3", ["icon=3"]),
            ("after other arguments", "tindravel time=9 timer=e", ["timer=end"]),
            ("no file names", "tindravel x", []),
        ]
        for name, line, expected in cases:
            with self.subTest(name):
                self.assertEqual(sorted(word for word, _ in fish_complete(line)), expected)

    def test_every_completion_is_described(self):
        for word, *description in fish_complete("tindravel "):
            with self.subTest(word):
                self.assertTrue(description and description[0].strip())


if __name__ == "__main__":
    unittest.main()
