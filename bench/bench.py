#!/usr/bin/env python3
"""Compares Tindravel with a bare Qt window and with the countdown programs a user would pick
instead, under a private Xvfb with a window manager, checks the start-up targets and writes
the figures as Markdown.

bench/run.sh builds everything and calls this; see that script for the command line.
"""

import argparse
import datetime
import os
import platform
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import measure
import report
import targets

COUNTDOWN_SECONDS = 120  # long enough that no run reaches its end or Tindravel's tones


def log(text):
    print(text, file=sys.stderr, flush=True)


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


def tindravel_program(key, title, exe, beep, env=None):
    module = os.path.join(os.path.dirname(exe), "tindravel-dialog.so")
    return measure.Program(key, title, ["tindravel", f"time={COUNTDOWN_SECONDS}", "message=x"],
                           files=((exe, "tindravel"), (beep, "beep.txt"),
                                  (module, "tindravel-dialog.so")), env=env)


# A GNOME desktop as Qt meets it: the gtk3 platform theme, which names Adwaita as the icon
# theme. The dialog then takes its icon from Adwaita; the bare window under the same desktop
# tells what the platform theme itself costs.
GNOME_DESKTOP = {"XDG_CURRENT_DESKTOP": "GNOME", "NO_AT_BRIDGE": "1"}


def kteatime_program(mapwatch, display):
    """kteatime where it is installed and maps a window here; else (None, why not)."""
    path = shutil.which("kteatime")
    if not path:
        return None, "not installed"
    program = measure.Program("kteatime", "kteatime", [path, "--time", str(COUNTDOWN_SECONDS)])
    version = package_version("kteatime")
    try:
        measure.measure(program, mapwatch, display)
    except TimeoutError:
        # A tray program: its countdown shows only an icon in the system tray.
        return None, (f"{version} installed and started, but mapped no window within "
                      f"{measure.MAP_TIMEOUT} s (its countdown lives in the system tray), "
                      "so it is not timed")
    except (RuntimeError, EOFError) as error:
        return None, f"{version} installed, but it did not start under Xvfb: {error}"
    return program, version


def rotations(programs, reps):
    """Each repetition's order: rotated by one program from one repetition to the next."""
    for rep in range(reps):
        shift = rep % len(programs)
        yield rep + 1, programs[shift:] + programs[:shift]


def run_all(programs, args, display):
    results = {p.key: [] for p in programs}
    second, true_ms = [], []
    for p in programs:
        measure.measure(p, args.mapwatch, display)  # warms the file cache
    for rep, order in rotations(programs, args.map_reps):
        for position, p in enumerate(order):
            r = measure.measure(p, args.mapwatch, display)
            del r["peak_kib"]  # at the map, not over a countdown
            r.update(rep=f"m{rep}", order=position)
            results[p.key].append(r)
        log(f"short rep {rep}: " + ", ".join(
            f"{p.key} {results[p.key][-1]['mapped_ms']:.1f} ms "
            f"(CPU {results[p.key][-1]['startup_cpu_ms']:.1f} ms)" for p in programs))
    for rep, order in rotations(programs, args.reps):
        for position, p in enumerate(order):
            r = measure.measure(p, args.mapwatch, display, args.settle, args.seconds,
                                with_second_start=p.key in ("tindravel", "baseline"))
            r.update(rep=rep, order=position)
            results[p.key].append(r)
            if "second_ms" in r and p.key == "tindravel":
                second.append(r)
            log(f"rep {rep} {p.key}: mapped {r['mapped_ms']:.1f} ms, "
                f"{r['peak_kib'] / 1024:.1f} MiB, cpu {r['cpu_ms']:.1f} ms"
                + (f", second start {r['second_ms']:.2f} ms" if "second_ms" in r else ""))
        true_ms.append(measure.spawn_timed(["/bin/true"], dict(os.environ))[0])
    return results, second, true_ms


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tindravel", required=True, help="the built tindravel executable")
    parser.add_argument("--baseline", help="an earlier tindravel build, measured alongside")
    parser.add_argument("--beep", required=True, help="beep.txt placed beside it")
    parser.add_argument("--bare", required=True, help="the built bare Qt window")
    parser.add_argument("--mapwatch", required=True)
    parser.add_argument("--reps", type=int, default=3, help="full repetitions")
    parser.add_argument("--map-reps", type=int, default=6, help="repetitions to the map only")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--settle", type=float, default=1)
    parser.add_argument("--gnome", action="store_true",
                        help="also measure the dialog and the bare window on a GNOME desktop "
                             "(the gtk3 platform theme, Adwaita's icons)")
    parser.add_argument("--output", help="Markdown file to write")
    parser.add_argument("--command", default="", help="the command line, for the report")
    args = parser.parse_args()
    # Stopped from outside, the run still stops its X server, window manager and programs.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped by SIGTERM"))
    for name in ("tindravel", "baseline", "beep", "bare", "mapwatch"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    if not shutil.which("yad"):
        sys.exit("yad is missing (bench/run.sh installs it)")

    programs = [tindravel_program("tindravel", "Tindravel", args.tindravel, args.beep)]
    if args.baseline:
        programs.append(tindravel_program("baseline", "Tindravel (baseline)", args.baseline,
                                          args.beep))
    programs += [
        measure.Program("bare", "bare Qt window", [args.bare, str(COUNTDOWN_SECONDS)]),
        measure.Program("yad", "yad", ["yad", "--text=x", f"--timeout={COUNTDOWN_SECONDS}",
                                       "--timeout-indicator=bottom"]),
    ]
    if args.gnome:
        programs += [
            tindravel_program("tindravel-gnome", "Tindravel (GNOME)", args.tindravel, args.beep,
                              GNOME_DESKTOP),
            measure.Program("bare-gnome", "bare Qt window (GNOME)",
                            [args.bare, str(COUNTDOWN_SECONDS)], env=GNOME_DESKTOP),
        ]

    started = datetime.datetime.now(datetime.timezone.utc)
    load_before = loadavg()
    begin = time.monotonic()
    server = measure.harness.XServer()
    try:
        window_manager = measure.WindowManager(server.display)
        try:
            kteatime, kteatime_note = kteatime_program(args.mapwatch, server.display)
            if kteatime:
                programs.append(kteatime)
            log(f"Xvfb on {server.display} with openbox; kteatime: {kteatime_note}")
            results, second, true_ms = run_all(programs, args, server.display)
            with tempfile.TemporaryDirectory(prefix="bench-strace-") as scratch:
                trace = measure.trace_second_start(programs[0], args.mapwatch, server.display,
                                                   os.path.join(scratch, "strace.txt"))
        finally:
            window_manager.stop()
    finally:
        server.stop()

    figures = targets.Figures(results, second, true_ms, trace,
                              measure.needed_libraries(args.tindravel))
    context = [
        ("date", started.strftime("%Y-%m-%d %H:%M UTC")),
        ("command", f"`{args.command}`" if args.command else "n/a"),
        ("machine", f"{os.cpu_count()} CPUs (nproc {len(os.sched_getaffinity(0))}), "
                    f"{cpu_model()}, Linux {platform.release()}"),
        ("load average (1, 5, 15 min)", f"{load_before} before, {loadavg()} after; "
                                        f"niceness of the benchmark {os.nice(0)}"),
        ("versions", f"Qt {package_version('libqt6core6')}, yad {package_version('yad')}, "
                     f"Xvfb {package_version('xvfb')}, openbox {package_version('openbox')}, "
                     f"kteatime {kteatime_note}"),
        ("repetitions", f"{args.reps} full (CPU window {args.seconds:g} s) and "
                        f"{args.map_reps} to the map only, of each program, interleaved"),
        ("duration", f"{(time.monotonic() - begin) / 60:.1f} min"),
    ]
    settings = {"countdown": COUNTDOWN_SECONDS, "reps": args.reps, "map_reps": args.map_reps,
                "settle": args.settle, "seconds": args.seconds}
    text = report.render(context, programs, figures, targets.evaluate(figures), settings)
    if args.output:
        with open(args.output, "w") as f:
            f.write(text)
    print(text)


if __name__ == "__main__":
    main()
