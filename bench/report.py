"""RESULTS.md, written whole from one run's figures."""

import statistics

METRICS = [
    ("mapped_ms", "exec to window mapped (ms)", "{:.1f}"),
    ("startup_cpu_ms", "CPU time from exec to the map (ms)", "{:.1f}"),
    ("peak_kib", "peak resident memory (MiB)", "{:.1f}"),
    ("cpu_ms", "CPU time over the window (ms)", "{:.1f}"),
    ("wakeups", "context switches per second (vol.+invol.)", "{:.2f}"),
    ("voluntary", "  of which voluntary, per second", "{:.2f}"),
    ("threads", "threads at the end of the window", "{:.0f}"),
]


def scaled(key, value):
    return value / 1024 if key == "peak_kib" else value


def cell(fmt, stats, key=""):
    if stats is None:
        return "n/a"
    median, low, high = (scaled(key, v) for v in stats)
    return f"{fmt.format(median)} ({fmt.format(low)}–{fmt.format(high)})"


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else "n/a"


class Markdown:
    def __init__(self):
        self.lines = []

    def add(self, text=""):
        self.lines.append(text)

    def table(self, header, alignments, rows):
        self.add("| " + " | ".join(header) + " |")
        self.add("|" + "|".join(alignments) + "|")
        for row in rows:
            self.add("| " + " | ".join(row) + " |")
        self.add()

    def text(self):
        return "\n".join(self.lines)


def targets_section(md, verdicts):
    md.add("## Targets\n")
    md.table(["target", "measured (medians)", "result"], ["---"] * 3,
             [[text, measured, "**met**" if met else "**MISSED**"]
              for text, measured, met in verdicts])


def figures_section(md, programs, figures):
    md.add("## Figures\n")
    md.add("Median (min–max) of each program's runs; ratios are of medians, Tindravel / other.\n")
    others = [p for p in programs if p.key != "tindravel"]
    header = (["measure"] + [p.title for p in programs]
              + [f"ratio to {p.title}" for p in others])
    rows = []
    for key, label, fmt in METRICS:
        rows.append([label] + [cell(fmt, figures.stats(p.key, key), key) for p in programs]
                    + [ratio(figures.median("tindravel", key), figures.median(p.key, key))
                       for p in others])
    md.table(header, ["---"] + ["---:"] * (len(header) - 1), rows)

    md.add("Second start (`tindravel timer=end` while a dialog counts down), one per measured "
           "run of the dialog:\n")
    rows = [
        ["the second start by itself (ms)", cell("{:.2f}", figures.second["second_ms"])],
        ["from its start to the dialog's process having exited (ms)",
         cell("{:.2f}", figures.second["end_ms"])],
        ["`/bin/true` started and reaped the same way (ms)",
         cell("{:.2f}", figures.second["true_ms"])],
    ]
    baseline = figures.stats("baseline", "second_ms")
    if baseline:
        rows.insert(1, ["the baseline's second start, timed the same way (ms)",
                        cell("{:.2f}", baseline)])
    md.table(["measure", "median (min–max)"], ["---", "---:"], rows)

    md.add("Context switches per second by thread (median over the runs; a thread's name as in "
           "`/proc/PID/task/TID/comm`):\n")
    rows = []
    for p in programs:
        runs = [r for r in figures.results[p.key] if "per_thread" in r]
        for name in sorted({n for r in runs for n in r["per_thread"]}):
            values = [r["per_thread"].get(name, 0) for r in runs]
            rows.append([p.title, f"`{name}`", f"{statistics.median(values):.2f}"])
    md.table(["program", "thread", "switches/s"], ["---", "---", "---:"], rows)


def second_start_section(md, figures):
    trace = figures.trace
    md.add("## What the second start loads\n")
    md.add("`readelf -d` lists these libraries as needed by the executable: "
           f"{', '.join(f'`{n}`' for n in figures.needed)}.\n")
    md.add("`strace -f -e trace=openat,connect` of one second start `timer=end` against a "
           f"running dialog: {len(trace['libraries'])} shared libraries opened "
           f"({', '.join(f'`{n}`' for n in trace['libraries'])}); Qt libraries among them: "
           f"{', '.join(f'`{n}`' for n in trace['qt_libraries']) or 'none'}; platform plugins "
           f"opened: {len(trace['platform_plugins'])}; connections to the X server: "
           f"{len(trace['x_connections'])}.\n")


def method_section(md, programs, settings):
    md.add("## Method\n")
    for line in [
        f"- One Xvfb with openbox as the window manager (no session bus: "
        "`DBUS_SESSION_BUS_ADDRESS=disabled:`) for the whole run. "
        "Each start gets a fresh run directory and `XDG_RUNTIME_DIR`, `LC_ALL=C.UTF-8` and "
        "`ALSA_CONFIG_PATH=/dev/null` (no sound device); Tindravel runs from a copy of the "
        "executable with its dialog module and `beep.txt` beside it, so `setting.ini` starts "
        "from the defaults each time.",
        "- Commands: " + "; ".join(f"{p.title}: `{' '.join(p.base_argv)}`" for p in programs)
        + f". Every countdown is {settings['countdown']} s long, so none ends (and Tindravel "
        "plays no tones) during a run.",
        "- One unmeasured start of each program first warms the file cache. Each repetition "
        "then starts every program once, in an order that rotates by one program from one "
        "repetition to the next; programs never run at the same time. Full repetitions "
        f"({settings['reps']}) measure everything; the short ones ({settings['map_reps']}) "
        "only the time to the map and the peak memory at that point, and count towards the "
        "map figures.",
        "- Mapped: `bench/mapwatch` (C, Xlib) selects `SubstructureNotifyMask` on the root "
        "window and syncs with the server, then forks; the child reads `CLOCK_MONOTONIC` and "
        "execs the program. The parent blocks in `poll` on the X connection and takes the "
        "clock when the first `MapNotify` of a window that is not override-redirect arrives "
        "(under openbox, the frame openbox maps for the program's window). Right after it, "
        "the `schedstat` CPU time of the program's threads gives the CPU time to the map, "
        "which depends less on the machine's load than the wall time.",
        f"- CPU and wakeups: {settings['settle']:g} s after the map, every thread's "
        "`/proc/PID/task/TID/schedstat` (time on CPU, ns) and `voluntary_ctxt_switches` + "
        "`nonvoluntary_ctxt_switches` are read, again after the window of "
        f"{settings['seconds']:g} s, and the differences summed over the threads alive at "
        "the end. The process's `utime + stime` (10 ms ticks) is kept per run as a "
        "cross-check (raw table).",
        "- Peak memory: `VmHWM` from `/proc/PID/status` just before the program is stopped "
        "with SIGTERM (the peak-memory target reads the full repetitions only).",
        "- Second start (at the end of each full run of the dialog): `tindravel timer=end` is "
        "started with `posix_spawn` from the same program directory and environment; `poll` "
        "on its pidfd and the dialog's gives both ends. `/bin/true` started and waited for "
        "the same way, once per repetition, is the floor.",
    ]:
        md.add(line)
    md.add()


def raw_section(md, programs, results):
    md.add("## Raw runs\n")
    rows = []
    for p in programs:
        for r in results[p.key]:
            rows.append((r["rep"], r["order"], p.title, r))
    table = []
    # Short repetitions (m1, m2, ...) first, then the full ones, each in the order they ran.
    def run_order(row):
        rep = str(row[0])
        return (0 if rep.startswith("m") else 1, int(rep.lstrip("m")), row[1])

    for rep, _, title, r in sorted(rows, key=run_order):
        def value(key, fmt, scale=1.0):
            return fmt.format(r[key] * scale) if r.get(key) is not None else ""
        table.append([str(rep), title, value("mapped_ms", "{:.1f}"),
                      value("startup_cpu_ms", "{:.1f}"),
                      value("peak_kib", "{:.1f}", 1 / 1024), value("cpu_ms", "{:.1f}"),
                      value("cpu_ticks_ms", "{:.0f}"), value("wakeups", "{:.2f}"),
                      value("threads", "{:.0f}"), value("second_ms", "{:.2f}"),
                      value("end_ms", "{:.2f}")])
    md.table(["rep", "program", "mapped ms", "CPU to map ms", "peak MiB", "CPU ms (schedstat)",
              "CPU ms (ticks)", "switches/s", "threads", "second start ms",
              "to dialog exit ms"], ["---:", "---"] + ["---:"] * 9, table)


def render(context, programs, figures, verdicts, settings):
    md = Markdown()
    md.add("# Benchmark results\n")
    md.add("Written whole by `bench/run.sh`; notes by hand are in `bench/NOTES.md`.\n")
    md.add("## Run\n")
    for key, value in context:
        md.add(f"- {key}: {value}")
    md.add()
    targets_section(md, verdicts)
    figures_section(md, programs, figures)
    second_start_section(md, figures)
    method_section(md, programs, settings)
    raw_section(md, programs, figures.results)
    return md.text()
