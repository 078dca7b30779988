"""The bash completion, driven as bash drives it: COMP_WORDS split at "=" as readline does
with the default COMP_WORDBREAKS, and whole words when "=" is no break character."""

import os
import subprocess
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets",
                      "tindravel.bash-completion")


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
            ("options", ["tindravel", ""],
             ["time=", "message=", "caption=", "icon=", "beepstart=", "timer=", "--help",
              "--version"]),
            ("help and version", ["tindravel", "--"], ["--help", "--version"]),
            ("options by prefix", ["tindravel", "ti"], ["time=", "timer="]),
            ("control words after timer=", ["tindravel", "timer", "="],
             ["stop", "restart", "end", "status", "status=json", "add=", "watch", "watch=json"]),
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
                self.assertEqual(complete(*words), expected)

    def test_registered_for_the_program(self):
        result = subprocess.run(["bash", "--norc", "-c", f'source "{SCRIPT}"; complete -p tindravel'],
                                capture_output=True, text=True, check=True, timeout=10)
        self.assertEqual(result.stdout.strip(), "complete -F _tindravel tindravel")


if __name__ == "__main__":
    unittest.main()
