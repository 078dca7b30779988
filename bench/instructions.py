#!/usr/bin/env python3
"""Counts the instructions a start-up executes, which the machine's load cannot move: valgrind's
callgrind over the whole run of the dialog and of the bare Qt window, each ended by
bench/stopat.c at its first map and at its first frame, and of a second start (`timer=status`
with no dialog running) and /bin/true to their ends. Also reads the peak memory at the first
frame (without valgrind) and times the second start against /bin/true. Private Xvfb without a
window manager, no session bus, no sound device, C.UTF-8.

bench/run.sh builds everything and calls this; on its own:
  bench/instructions.py --tindravel after=build/bench/bin/tindravel \
      --tindravel before=OLD/bin/tindravel --bare BARE --stopat STOPAT.so [--output FILE]
The first --tindravel is the build the targets are checked for; every other is shown beside it.
"""

import argparse
import concurrent.futures
import os
import statistics
import subprocess
import sys
import tempfile
import time

import measure

COUNTDOWN = ["time=120", "message=x"]
POINTS = ("map", "frame")
VALGRIND_TIMEOUT = 600

# (what, measured, limit as a ratio of the bare window's or /bin/true's figure)
TARGETS = [
    ("instructions to the first map", "map", 1.08),
    ("instructions to the first frame", "frame", 1.10),
    ("peak resident memory at the first frame", "rss", 1.02),
    ("instructions of a second start (`timer=status`, no dialog) vs `/bin/true`", "second", 2.5),
    ("wall time of that second start vs `/bin/true`", "second_ms", 1.2),
]


def log(text):
    print(text, file=sys.stderr, flush=True)


class Contender:
    """A program laid out in a run directory of its own, as bench.py lays it out."""

    def __init__(self, label, program):
        self.label = label
        self.program = program


def start_env(display, scratch, stop=None, report=None, preload=None):
    runtime_dir = tempfile.mkdtemp(dir=scratch)
    os.chmod(runtime_dir, 0o700)
    env = measure.run_env(display, runtime_dir)
    if stop:
        env.update(STOPAT=stop, STOPAT_REPORT=report, LD_PRELOAD=preload)
    return runtime_dir, env


def callgrind(argv, env, out_file):
    """Instructions executed by argv over its whole run (every thread)."""
    subprocess.run(["valgrind", "--tool=callgrind", "--trace-children=no",
                    f"--callgrind-out-file={out_file}", *argv], env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=VALGRIND_TIMEOUT, check=False)
    with open(out_file) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    raise RuntimeError(f"callgrind wrote no total for {argv[0]}")


def stopped_at(report, point):
    """The line stopat.so wrote, or an error: a run that never reached its point counts nothing."""
    try:
        with open(report) as f:
            words = f.read().split()
    except FileNotFoundError:
        words = []
    if len(words) != 4 or words[1] != point:
        raise RuntimeError(f"the program did not reach its {point} ({words})")
    return words[2], int(words[3])


def count_start(contender, point, display, scratch, preload):
    """Instructions of one start, ended at point."""
    runtime_dir, env = start_env(display, scratch, point,
                                 os.path.join(scratch, f"{os.urandom(6).hex()}.stop"), preload)
    argv = contender.program.prepare(runtime_dir)
    count = callgrind(argv, env, os.path.join(runtime_dir, "callgrind.out"))
    function, _ = stopped_at(env["STOPAT_REPORT"], point)
    return count, function


def peak_at_frame(contender, display, scratch, preload):
    """VmHWM in KiB at the first frame, without valgrind."""
    runtime_dir, env = start_env(display, scratch, "frame",
                                 os.path.join(scratch, f"{os.urandom(6).hex()}.stop"), preload)
    argv = contender.program.prepare(runtime_dir)
    subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60, check=False)
    return stopped_at(env["STOPAT_REPORT"], "frame")[1]


def median_range(values):
    return statistics.median(values), min(values), max(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tindravel", action="append", required=True, metavar="LABEL=EXE",
                        help="a tindravel build; the first is the one checked")
    parser.add_argument("--beep", required=True, help="beep.txt placed beside each build")
    parser.add_argument("--bare", required=True, help="the built bare Qt window")
    parser.add_argument("--stopat", required=True, help="the built stopat.so")
    parser.add_argument("--reps", type=int, default=3, help="counts of each start")
    parser.add_argument("--rss-reps", type=int, default=10,
                        help="starts of each program for the peak memory, interleaved")
    parser.add_argument("--timed-reps", type=int, default=200,
                        help="timed second starts and /bin/true starts, interleaved")
    parser.add_argument("--jobs", type=int, default=4, help="valgrind runs at once")
    parser.add_argument("--output", help="Markdown file to append to")
    args = parser.parse_args()

    import bench  # the run directory layout of a Tindravel build
    builds = []
    for item in args.tindravel:
        label, _, exe = item.partition("=")
        builds.append(Contender(label, bench.tindravel_program(
            label, label, os.path.abspath(exe), os.path.abspath(args.beep))))
    bare = Contender("bare Qt window", measure.Program(
        "bare", "bare Qt window", [os.path.abspath(args.bare), "120", "x"]))
    preload = os.path.abspath(args.stopat)
    begin = time.monotonic()

    counts = {}  # (label, point) -> [instructions]
    functions = {}
    server = measure.harness.XServer()
    try:
        with tempfile.TemporaryDirectory(prefix="bench-instructions-") as scratch, \
                concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            jobs = {}
            for rep in range(args.reps):
                for contender in builds + [bare]:
                    for point in POINTS:
                        jobs[pool.submit(count_start, contender, point, server.display, scratch,
                                         preload)] = (contender.label, point)
                _, env = start_env(server.display, scratch)
                for contender in builds:
                    argv = contender.program.prepare(tempfile.mkdtemp(dir=scratch))
                    jobs[pool.submit(callgrind, argv + ["timer=status"], env,
                                     os.path.join(scratch, os.urandom(6).hex()))] = (
                        contender.label, "second")
                jobs[pool.submit(callgrind, ["/bin/true"], env,
                                 os.path.join(scratch, os.urandom(6).hex()))] = ("true", "second")
            for job in concurrent.futures.as_completed(jobs):
                result = job.result()
                count, function = result if isinstance(result, tuple) else (result, None)
                counts.setdefault(jobs[job], []).append(count)
                if function:
                    functions[jobs[job]] = function
                log(f"{jobs[job][0]} {jobs[job][1]}: {count / 1e6:.2f} M")

            # Memory and wall time without valgrind, one program at a time.
            for rep in range(args.rss_reps):
                for contender in builds + [bare]:
                    counts.setdefault((contender.label, "rss"), []).append(
                        peak_at_frame(contender, server.display, scratch, preload))
            _, env = start_env(server.display, scratch)
            argvs = {c.label: c.program.prepare(tempfile.mkdtemp(dir=scratch)) + ["timer=status"]
                     for c in builds}
            argvs["true"] = ["/bin/true"]
            for _ in range(args.timed_reps):
                for label, argv in argvs.items():
                    counts.setdefault((label, "second_ms"), []).append(
                        measure.spawn_timed(argv, env)[0])
    finally:
        server.stop()

    text = render(builds, counts, functions, args, time.monotonic() - begin)
    if args.output:
        with open(args.output, "a") as f:
            f.write(text)
    print(text)


def render(builds, counts, functions, args, seconds):
    checked = builds[0].label
    floor = {"map": "bare Qt window", "frame": "bare Qt window", "rss": "bare Qt window",
             "second": "true", "second_ms": "true"}
    units = {"map": (1e6, "M"), "frame": (1e6, "M"), "second": (1e6, "M"),
             "rss": (1024, "MiB"), "second_ms": (1, "ms")}

    def figure(label, what):
        scale, unit = units[what]
        m, lo, hi = median_range(counts[(label, what)])
        return f"{m / scale:.2f} {unit} ({lo / scale:.2f}–{hi / scale:.2f})"

    def ratio(label, what):
        return (statistics.median(counts[(label, what)])
                / statistics.median(counts[(floor[what], what)]))

    lines = ["", "## Instructions (callgrind) and the first frame", "",
             f"Private Xvfb without a window manager, no session bus, no sound device, C.UTF-8; "
             f"`time=120 message=x` and the bare window's `120 x`. Every start counted "
             f"{args.reps} times and its peak memory read {args.rss_reps} times (median, "
             f"min–max); the second start timed {args.timed_reps} times, interleaved with "
             f"`/bin/true`. {seconds / 60:.1f} min.", "",
             "| target | measured (medians) | result |", "|---|---|---|"]
    for title, what, limit in TARGETS:
        r = ratio(checked, what)
        lines.append(f"| {title} within {limit:g}x | {figure(checked, what)} vs "
                     f"{figure(floor[what], what)} = {r:.3f}x | "
                     f"{'**met**' if r <= limit else '**MISSED**'} |")
    lines += ["", "| measure | " + " | ".join(b.label for b in builds) + " | floor |",
              "|---|" + "---:|" * (len(builds) + 1)]
    for title, what, _ in TARGETS:
        cells = [f"{figure(b.label, what)}, {ratio(b.label, what):.3f}x" for b in builds]
        lines.append(f"| {title} | " + " | ".join(cells) + f" | {figure(floor[what], what)} |")
    stops = ", ".join(f"{label} {point}: `{name}`" for (label, point), name in
                      sorted(functions.items()))
    lines += ["", f"Where each start was ended: {stops}.", ""]
    return "\n".join(lines)


if __name__ == "__main__":
    main()
