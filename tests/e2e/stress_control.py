"""Stress: starts one after the other from a shell loop, on a machine kept busy by CPU hogs,
reach the dialog in the order they ran. Each round is `tindravel timer=stop; tindravel
timer=restart; tindravel timer=status`, and every status must say `running`.

Slow (a minute or more), so no preset runs it: `ctest --test-dir build/test -L stress`.
TINDRAVEL_STRESS_ROUNDS sets the number of rounds (300 by default)."""

import os
import subprocess
import sys
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

ROUNDS = int(os.environ.get("TINDRAVEL_STRESS_ROUNDS", "300"))
HOGS = 3
NICENESS = 10

# The program is $0; a start that fails says so in a line of its own.
LOOP = """
i=0
while [ "$i" -lt "$1" ]; do
    "$0" timer=stop || echo "timer=stop exited $?"
    "$0" timer=restart || echo "timer=restart exited $?"
    "$0" timer=status || echo "timer=status exited $?"
    i=$((i + 1))
done
"""


class StartOrderStress(harness.ProgramTestCase):
    def start_dialog_beside_hogs(self):
        """The dialog and the hogs share one processor, and the dialog yields it to them
        (nice 10), so that its threads wait for it now and then, as on a loaded machine; the
        starts run on any."""
        everywhere = os.sched_getaffinity(0)
        os.sched_setaffinity(0, {min(everywhere)})
        try:
            dialog, _ = self.start_dialog("time=36000")
            for thread in os.listdir(f"/proc/{dialog.pid}/task"):
                os.setpriority(os.PRIO_PROCESS, int(thread), NICENESS)
            for _ in range(HOGS):
                hog = subprocess.Popen([sys.executable, "-c", "while True: pass"],
                                       stdin=subprocess.DEVNULL)
                # Stopped with the test's other processes, whatever happens.
                self.processes.append(hog)
        finally:
            os.sched_setaffinity(0, everywhere)
        return dialog

    def test_stop_restart_status_loop_beside_cpu_hogs(self):
        dialog = self.start_dialog_beside_hogs()
        result = subprocess.run(["sh", "-c", LOOP, self.exe, str(ROUNDS)], env=self.env,
                                cwd=self.root, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=60 + ROUNDS)
        lines = result.stdout.decode().splitlines()
        wrong = [line for line in lines if not line.startswith("running ")]
        harness.report(f"{ROUNDS} rounds, {len(wrong)} wrong")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(lines), ROUNDS)
        self.assertEqual(wrong, [], f"{len(wrong)} of {ROUNDS} rounds")
        self.assert_running(dialog)


if __name__ == "__main__":
    unittest.main()
