#!/usr/bin/env python3
"""Compares Tindravel with a bare Qt window and with the countdown programs a user would pick
instead, under a private Xvfb, and writes the figures as Markdown.

bench/run.sh builds everything and calls this; see that script for the command line.

Per run of a program: the time from its exec to its first top-level window being mapped
(mapwatch waits for the MapNotify), its CPU time and context switches over a window of a
running countdown, and its peak resident memory. For Tindravel, each run then ends with a
second start `timer=end`, timed by itself and up to the dialog's exit. The programs take turns
within each repetition, in an order that rotates from one repetition to the next.
"""

import argparse
import datetime
import os
import platform
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

COUNTDOWN_SECONDS = 120  # long enough that no run reaches its end or Tindravel's tones
MAP_TIMEOUT = 30
EXIT_TIMEOUT = 10
SCREEN = "1280x1024x24"


def log(text):
    print(text, file=sys.stderr, flush=True)


class XServer:
    """An Xvfb on a display number it picks itself."""

    def __init__(self):
        read_end, write_end = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN,
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.close(write_end)
        try:
            data = b""
            deadline = time.monotonic() + 15
            while not data.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise RuntimeError("Xvfb did not report a display number in time")
                chunk = os.read(read_end, 64)
                if not chunk:
                    raise RuntimeError("Xvfb ended before reporting a display")
                data += chunk
        except Exception:
            self.stop()
            raise
        finally:
            os.close(read_end)
        self.display = ":" + data.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Program:
    """One contender: how to lay out its run directory and its command line."""

    def __init__(self, key, title, argv, files=()):
        self.key = key
        self.title = title
        self.base_argv = argv
        self.files = files  # (source, name): copied into the run's program directory

    def prepare(self, run_dir):
        if not self.files:
            return list(self.base_argv)
        program_dir = os.path.join(run_dir, "program")
        os.mkdir(program_dir)
        for source, name in self.files:
            shutil.copy2(source, os.path.join(program_dir, name))
        # The executable is the first file; a copy, since the program finds its files
        # beside the resolved /proc/self/exe.
        return [os.path.join(program_dir, self.files[0][1])] + list(self.base_argv[1:])


def make_env(display, runtime_dir):
    env = dict(os.environ)
    for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "SESSION_MANAGER", "QT_QPA_PLATFORMTHEME",
                 "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "GDK_BACKEND"):
        env.pop(name, None)
    env.update({
        "DISPLAY": display,
        "XDG_RUNTIME_DIR": runtime_dir,
        "ALSA_CONFIG_PATH": "/dev/null",
        "LC_ALL": "C.UTF-8",
    })
    return env


def read_tasks(pid):
    """Every thread's CPU nanoseconds, context switches and name:
    {tid: (cpu_ns, voluntary, forced, name)}."""
    tasks = {}
    task_root = f"/proc/{pid}/task"
    for tid in os.listdir(task_root):
        try:
            with open(f"{task_root}/{tid}/schedstat") as f:
                cpu_ns = int(f.read().split()[0])
            with open(f"{task_root}/{tid}/comm") as f:
                name = f.read().strip()
            voluntary = forced = 0
            with open(f"{task_root}/{tid}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        voluntary = int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches:"):
                        forced = int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            continue  # the thread ended while being read
        tasks[int(tid)] = (cpu_ns, voluntary, forced, name)
    return tasks


def read_cpu_ticks(pid):
    """utime + stime of the whole process (ended threads included), in clock ticks."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def read_status_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {key} in /proc/{pid}/status")


class LineReader:
    """Lines from a pipe, each waited for with a deadline."""

    def __init__(self, stream):
        self.fd = stream.fileno()
        self.buffer = b""

    def read(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise TimeoutError("no line in time")
            chunk = os.read(self.fd, 4096)
            if not chunk:
                raise EOFError("pipe closed")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode()


def wait_readable(fds, timeout):
    """Waits until every pidfd in fds is readable (its process ended); {fd: monotonic time}."""
    poller = select.poll()
    for fd in fds:
        poller.register(fd, select.POLLIN)
    seen = {}
    deadline = time.monotonic() + timeout
    while len(seen) < len(fds):
        left = max(0.0, deadline - time.monotonic())
        events = poller.poll(left * 1000)
        for fd, _ in events:
            seen[fd] = time.monotonic()
            poller.unregister(fd)
        if not events and left == 0:
            break
    return seen


def spawn_timed(argv, env, extra_pidfd=None, timeout=EXIT_TIMEOUT):
    """Starts argv and waits for it to end; returns (its ms, ms until extra_pidfd's process
    ended or None, exit status)."""
    start = time.monotonic()
    child = os.posix_spawn(argv[0], argv, env)
    child_fd = os.pidfd_open(child)
    fds = [child_fd] + ([extra_pidfd] if extra_pidfd is not None else [])
    try:
        seen = wait_readable(fds, timeout)
    finally:
        if child_fd not in wait_readable([child_fd], 0):
            signal.pidfd_send_signal(child_fd, signal.SIGKILL)
        _, status = os.waitpid(child, 0)
        os.close(child_fd)
    own_ms = (seen[child_fd] - start) * 1e3 if child_fd in seen else None
    extra_ms = None
    if extra_pidfd is not None and extra_pidfd in seen:
        extra_ms = (seen[extra_pidfd] - start) * 1e3
    return own_ms, extra_ms, os.waitstatus_to_exitcode(status)


class Run:
    """One start of a program under mapwatch, in a run directory of its own."""

    def __init__(self, program, mapwatch, display):
        self.program = program
        self.dir = tempfile.mkdtemp(prefix=f"bench-{program.key}-")
        runtime_dir = os.path.join(self.dir, "runtime")
        os.mkdir(runtime_dir, 0o700)
        self.env = make_env(display, runtime_dir)
        self.argv = program.prepare(self.dir)
        self.stderr = open(os.path.join(self.dir, "stderr.txt"), "wb")
        self.watcher = subprocess.Popen([mapwatch] + self.argv, stdout=subprocess.PIPE,
                                        stderr=self.stderr, stdin=subprocess.DEVNULL,
                                        env=self.env, cwd=self.dir)
        self.lines = LineReader(self.watcher.stdout)
        self.pidfd = None
        first = self.lines.read(MAP_TIMEOUT)
        if not first.startswith("pid "):
            raise RuntimeError(f"{program.key}: mapwatch said {first!r}")
        self.pid = int(first.split()[1])
        self.pidfd = os.pidfd_open(self.pid)

    def wait_mapped(self):
        line = self.lines.read(MAP_TIMEOUT)
        if not line.startswith("mapped "):
            raise RuntimeError(f"{self.program.key}: ended before mapping a window ({line!r}); "
                               f"stderr: {self.stderr_text()}")
        return float(line.split()[1])

    def stderr_text(self):
        self.stderr.flush()
        with open(self.stderr.name, "rb") as f:
            return f.read().decode(errors="replace")[-2000:]

    def alive(self):
        return self.pidfd is not None and not wait_readable([self.pidfd], 0)

    def finish(self):
        try:
            if self.alive():
                signal.pidfd_send_signal(self.pidfd, signal.SIGTERM)
                if not wait_readable([self.pidfd], EXIT_TIMEOUT):
                    signal.pidfd_send_signal(self.pidfd, signal.SIGKILL)
            try:
                self.watcher.wait(timeout=EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.watcher.kill()
                self.watcher.wait()
        finally:
            if self.pidfd is not None:
                os.close(self.pidfd)
            self.watcher.stdout.close()
            self.stderr.close()
            shutil.rmtree(self.dir, ignore_errors=True)


def measure(program, mapwatch, display, settle, seconds, second_start):
    run = Run(program, mapwatch, display)
    try:
        result = {"mapped_ms": run.wait_mapped()}
        if seconds > 0:
            time.sleep(settle)
            before_tasks, before_ticks = read_tasks(run.pid), read_cpu_ticks(run.pid)
            start = time.monotonic()
            time.sleep(seconds)
            after_tasks, after_ticks = read_tasks(run.pid), read_cpu_ticks(run.pid)
            elapsed = time.monotonic() - start
            cpu_ns = voluntary = forced = 0
            per_thread = {}
            for tid, (cpu, vol, nonvol, name) in after_tasks.items():
                earlier = before_tasks.get(tid, (0, 0, 0, name))
                cpu_ns += cpu - earlier[0]
                voluntary += vol - earlier[1]
                forced += nonvol - earlier[2]
                switches = (vol - earlier[1] + nonvol - earlier[2]) / elapsed
                per_thread[name] = per_thread.get(name, 0) + switches
            result.update({
                "cpu_ms": cpu_ns / 1e6 * seconds / elapsed,
                "cpu_ticks_ms": (after_ticks - before_ticks) * 1000 / os.sysconf("SC_CLK_TCK"),
                "wakeups": (voluntary + forced) / elapsed,
                "voluntary": voluntary / elapsed,
                "threads": len(after_tasks),
                "per_thread": per_thread,
            })
        result["peak_kib"] = read_status_kib(run.pid, "VmHWM")
        if second_start:
            own_ms, end_ms, code = spawn_timed([run.argv[0], "timer=end"], run.env, run.pidfd)
            if code != 0 or own_ms is None or end_ms is None:
                raise RuntimeError(f"second start: exit code {code}, own {own_ms}, "
                                   f"dialog exit {end_ms}")
            result.update({"second_ms": own_ms, "end_ms": end_ms})
        return result
    finally:
        run.finish()


def check_second_start(program, mapwatch, display, strace_log):
    """Traces a second start `timer=end` against a running dialog: which libraries it opens
    and whether it connects to the X server."""
    run = Run(program, mapwatch, display)
    try:
        run.wait_mapped()
        result = subprocess.run(["strace", "-f", "-qq", "-e", "trace=openat,connect", "-o",
                                 strace_log, run.argv[0], "timer=end"],
                                env=run.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                timeout=EXIT_TIMEOUT)
        if result.returncode != 0:
            raise RuntimeError(f"traced second start failed: {result.stderr.decode()}")
        if not wait_readable([run.pidfd], EXIT_TIMEOUT):
            raise RuntimeError("the dialog did not end after a traced timer=end")
    finally:
        run.finish()
    with open(strace_log) as f:
        trace = f.read().splitlines()
    opened = []
    for line in trace:
        match = re.search(r'openat\([^,]+, "([^"]+)".*\) = (\d+)', line)
        if match:
            opened.append(match.group(1))
    libraries = sorted({os.path.basename(p) for p in opened if re.search(r"\.so(\.|$)", p)})
    return {
        "qt_gui_libraries": [name for name in libraries
                             if re.match(r"libQt6(Gui|Widgets|XcbQpa|DBus)", name)],
        "platform_plugins": [p for p in opened if "/plugins/" in p or "platforms" in p],
        "x_connections": [line for line in trace if "connect(" in line and "X11-unix" in line],
        "library_count": len(libraries),
        "libraries": libraries,
    }


def needed_libraries(exe):
    output = subprocess.run(["readelf", "-d", exe], capture_output=True, text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", output)


def package_version(name):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", name], capture_output=True,
                            text=True)
    return result.stdout.strip() if result.returncode == 0 else "not installed"


def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor() or "unknown"


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


# Report.

METRICS = [
    ("mapped_ms", "exec to window mapped (ms)", "{:.1f}"),
    ("peak_kib", "peak resident memory (MiB)", "{:.1f}"),
    ("cpu_ms", "CPU time over the window (ms)", "{:.1f}"),
    ("wakeups", "context switches per second (vol.+invol.)", "{:.2f}"),
    ("voluntary", "  of which voluntary, per second", "{:.2f}"),
    ("threads", "threads at the end of the window", "{:.0f}"),
]


def scaled(key, value):
    return value / 1024 if key == "peak_kib" else value


def cell(key, fmt, stats):
    if stats is None:
        return "n/a"
    median, low, high = (scaled(key, v) for v in stats)
    return f"{fmt.format(median)} ({fmt.format(low)}–{fmt.format(high)})"


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else "n/a"


def verdict(ok):
    return "**pass**" if ok else "**MISSED**"


def write_report(path, context, programs, results, second, floor, trace, needed):
    by = {p.key: {k: summary([r.get(k) for r in results[p.key]]) for k, _, _ in METRICS}
          for p in programs}
    med = {p.key: {k: (v[0] if v else None) for k, v in by[p.key].items()} for p in programs}
    peers = [p for p in programs if p.key not in ("tindravel", "bare")]
    t, bare = med["tindravel"], med["bare"]
    out = []
    w = out.append
    w("# Benchmark results\n")
    w("Figures: median (min–max) of each program's runs. Ratios are of medians, "
      "Tindravel / other.\n")
    w("## Run\n")
    for key, value in context:
        w(f"- {key}: {value}")
    w("")
    w("## Figures\n")
    header = "| measure | " + " | ".join(p.title for p in programs) + " | " + \
        " | ".join(f"ratio to {p.title}" for p in programs if p.key != "tindravel") + " |"
    w(header)
    w("|---|" + "---:|" * (len(programs) * 2 - 1))
    for key, label, fmt in METRICS:
        cells = [cell(key, fmt, by[p.key][key]) for p in programs]
        ratios = [ratio(med["tindravel"][key], med[p.key][key]) for p in programs
                  if p.key != "tindravel"]
        w(f"| {label} | " + " | ".join(cells) + " | " + " | ".join(ratios) + " |")
    w("")
    second_own = summary([r["second_ms"] for r in second])
    second_end = summary([r["end_ms"] for r in second])
    floor_stats = summary(floor)
    w("Second start of Tindravel (`tindravel timer=end` while a dialog counts down), one per "
      "measured Tindravel run:\n")
    w("| measure | median (min–max) |")
    w("|---|---:|")
    w(f"| the second start by itself (ms) | {cell('', '{:.2f}', second_own)} |")
    w(f"| from its start to the dialog's process having exited (ms) | "
      f"{cell('', '{:.2f}', second_end)} |")
    w(f"| for scale: starting and reaping `/bin/true` the same way (ms) | "
      f"{cell('', '{:.2f}', floor_stats)} |")
    w("")

    w("Context switches per second by thread (median over the runs; a thread's name as in "
      "`/proc/PID/task/TID/comm`):\n")
    w("| program | thread | switches/s |")
    w("|---|---|---:|")
    for p in programs:
        names = sorted({n for r in results[p.key] for n in r.get("per_thread", {})})
        for name in names:
            values = [r["per_thread"].get(name, 0) for r in results[p.key] if "per_thread" in r]
            w(f"| {p.title} | `{name}` | {statistics.median(values):.2f} |")
    w("")

    w("## Targets\n")
    w("| target | measured (medians) | result |")
    w("|---|---|---|")
    ok = t["mapped_ms"] <= 1.1 * bare["mapped_ms"]
    w(f"| mapped within 1.1x of the bare Qt window | {t['mapped_ms']:.1f} ms vs "
      f"{bare['mapped_ms']:.1f} ms = {t['mapped_ms'] / bare['mapped_ms']:.2f}x | {verdict(ok)} |")
    for p in peers:
        ok = t["mapped_ms"] < med[p.key]["mapped_ms"]
        w(f"| mapped faster than {p.title} | {t['mapped_ms']:.1f} ms vs "
          f"{med[p.key]['mapped_ms']:.1f} ms | {verdict(ok)} |")
    ok = t["peak_kib"] <= 1.1 * bare["peak_kib"]
    w(f"| peak memory within 1.1x of the bare Qt window | {t['peak_kib'] / 1024:.1f} MiB vs "
      f"{bare['peak_kib'] / 1024:.1f} MiB = {t['peak_kib'] / bare['peak_kib']:.2f}x | "
      f"{verdict(ok)} |")
    ok = t["cpu_ms"] <= bare["cpu_ms"]
    w(f"| CPU over the window at most the bare Qt window's | {t['cpu_ms']:.1f} ms vs "
      f"{bare['cpu_ms']:.1f} ms | {verdict(ok)} |")
    if "yad" in med:
        ok = t["cpu_ms"] < med["yad"]["cpu_ms"]
        w(f"| CPU over the window below yad's | {t['cpu_ms']:.1f} ms vs "
          f"{med['yad']['cpu_ms']:.1f} ms | {verdict(ok)} |")
    ok = t["wakeups"] <= 4
    worst = by["tindravel"]["wakeups"][2]
    w(f"| at most 4 wakeups per second | {t['wakeups']:.2f}/s (highest run {worst:.2f}/s) | "
      f"{verdict(ok)} |")
    loads_gui = bool(trace["qt_gui_libraries"] or trace["platform_plugins"]
                     or trace["x_connections"])
    what = ", ".join(trace["qt_gui_libraries"]) or "no Qt GUI library"
    what += "; platform plugin: " + ("yes" if trace["platform_plugins"] else "none")
    what += "; X connection: " + ("yes" if trace["x_connections"] else "none")
    w(f"| a second start never loads the GUI toolkit | opens {what} | {verdict(not loads_gui)} |")
    ok = second_own[0] < 20
    w(f"| a second start takes under 20 ms | {second_own[0]:.2f} ms (highest "
      f"{second_own[2]:.2f} ms) | {verdict(ok)} |")
    w("")

    w("## What the second start loads\n")
    w(f"`readelf -d` lists these libraries as needed by the executable: "
      f"{', '.join(f'`{n}`' for n in needed)}.\n")
    w(f"`strace -f -e trace=openat,connect` of one second start `timer=end` against a running "
      f"dialog: {trace['library_count']} shared libraries opened; Qt GUI libraries among them: "
      f"{', '.join(f'`{n}`' for n in trace['qt_gui_libraries']) or 'none'}; platform plugins "
      f"opened: {len(trace['platform_plugins'])}; connections to the X server: "
      f"{len(trace['x_connections'])}.\n")

    w("## Method\n")
    w(f"- One Xvfb ({SCREEN}, no window manager, no session bus) for the whole run. Each start "
      "gets a fresh run directory and `XDG_RUNTIME_DIR`, `LC_ALL=C.UTF-8` and "
      "`ALSA_CONFIG_PATH=/dev/null` (no sound device); Tindravel runs from a copy of the "
      "executable with `tindravel-dialog.so` and `beep.txt` beside it, so `setting.ini` starts "
      "from the defaults each time.")
    w(f"- Commands: " + "; ".join(f"{p.title}: `{' '.join(p.base_argv)}`" for p in programs)
      + f". Every countdown is {COUNTDOWN_SECONDS} s long, so none ends (and Tindravel plays "
      "no tones) during a run.")
    w("- One unmeasured start of each program first warms the file cache; then each repetition "
      "runs every program once, in an order that rotates by one program from one repetition "
      "to the next. Programs never run at the same time: each is stopped before the next "
      "starts, so none perturbs another's CPU and wakeup figures.")
    w("- Mapped: `bench/mapwatch` (C, Xlib) selects `SubstructureNotifyMask` on the root "
      "window and syncs with the server, then forks; the child reads `CLOCK_MONOTONIC` and "
      "execs the program. The parent blocks in `poll` on the X connection and takes the clock "
      "when the first `MapNotify` of a top-level window that is not override-redirect arrives.")
    w(f"- CPU and wakeups: {context_value(context, 'settle')} after the map, every thread's "
      "`/proc/PID/task/TID/schedstat` (time on CPU, ns) and `voluntary_ctxt_switches` + "
      "`nonvoluntary_ctxt_switches` from its `status` are read, again after the window, and "
      "the differences summed over the threads alive at the end (a thread born in the window "
      "counts from zero). Wakeups per second are those context switches divided by the "
      "window's length; voluntary ones (the thread went to sleep) are shown on their own as "
      "well. The process's `utime + stime` from `/proc/PID/stat` (10 ms ticks) is kept per "
      "run as a cross-check (raw table).")
    w("- Peak memory: `VmHWM` from `/proc/PID/status` at the end of the window, just before "
      "the program is stopped with SIGTERM.")
    w("- Second start (Tindravel only, at the end of each measured run): a pidfd of the "
      "dialog is opened, then `tindravel timer=end` is started with `posix_spawn` from the "
      "same program directory and environment; `poll` on its pidfd and the dialog's gives "
      "both ends (event-driven, no polling loop). `/bin/true` started and waited for the "
      "same way shows what the measuring itself costs.")
    w("")

    w("## Raw runs\n")
    w("| rep | program | mapped ms | peak MiB | CPU ms (schedstat) | CPU ms (ticks) | "
      "switches/s | voluntary/s | threads | second start ms | to dialog exit ms |")
    w("|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    rows = []
    for p in programs:
        for r in results[p.key]:
            rows.append((r["rep"], r["order"], p.title, r))
    for rep, _, title, r in sorted(rows, key=lambda row: (row[0], row[1])):
        def f(key, fmt):
            return fmt.format(r[key]) if r.get(key) is not None else ""
        w(f"| {rep} | {title} | {f('mapped_ms', '{:.1f}')} | {r['peak_kib'] / 1024:.1f} | "
          f"{f('cpu_ms', '{:.1f}')} | {f('cpu_ticks_ms', '{:.0f}')} | {f('wakeups', '{:.2f}')} | "
          f"{f('voluntary', '{:.2f}')} | {f('threads', '{:.0f}')} | {f('second_ms', '{:.2f}')} | "
          f"{f('end_ms', '{:.2f}')} |")
    w("")
    text = "\n".join(out)
    if path:
        with open(path, "w") as f:
            f.write(text)
    return text


def context_value(context, key):
    return dict(context).get(key, "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tindravel", required=True, help="the built tindravel executable")
    parser.add_argument("--beep", required=True, help="beep.txt placed beside it")
    parser.add_argument("--bare", required=True, help="the built bare Qt window")
    parser.add_argument("--mapwatch", required=True)
    parser.add_argument("--reps", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--settle", type=float, default=1)
    parser.add_argument("--output", help="Markdown file to write")
    parser.add_argument("--command", default="", help="the command line, for the report")
    args = parser.parse_args()
    # Each program runs in a directory of its own.
    for name in ("tindravel", "beep", "bare", "mapwatch"):
        setattr(args, name, os.path.abspath(getattr(args, name)))

    programs = [
        Program("tindravel", "Tindravel",
                ["tindravel", f"time={COUNTDOWN_SECONDS}", "message=x"],
                files=((args.tindravel, "tindravel"), (args.beep, "beep.txt"),
                       (os.path.join(os.path.dirname(args.tindravel), "tindravel-dialog.so"),
                        "tindravel-dialog.so"))),
        Program("bare", "bare Qt window", [args.bare, str(COUNTDOWN_SECONDS)]),
        Program("yad", "yad", ["yad", "--text=x", f"--timeout={COUNTDOWN_SECONDS}",
                               "--timeout-indicator=bottom"]),
    ]
    kteatime = shutil.which("kteatime")
    if kteatime:
        programs.append(Program("kteatime", "kteatime",
                                [kteatime, "--time", str(COUNTDOWN_SECONDS)]))
    if not shutil.which("yad"):
        sys.exit("yad is missing (bench/run.sh installs it)")

    started = datetime.datetime.now(datetime.timezone.utc)
    load_before = loadavg()
    begin = time.monotonic()
    server = XServer()
    results = {p.key: [] for p in programs}
    second = []
    floor = []
    try:
        log(f"Xvfb on {server.display}; warming up")
        for p in programs:
            measure(p, args.mapwatch, server.display, 0, 0, False)
        for rep in range(1, args.reps + 1):
            shift = (rep - 1) % len(programs)
            order = programs[shift:] + programs[:shift]
            for position, p in enumerate(order):
                r = measure(p, args.mapwatch, server.display, args.settle, args.seconds,
                            second_start=(p.key == "tindravel"))
                r.update(rep=rep, order=position)
                results[p.key].append(r)
                if p.key == "tindravel":
                    second.append(r)
                log(f"rep {rep} {p.key}: mapped {r['mapped_ms']:.1f} ms, "
                    f"{r['peak_kib'] / 1024:.1f} MiB, cpu {r.get('cpu_ms', 0):.1f} ms, "
                    f"{r.get('wakeups', 0):.2f} switches/s"
                    + (f", second start {r['second_ms']:.2f} ms, dialog gone after "
                       f"{r['end_ms']:.2f} ms" if "second_ms" in r else ""))
            floor.append(spawn_timed(["/bin/true"], dict(os.environ))[0])
        with tempfile.TemporaryDirectory(prefix="bench-strace-") as scratch:
            trace = check_second_start(programs[0], args.mapwatch, server.display,
                                       os.path.join(scratch, "strace.txt"))
    finally:
        server.stop()
    load_after = loadavg()
    minutes = (time.monotonic() - begin) / 60

    context = [
        ("date", started.strftime("%Y-%m-%d %H:%M UTC")),
        ("command", f"`{args.command}`" if args.command else "n/a"),
        ("machine", f"{os.cpu_count()} CPUs (nproc {len(os.sched_getaffinity(0))}), "
                    f"{cpu_model()}, Linux {platform.release()}"),
        ("load average (1, 5, 15 min)", f"{load_before} before, {load_after} after; "
                                        f"niceness of the benchmark {os.nice(0)}"),
        ("versions", f"Qt {package_version('libqt6core6')}, yad {package_version('yad')}, "
                     f"Xvfb {package_version('xvfb')}, kteatime "
                     + (package_version("kteatime") if kteatime else
                        "not installed (not measured; it would pull in KDE)")),
        ("repetitions", f"{args.reps} of each program, interleaved; CPU window {args.seconds:g} s"),
        ("settle", f"{args.settle:g} s"),
        ("duration", f"{minutes:.1f} min"),
    ]
    text = write_report(args.output, context, programs, results, second, floor, trace,
                        needed_libraries(args.tindravel))
    print(text)


if __name__ == "__main__":
    main()
