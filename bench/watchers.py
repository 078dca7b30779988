"""What watchers cost a running dialog: its CPU time and wake-ups, per thread, and the time a
`timer=status` takes, with no watcher and with many `timer=watch` processes reading along,
the two alternating so that the machine's load falls on both alike. Writes Markdown.

    python3 bench/watchers.py --tindravel build/test/bin/tindravel --output bench/RESULTS-watchers.md
"""

import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, BENCH_DIR)
from measure import harness, read_tasks, run_env  # noqa: E402


def status_ms(exe, env):
    before = time.monotonic()
    result = subprocess.run([exe, "timer=status"], env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=10)
    took = (time.monotonic() - before) * 1000
    if result.returncode != 0:
        raise RuntimeError(f"timer=status failed: {result.stderr!r}")
    return took


class Watchers:
    """Watch processes whose lines are read and counted."""

    def __init__(self, exe, env, count, word):
        self.processes = [subprocess.Popen([exe, word], env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                          for _ in range(count)]
        self.lines = {process.stdout.fileno(): 0 for process in self.processes}

    def read_for(self, seconds):
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            ready, _, _ = select.select(list(self.lines), [], [], left)
            for fd in ready:
                self.lines[fd] += os.read(fd, 65536).count(b"\n")

    def stop(self):
        for process in self.processes:
            process.terminate()
            process.wait(timeout=10)
            process.stdout.close()


def phase(pid, exe, env, seconds, watchers):
    """CPU ms a second and wake-ups a second of the dialog's main thread and of its other
    threads over `seconds`, while the watchers (if any) are read."""
    before = read_tasks(pid)
    start = time.monotonic()
    if watchers:
        watchers.read_for(seconds)
    else:
        time.sleep(seconds)
    elapsed = time.monotonic() - start
    after = read_tasks(pid)

    def per_second(selector):
        cpu = switches = 0
        for tid, (cpu_ns, voluntary, forced, _) in after.items():
            if not selector(tid):
                continue
            old = before.get(tid, (0, 0, 0, ""))
            cpu += cpu_ns - old[0]
            switches += voluntary + forced - old[1] - old[2]
        return cpu / 1e6 / elapsed, switches / elapsed

    main = per_second(lambda tid: tid == pid)
    others = per_second(lambda tid: tid != pid)
    latencies = [status_ms(exe, env) for _ in range(20)]
    return {"main_cpu": main[0], "main_wakeups": main[1], "other_cpu": others[0],
            "other_wakeups": others[1], "status_ms": statistics.median(latencies)}


def median_of(runs, key):
    values = [run[key] for run in runs]
    return statistics.median(values), min(values), max(values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tindravel", required=True)
    parser.add_argument("--watchers", type=int, default=50)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--output")
    args = parser.parse_args()

    root = tempfile.mkdtemp(prefix="tindravel-watchers-")
    server = harness.XServer()
    dialog = None
    try:
        program_dir = os.path.join(root, "program")
        os.mkdir(program_dir)
        exe = os.path.join(program_dir, "tindravel")
        source_dir = os.path.dirname(os.path.abspath(args.tindravel))
        shutil.copy2(args.tindravel, exe)
        shutil.copy2(os.path.join(source_dir, "tindravel-dialog.so"), program_dir)
        shutil.copy2(os.path.join(BENCH_DIR, os.pardir, "assets", "beep.txt"), program_dir)
        runtime_dir = os.path.join(root, "run")
        os.mkdir(runtime_dir, 0o700)
        env = run_env(server.display, runtime_dir)
        env["ALSA_CONFIG_PATH"] = "/dev/null"
        dialog = subprocess.Popen([exe, "time=86000"], env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not harness.wait_until(lambda: subprocess.run(
                [exe, "timer=status"], env=env, capture_output=True).returncode == 0, 30):
            raise RuntimeError("the dialog did not answer within 30 s")
        time.sleep(1)

        quiet, watched, lines_per_second = [], [], []
        for _ in range(args.reps):
            quiet.append(phase(dialog.pid, exe, env, args.seconds, None))
            watchers = Watchers(exe, env, args.watchers, "timer=watch=json")
            try:
                watchers.read_for(1)  # each has connected and been told once
                counted = dict(watchers.lines)
                watched.append(phase(dialog.pid, exe, env, args.seconds, watchers))
                lines_per_second += [(watchers.lines[fd] - counted[fd]) / args.seconds
                                     for fd in counted]
            finally:
                watchers.stop()
    finally:
        if dialog:
            subprocess.run([exe, "timer=end"], env=env, capture_output=True, timeout=10)
            dialog.wait(timeout=10)
        server.stop()
        shutil.rmtree(root, ignore_errors=True)

    rows = [("main thread CPU (ms per s)", "main_cpu", "{:.2f}"),
            ("main thread wake-ups per s", "main_wakeups", "{:.1f}"),
            ("other threads' CPU (ms per s)", "other_cpu", "{:.2f}"),
            ("other threads' wake-ups per s", "other_wakeups", "{:.1f}"),
            ("`timer=status` (ms, median of 20)", "status_ms", "{:.2f}")]

    def cell(runs, key, form):
        middle, low, high = median_of(runs, key)
        return f"{form.format(middle)} ({form.format(low)}–{form.format(high)})"

    lines = ["# What watchers cost the dialog", "",
             "Written whole by `bench/watchers.py`.", "",
             f"- date: {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}",
             f"- command: `python3 bench/watchers.py --tindravel {args.tindravel} "
             f"--watchers {args.watchers} --seconds {args.seconds:g} --reps {args.reps}`",
             f"- machine: {os.cpu_count()} CPUs, load average "
             f"{' '.join(f'{x:.2f}' for x in os.getloadavg())} at the end",
             f"- a dialog counting down under Xvfb, no window manager; {args.reps} rounds of "
             f"{args.seconds:g} s without watchers and {args.seconds:g} s with "
             f"{args.watchers} `timer=watch=json` processes read along", "",
             f"| measure | no watcher | {args.watchers} watchers |", "|---|---:|---:|"]
    for title, key, form in rows:
        lines.append(f"| {title} | {cell(quiet, key, form)} | {cell(watched, key, form)} |")
    lines += ["", f"Lines each watcher read per second: median "
              f"{statistics.median(lines_per_second):.2f}, min {min(lines_per_second):.2f}, "
              f"max {max(lines_per_second):.2f}.", ""]
    text = "\n".join(lines)
    if args.output:
        with open(args.output, "w", encoding="utf-8") as file:
            file.write(text)
    print(text)


if __name__ == "__main__":
    main()
