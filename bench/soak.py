#!/usr/bin/env python3
"""An hour's soak of one dialog under hostile company (run by hand, never by CTest or CI).

One first start with time=3600 and a tone list runs under openbox on a private Xvfb while:
- a poller asks the dialog for its status ten times a second, straight over the control
  socket with the record `timer=status` sends, and times each answer;
- once a second the real `tindravel timer=status` runs as well (timed, reported apart);
- a controller stops and resumes the countdown with real second starts (`timer=stop`,
  `timer=restart`): each running stretch lasts --run seconds, each stop --stopped seconds;
- two peers connect to the control socket and stall, one silent, one after half a record;
  when the dialog drops them they connect again at once;
- a peer sends garbage every 10 s: random bytes, records of unknown numbers and control
  records whose parameters are not 1, which the dialog must ignore;
- the dialog's window is read back 20 times a second (XGetImage) to see when the shown time
  changes, which is how the lateness of the ticks is measured.

Every minute it records the dialog's resident memory, descriptors, threads, CPU time, the load
average, the status latencies and the ticks' lateness. At the end it checks the close time
against the one the stops predict and parses setting.ini, then writes minutes.csv, soak.json,
memory.png and RESULTS.md into --out. How each figure is measured is in bench/SOAK.md.

Usage (from the source tree, after building build/test):
    scripts/install-deps.sh python3-matplotlib   # once, as root
    mkdir -p bench/soak
    nohup /usr/bin/python3 bench/soak.py --out bench/soak > bench/soak/run.log 2>&1 &
A trial: /usr/bin/python3 bench/soak.py --time 120 --out /tmp/soak-trial
The plot again, from a run's soak.json: /usr/bin/python3 bench/soak.py --plot-only --out DIR
(Debian's python3, which has the matplotlib package; the plot is skipped without it.)
"""

import argparse
import csv
import ctypes
import gzip
import json
import os
import random
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))

END_MESSAGE, STOP_MESSAGE, RESTART_MESSAGE, STATUS_MESSAGE = 2011, 2012, 2013, 2014
TICK_MS = 300  # the dialog's tick period: a punctual tick shows a new second within it
SETTING_KEYS = {
    "window": ["left", "top", "width", "height", "color", "title", "message"],
    "icon": ["index"],
    "message": ["fontname", "fontsize", "fontcharset", "fontcolor", "fontstyle"],
    "time": ["fontname", "fontsize", "fontcharset", "fontcolor", "fontstyle"],
    "timer": ["time", "beep_start", "beep_interval"],
}
BEEP_TEXT = b"440,40\r\n880,40\r\n"


def now():
    return time.monotonic()


def log(text):
    print(f"{time.strftime('%H:%M:%S', time.gmtime())} {text}", flush=True)


def percentile(values, fraction):
    if not values:
        return None
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


class WindowReader:
    """Reads a window's pixels with XGetImage through libX11 (no extra process per read)."""

    def __init__(self, display_name, window):
        self.x11 = ctypes.CDLL("libX11.so.6")
        x11 = self.x11
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + \
            [ctypes.c_void_p] * 7
        # A vanished window must not end this process through Xlib's default handler.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self._handler = handler_type(lambda display, event: 0)
        x11.XSetErrorHandler(self._handler)
        self.display = x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display_name}")
        self.window = window
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        if not x11.XGetGeometry(self.display, window, ctypes.byref(root), ctypes.byref(x),
                                ctypes.byref(y), ctypes.byref(width), ctypes.byref(height),
                                ctypes.byref(border), ctypes.byref(depth)):
            raise RuntimeError("XGetGeometry failed")
        self.width, self.height = width.value, height.value

    def checksum(self):
        """CRC-32 of the window's pixels, or None once the window is gone."""
        image = self.x11.XGetImage(self.display, self.window, 0, 0, self.width, self.height,
                                   ctypes.c_ulong(-1).value, 2)  # AllPlanes, ZPixmap
        if not image:
            return None
        # struct XImage: width, height, xoffset, format, data, byte_order, bitmap_unit,
        # bitmap_bit_order, bitmap_pad, depth, bytes_per_line, ...
        data = ctypes.c_void_p.from_address(image + 16).value
        bytes_per_line = ctypes.c_int.from_address(image + 16 + 8 + 5 * 4).value
        crc = zlib.crc32(ctypes.string_at(data, bytes_per_line * self.height))
        self.x11.XDestroyImage(image)
        return crc


class Soak:
    def __init__(self, options):
        self.options = options
        self.lock = threading.Lock()
        self.done = threading.Event()
        self.quiet_from, self.quiet_until = 1e18, 0.0  # stallers hold back around a sample
        self.polls = []  # (time, latency s, running, remaining) or (time, None, error)
        self.launcher_polls = []  # (time, seconds, exit code, line)
        self.second_starts = []  # (time, word, seconds, exit code)
        self.stretches = []  # dicts, one per running stretch after the first stop
        self.changes = []  # (time of the read that saw it) the window's pixels changed
        self.window_gone = None
        self.stall_drops = []  # (time, kind, seconds until the dialog hung up, partial sent)
        self.garbage = []  # dicts
        self.samples = []
        self.notes = []
        self.exit_time = None
        self.exit_code = None

    # Set-up.

    def prepare(self):
        options = self.options
        build = options.build
        self.exe_source = os.path.join(build, "tindravel")
        modules = [name for name in os.listdir(build) if name.endswith(".so")]
        if not os.path.exists(self.exe_source) or len(modules) != 1:
            raise SystemExit(f"no built tindravel with one dialog module in {build}")
        os.environ["TINDRAVEL_DIALOG_MODULE"] = modules[0]
        import harness  # reads the module's name at import
        self.harness = harness
        self.root = tempfile.mkdtemp(prefix="tindravel-soak-")
        program = os.path.join(self.root, "program")
        os.mkdir(program)
        self.exe = os.path.join(program, "tindravel")
        shutil.copy2(self.exe_source, self.exe)
        shutil.copy2(os.path.join(build, modules[0]), os.path.join(program, modules[0]))
        with open(os.path.join(program, "beep.txt"), "wb") as file:
            file.write(BEEP_TEXT)
        with open(os.path.join(program, "setting.ini"), "wb") as file:
            file.write(f"[timer]\r\nbeep_interval={options.beep_interval}\r\n".encode())
        self.setting_path = os.path.join(program, "setting.ini")
        self.capture_dir = os.path.join(self.root, "capture")
        os.mkdir(self.capture_dir)
        alsa = harness.write_alsa_file_config(
            self.root, os.path.join(self.capture_dir, "tones.raw"), truncate=False)
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "runtime")
        for folder in (home, runtime, os.path.join(self.root, "xdg-dirs")):
            os.mkdir(folder, 0o700)
        self.server = harness.XServer()
        self.wm = harness.WindowManager("openbox", self.server.display)
        env = harness.program_env(self.server.display, runtime, bus_address="disabled:")
        for name in ("XDG_DATA_DIRS", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "LANGUAGE"):
            env.pop(name, None)
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CONFIG_DIRS": os.path.join(self.root, "xdg-dirs"),
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
            "ALSA_CONFIG_PATH": alsa,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        })
        self.env = env
        self.socket_path = os.path.join(runtime, "tindravel", "control")

    def cleanup(self):
        for part in ("wm", "server"):
            if hasattr(self, part):
                getattr(self, part).stop()
        if not self.options.keep:
            shutil.rmtree(self.root, ignore_errors=True)

    # The control channel.

    def connect(self, timeout=2.0):
        peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        peer.settimeout(timeout)
        try:
            peer.connect(self.socket_path)
        except BaseException:
            peer.close()
            raise
        return peer

    def ask_status(self):
        """(latency in s, running, remaining) of one status query over the socket."""
        started = now()
        with self.connect() as peer:
            peer.sendall(struct.pack("<3I", STATUS_MESSAGE, 1, 1))
            reply = b""
            while len(reply) < 12:
                chunk = peer.recv(12 - len(reply))
                if not chunk:
                    raise ConnectionError(f"closed after {len(reply)} bytes of a reply")
                reply += chunk
        latency = now() - started
        message, running, remaining = struct.unpack("<3I", reply)
        if message != STATUS_MESSAGE or running not in (0, 1):
            raise ValueError(f"not a status reply: {reply.hex()}")
        return latency, bool(running), struct.unpack("<i", struct.pack("<I", remaining))[0]

    def second_start(self, word):
        started = now()
        result = subprocess.run([self.exe, word], env=self.env, cwd=self.root,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        ended = now()
        with self.lock:
            self.second_starts.append((started, word, ended - started, result.returncode))
        return started, ended

    def status_until(self, running, deadline):
        """Asks until the dialog reports the state wanted; (time of the answer, remaining)."""
        while True:
            try:
                _, state, remaining = self.ask_status()
                if state == running:
                    return now(), remaining
            except (OSError, ValueError):
                pass
            if now() >= deadline:
                return None, None
            time.sleep(0.005)

    # Workers.

    def poller(self):
        period = 0.1
        due = now()
        while not self.done.is_set():
            started = now()
            try:
                latency, running, remaining = self.ask_status()
                entry = (started, latency, running, remaining)
            except (OSError, ValueError) as error:
                entry = (started, None, str(error))
            with self.lock:
                self.polls.append(entry)
            due += period
            pause = due - now()
            if pause > 0:
                self.done.wait(pause)
            else:
                due = now()

    def launcher_poller(self):
        while not self.done.wait(1.0):
            started = now()
            result = subprocess.run([self.exe, "timer=status"], env=self.env, cwd=self.root,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
            with self.lock:
                self.launcher_polls.append((started, now() - started, result.returncode,
                                            result.stdout.decode(errors="replace").strip()))

    def watcher(self, reader):
        last = reader.checksum()
        while not self.done.is_set():
            time.sleep(0.05)
            crc = reader.checksum()
            seen = now()
            if crc is None:
                self.window_gone = seen
                return
            if crc != last:
                with self.lock:
                    self.changes.append(seen)
                last = crc

    def garbage_bytes(self, rng):
        parts = [rng.randbytes(rng.randint(1, 11))]
        for _ in range(rng.randint(1, 40)):
            choice = rng.random()
            if choice < 0.4:
                parts.append(rng.randbytes(rng.randint(1, 200)))
            elif choice < 0.7:  # a control word whose parameters are not both 1
                message = rng.choice((END_MESSAGE, STOP_MESSAGE, RESTART_MESSAGE))
                wparam, lparam = rng.choice(((1, 0), (0, 1), (2, 1), (1, 2), (0x101, 1),
                                             (1, 0xFFFFFFFF), (0, 0)))
                parts.append(struct.pack("<3I", message, wparam, lparam))
            else:  # a message number nobody knows
                message = rng.choice((0, 1, 2010, 2015, 0x7DB0000, 0xFFFFFFFF))
                parts.append(struct.pack("<3I", message, 1, 1))
        if rng.random() < 0.15:
            parts.append(rng.randbytes(4200))  # more than a peer may send
        data = b"".join(parts)
        valid = [struct.pack("<3I", m, 1, 1) for m in
                 (END_MESSAGE, STOP_MESSAGE, RESTART_MESSAGE, STATUS_MESSAGE)]
        if any(record in data for record in valid):
            return self.garbage_bytes(rng)
        return data

    def garbage_peer(self, origin):
        rng = random.Random(self.options.seed)
        index = 0
        while True:
            due = origin + 5 + 10 * index
            index += 1
            if self.done.wait(max(0.0, due - now())):
                return
            data = self.garbage_bytes(rng)
            entry = {"time": now(), "bytes": len(data)}
            try:
                with self.connect() as peer:
                    try:
                        peer.sendall(data)
                        entry["sent"] = True
                    except OSError as error:  # hung up on before everything was taken
                        entry["sent"] = str(error)
                    peer.settimeout(5)
                    sent_at = now()
                    try:
                        answer = peer.recv(4096)
                        entry["answer_bytes"] = len(answer)
                        entry["closed_after"] = now() - sent_at if not answer else None
                    except socket.timeout:
                        entry["answer_bytes"] = None
                        entry["closed_after"] = None
                    except OSError:
                        entry["answer_bytes"] = 0
                        entry["closed_after"] = now() - sent_at
            except OSError as error:
                entry["error"] = str(error)
            with self.lock:
                self.garbage.append(entry)

    def sample(self, pid, minute, moment):
        """Memory, descriptors and threads of the dialog; descriptors read ten times over a
        second (the minimum is the count without a poll's passing connection)."""
        counts, sockets = [], []
        for _ in range(10):
            try:
                targets = [os.readlink(f"/proc/{pid}/fd/{fd}")
                           for fd in os.listdir(f"/proc/{pid}/fd")]
            except FileNotFoundError:
                targets = []
                continue
            counts.append(len(targets))
            sockets.append(sum(target.startswith("socket:") for target in targets))
            time.sleep(0.1)
        fields = {}
        try:
            with open(f"/proc/{pid}/status") as file:
                for line in file:
                    key, _, value = line.partition(":")
                    fields[key] = value.strip()
            with open(f"/proc/{pid}/stat") as file:
                stat = file.read().rsplit(")", 1)[1].split()
        except FileNotFoundError:
            return None
        # A sample that overlaps the close (an exited process has no VmRSS, and its descriptors
        # go while they are read) says nothing about the running dialog.
        if "VmRSS" not in fields or self.window_gone is not None or self.exit_time is not None:
            return None
        ticks = os.sysconf("SC_CLK_TCK")
        with open("/proc/loadavg") as file:
            load = file.read().split()[:3]
        return {
            "minute": minute,
            "t": round(moment, 3),
            "rss_kib": int(fields["VmRSS"].split()[0]),
            "hwm_kib": int(fields["VmHWM"].split()[0]),
            "threads": int(fields["Threads"]),
            "fds_min": min(counts) if counts else None,
            "fds_max": max(counts) if counts else None,
            "sockets_min": min(sockets) if sockets else None,
            "cpu_s": (int(stat[11]) + int(stat[12])) / ticks,
            "load1": float(load[0]), "load5": float(load[1]), "load15": float(load[2]),
        }

    def sampler(self, pid, origin):
        minute = 1
        while True:
            due = origin + 60 * minute
            # Stallers hold back from 3 s before the sample, so the dialog has dropped them
            # (after 2 s of silence) by then.
            self.quiet_from, self.quiet_until = due - 3.0, due + 1.2
            if self.done.wait(max(0.0, due - now())):
                return
            entry = self.sample(pid, minute, now() - origin)
            if entry is None:
                self.notes.append(f"no sample at minute {minute}: the dialog was closing")
                return
            with self.lock:
                self.samples.append(entry)
            log(f"minute {minute}: rss {entry['rss_kib']} KiB, fds {entry['fds_min']}, "
                f"threads {entry['threads']}, load {entry['load1']}")
            minute += 1

    def staller_quiet(self):
        return self.quiet_from <= now() < self.quiet_until

    # The run.

    def run(self):
        options = self.options
        dialog = subprocess.Popen(
            [self.exe, f"time={options.time}", f"beepstart={options.time + 1}"],
            env=self.env, cwd=self.root, stdin=subprocess.DEVNULL,
            stdout=open(os.path.join(self.root, "dialog.log"), "wb"), stderr=subprocess.STDOUT)
        self.dialog = dialog
        spawned = now()
        windows = self.harness.wait_until(lambda: dialog.poll() is None and subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(dialog.pid)], env=self.env,
            capture_output=True, text=True).stdout.split(), 15)
        if not windows or len(windows) != 1:
            raise SystemExit(f"no single window of the dialog: {windows}")
        window = int(windows[0])
        log(f"dialog {dialog.pid} window {window:#x} after {now() - spawned:.2f} s")
        time.sleep(0.5)
        reader = WindowReader(self.server.display, window)

        def waiter():
            self.exit_code = dialog.wait()
            self.exit_time = now()

        threads = [threading.Thread(target=waiter, daemon=True)]
        # The first stretch ran from a start reading this script does not see: stop it and
        # take the remaining seconds the dialog reports.
        self.second_start("timer=stop")
        _, remaining = self.status_until(False, now() + 2)
        if remaining is None:
            raise SystemExit("the dialog did not report the first stop")
        self.first_remaining = remaining
        origin = now()
        self.origin = origin
        self.sample_first = self.sample(dialog.pid, 0, 0.0)
        self.samples.append(self.sample_first)
        log(f"first stop: {remaining} s left; minute 0: {self.sample_first}")
        threads += [threading.Thread(target=self.poller, daemon=True),
                    threading.Thread(target=self.launcher_poller, daemon=True),
                    threading.Thread(target=self.watcher, args=(reader,), daemon=True),
                    threading.Thread(target=self.staller_loop, args=("silent",), daemon=True),
                    threading.Thread(target=self.staller_loop, args=("partial",), daemon=True),
                    threading.Thread(target=self.garbage_peer, args=(origin,), daemon=True)]
        for thread in threads:
            thread.start()
        sampler = threading.Thread(target=self.sampler, args=(dialog.pid, origin), daemon=True)
        sampler.start()

        model = remaining  # remaining seconds as this script's own timestamps say
        while True:
            restart_spawn, _ = self.second_start("timer=restart")
            confirmed, _ = self.status_until(True, now() + 2)
            stretch = {"restart": restart_spawn, "confirmed": confirmed, "before": model}
            self.stretches.append(stretch)
            if confirmed is None:
                self.notes.append(f"restart at {restart_spawn - origin:.1f} s not confirmed")
            if model <= options.run + 1:
                stretch["final"] = True
                break
            self.sleep_until(restart_spawn + options.run)
            stop_spawn, _ = self.second_start("timer=stop")
            stopped_at, stopped_value = self.status_until(False, now() + 2)
            shortest = stop_spawn - (confirmed or restart_spawn)
            longest = (stopped_at or stop_spawn) - restart_spawn
            lo, hi = int(shortest), int(longest)
            reported = None if stopped_value is None else stretch["before"] - stopped_value
            stretch.update({"stop": stop_spawn, "stopped": stopped_at, "after": stopped_value,
                            "bounds": [round(shortest, 3), round(longest, 3)],
                            "fold_reported": reported})
            if lo == hi:
                stretch["fold_model"] = lo
                model -= lo
            else:  # the stretch's length straddles a whole second: take the dialog's word
                stretch["fold_model"] = None
                model -= reported if reported is not None else lo
            stretch["model_after"] = model
            if reported is None:
                self.notes.append(f"stop at {stop_spawn - origin:.1f} s not confirmed")
            self.sleep_until(stop_spawn + options.stopped)

        final = self.stretches[-1]
        anchor = final["restart"]
        self.expected_close = anchor + model
        log(f"final stretch: {model} s from {anchor - origin:.1f} s")
        dialog.wait(timeout=model + 30)
        time.sleep(0.3)
        self.done.set()
        for thread in threads + [sampler]:
            thread.join(timeout=15)

    def staller_loop(self, kind):
        while not self.done.is_set():
            if self.staller_quiet():
                self.done.wait(0.1)
                continue
            try:
                peer = self.connect()
            except OSError:
                self.done.wait(0.2)
                continue
            with peer:
                connected = now()
                if kind == "partial":
                    peer.sendall(struct.pack("<3I", STOP_MESSAGE, 1, 1)[:6])
                peer.settimeout(10)
                try:
                    data = peer.recv(64)
                    dropped = now() - connected
                except socket.timeout:
                    data, dropped = b"?", None
                except OSError:
                    data, dropped = b"", now() - connected
            with self.lock:
                self.stall_drops.append((connected - self.origin, kind, dropped, len(data)))

    def sleep_until(self, moment):
        pause = moment - now()
        if pause > 0:
            time.sleep(pause)

    # Results.

    def tick_lateness(self):
        """For each whole second a running stretch passes, the time from that second (counted
        from the restart's second start, the earliest the dialog can have taken its reading)
        to the first read of the window that shows a change, less one tick period."""
        events = []
        changes = sorted(self.changes)
        position = 0
        for stretch in self.stretches:
            anchor = stretch["restart"]
            if stretch.get("final"):
                seconds = stretch["before"] - 1  # the last one closes the window
            elif stretch.get("after") is not None:
                seconds = stretch["before"] - stretch["after"]
            else:
                continue
            for k in range(1, seconds + 1):
                boundary = anchor + k
                while position < len(changes) and changes[position] < boundary:
                    position += 1
                if position < len(changes) and changes[position] < boundary + 3:
                    lag = changes[position] - boundary
                    events.append((boundary, lag * 1000 - TICK_MS, k))
                    position += 1
                else:
                    events.append((boundary, None, k))
        return events

    def results(self):
        origin = self.origin
        lateness = self.tick_lateness()
        minutes = []
        samples = sorted(self.samples, key=lambda s: s["minute"])
        for index, entry in enumerate(samples):
            start = origin + (samples[index - 1]["t"] if index else -1e9)
            end = origin + entry["t"]
            polls = [p for p in self.polls if start <= p[0] < end]
            latencies = [p[1] * 1000 for p in polls if p[1] is not None]
            failed = [p for p in polls if p[1] is None]
            late = [l for b, l, _ in lateness if start <= b < end and l is not None]
            missed = [b for b, l, _ in lateness if start <= b < end and l is None]
            row = dict(entry)
            previous = samples[index - 1] if index else None
            row.update({
                "polls": len(polls),
                "poll_failures": len(failed),
                "status_p50_ms": percentile(latencies, 0.5),
                "status_p90_ms": percentile(latencies, 0.9),
                "status_p99_ms": percentile(latencies, 0.99),
                "status_max_ms": max(latencies) if latencies else None,
                "ticks": len(late) + len(missed),
                "tick_late_max_ms": max(late) if late else None,
                "tick_late_last_ms": late[-1] if late else None,
                "ticks_missed": len(missed),
                "cpu_percent": None if previous is None else round(
                    100 * (entry["cpu_s"] - previous["cpu_s"]) /
                    max(1e-9, entry["t"] - previous["t"]), 2),
            })
            for key in ("status_p50_ms", "status_p90_ms", "status_p99_ms", "status_max_ms",
                        "tick_late_max_ms", "tick_late_last_ms"):
                if row[key] is not None:
                    row[key] = round(row[key], 2)
            minutes.append(row)
        return minutes, lateness

    def parse_settings(self):
        try:
            with open(self.setting_path, "rb") as file:
                data = file.read()
        except OSError as error:
            return False, f"unreadable: {error}", None
        if data.startswith(b"\xef\xbb\xbf"):
            text = data[3:].decode("utf-8")
        elif data.startswith((b"\xff\xfe", b"\xfe\xff")):
            text = data.decode("utf-16")
        else:
            text = data.decode("utf-8")
        if not text.endswith(("\n", "\r")):
            return False, "the last line has no line end", None
        sections, current, problems = {}, None, []
        for line in text.splitlines():
            if not line.strip():
                continue
            if line.startswith("[") and line.endswith("]"):
                current = line[1:-1]
                if current in sections:
                    problems.append(f"section [{current}] twice")
                sections.setdefault(current, {})
            elif "=" in line and current is not None:
                key, _, value = line.partition("=")
                if key in sections[current]:
                    problems.append(f"{current}/{key} twice")
                sections[current][key] = value
            else:
                problems.append(f"a line that is neither section nor key: {line!r}")
        for section, keys in SETTING_KEYS.items():
            for key in keys:
                if key not in sections.get(section, {}):
                    problems.append(f"{section}/{key} missing")
        timer = sections.get("timer", {})
        wanted = {"time": str(self.options.time), "beep_start": str(self.options.time + 1),
                  "beep_interval": str(self.options.beep_interval)}
        for key, value in wanted.items():
            if timer.get(key) != value:
                problems.append(f"timer/{key} is {timer.get(key)!r}, not {value}")
        return not problems, "; ".join(problems) or "whole", sections

    def report(self):
        options = self.options
        out = options.out
        os.makedirs(out, exist_ok=True)
        minutes, lateness = self.results()
        origin = self.origin
        close = self.window_gone if self.window_gone is not None else self.exit_time
        latencies = [p[1] * 1000 for p in self.polls if p[1] is not None]
        # A query sent once the window is gone meets a dialog that has stopped listening.
        failures = [p for p in self.polls if p[1] is None and (close is None or p[0] < close)]
        late_failures = [p for p in self.polls if p[1] is None and p not in failures]
        late = [l for _, l, _ in lateness if l is not None]
        missed = [b - origin for b, l, _ in lateness if l is None]
        first, last = minutes[0], minutes[-1]
        base = next((m for m in minutes if m["minute"] == 1), first)
        growth = max(m["rss_kib"] for m in minutes if m["minute"] >= 1) - base["rss_kib"] \
            if len(minutes) > 1 else None
        close_error = None if close is None else close - self.expected_close
        settings_ok, settings_text, _ = self.parse_settings()
        folds = [s for s in self.stretches if "fold_reported" in s]
        disagreements = [s for s in folds if s.get("fold_model") is not None and
                         s["fold_model"] != s["fold_reported"]]
        straddling = [s for s in folds if s.get("fold_model") is None]
        stopped_total = sum(s["restart"] - p["stop"] for p, s in
                            zip(self.stretches, self.stretches[1:]))
        starts = [entry[2] * 1000 for entry in self.second_starts]
        launcher = [entry[1] * 1000 for entry in self.launcher_polls]
        launcher_bad = [entry for entry in self.launcher_polls
                        if entry[2] != 0 or not entry[3].startswith(("running", "stopped"))]
        # Peers still connected when the dialog closed are left out: it hung up on them then.
        drops = [d for d in self.stall_drops if d[2] is not None and
                 (close is None or origin + d[0] + d[2] < close - 0.1)]
        tones = [name for name in os.listdir(self.capture_dir)]
        tone_bytes = sum(os.path.getsize(os.path.join(self.capture_dir, name)) for name in tones)
        checks = [
            ("memory growth after minute 1 <= 1024 KiB", growth is not None and growth <= 1024,
             f"{growth} KiB (minute 1: {base['rss_kib']} KiB, highest later: "
             f"{max(m['rss_kib'] for m in minutes)} KiB, last: {last['rss_kib']} KiB)"),
            ("descriptors back to their start", last["fds_min"] == first["fds_min"],
             f"start {first['fds_min']}, end {last['fds_min']}, highest minute "
             f"{max(m['fds_min'] for m in minutes)}"),
            ("threads back to their start", last["threads"] == first["threads"],
             f"start {first['threads']}, end {last['threads']}, highest "
             f"{max(m['threads'] for m in minutes)}"),
            ("no tick more than 1000 ms late, none missed",
             bool(late) and max(late) <= 1000 and not missed,
             f"{len(late)} seconds seen, latest {max(late):.0f} ms, p99 "
             f"{percentile(late, 0.99):.0f} ms, missed {len(missed)}" if late else "no ticks"),
            ("no status answer over 100 ms, none failed",
             bool(latencies) and max(latencies) <= 100 and not failures,
             f"{len(latencies)} answers, max {max(latencies):.1f} ms, p99 "
             f"{percentile(latencies, 0.99):.2f} ms, p50 {percentile(latencies, 0.5):.2f} ms, "
             f"failed {len(failures)}" if latencies else "no answers"),
            ("closes within 1 s of the predicted time",
             close_error is not None and abs(close_error) <= 1.0 and self.exit_code == 0,
             f"{close_error:+.3f} s (exit code {self.exit_code})" if close_error is not None
             else "did not close"),
            ("setting.ini whole afterwards", settings_ok, settings_text),
        ]
        summary = {
            "started_utc": self.started_utc,
            "options": vars(options),
            "first_remaining": self.first_remaining,
            "stretches": len(self.stretches),
            "stopped_total_s": round(stopped_total, 3),
            "wall_s": round((self.exit_time or now()) - origin, 3),
            "expected_close_s": round(self.expected_close - origin, 3),
            "window_gone_s": None if self.window_gone is None else
            round(self.window_gone - origin, 3),
            "exit_s": None if self.exit_time is None else round(self.exit_time - origin, 3),
            "folds_disagreeing": len(disagreements),
            "folds_straddling": len(straddling),
            "second_starts": len(self.second_starts),
            "second_start_failures": sum(1 for e in self.second_starts if e[3] != 0),
            "second_start_ms": {"p50": percentile(starts, 0.5), "p99": percentile(starts, 0.99),
                                "max": max(starts) if starts else None},
            "launcher_status": len(launcher),
            "launcher_status_bad": len(launcher_bad),
            "launcher_status_ms": {"p50": percentile(launcher, 0.5),
                                   "p99": percentile(launcher, 0.99),
                                   "max": max(launcher) if launcher else None},
            "stall_connections": len(self.stall_drops),
            "stall_drop_s": {"min": min(d[2] for d in drops) if drops else None,
                             "max": max(d[2] for d in drops) if drops else None},
            "stall_not_dropped": sum(1 for d in self.stall_drops if d[2] is None),
            "garbage_connections": len(self.garbage),
            "garbage_answered": sum(1 for g in self.garbage if g.get("answer_bytes")),
            "garbage_errors": sum(1 for g in self.garbage if "error" in g),
            "garbage_closed_after_s_max": max((g["closed_after"] for g in self.garbage
                                               if g.get("closed_after") is not None),
                                              default=None),
            # A punctual 300 ms tick shows second k of a stretch (k*1000 + 299) // 300 * 300 -
            # k*1000 ms after it passes: 200, 100, 0, 200, 100 ms for k = 1..5.
            "display_lag_ms_by_second": {
                k: round(statistics.median(l + TICK_MS for _, l, kk in lateness
                                           if kk == k and l is not None), 1)
                for k in sorted({kk for _, l, kk in lateness if l is not None})[:6]},
            "window_changes": len(self.changes),
            "window_changes_matched": len(late),
            "tone_files": len(tones),
            "tone_bytes": tone_bytes,
            "ticks_missed_at_s": [round(m, 3) for m in missed][:50],
            "worst_status": sorted(((round(p[1] * 1000, 2), round(p[0] - origin, 2))
                                    for p in self.polls if p[1] is not None), reverse=True)[:10],
            "worst_ticks": sorted(((round(l, 1), round(b - origin, 2))
                                   for b, l, _ in lateness if l is not None), reverse=True)[:10],
            "failed_polls": [(round(p[0] - origin, 3), p[2]) for p in failures][:20],
            "failed_polls_after_close": len(late_failures),
            "notes": self.notes,
            "checks": [{"figure": c[0], "pass": bool(c[1]), "value": c[2]} for c in checks],
            "pass": all(c[1] for c in checks),
        }
        with open(os.path.join(out, "soak.json"), "w") as file:
            json.dump({"summary": summary, "minutes": minutes,
                       "folds": [{k: (round(v - origin, 3) if k in ("restart", "confirmed",
                                  "stop", "stopped") and v is not None else v)
                                  for k, v in s.items()} for s in self.stretches]},
                      file, indent=1)
        # Every measurement, in seconds since the first stop, for a later look.
        with gzip.open(os.path.join(out, "raw.json.gz"), "wt") as file:
            json.dump({
                "polls": [[round(p[0] - origin, 4)] + [round(p[1] * 1000, 3)] + list(p[2:])
                          if p[1] is not None else [round(p[0] - origin, 4), None, p[2]]
                          for p in self.polls],
                "window_changes": [round(c - origin, 4) for c in self.changes],
                "seconds": [[round(b - origin, 4), None if l is None else round(l, 1), k]
                            for b, l, k in lateness],
                "second_starts": [[round(e[0] - origin, 4), e[1], round(e[2] * 1000, 2), e[3]]
                                  for e in self.second_starts],
                "launcher_status": [[round(e[0] - origin, 4), round(e[1] * 1000, 2), e[2], e[3]]
                                    for e in self.launcher_polls],
                "stalls": [[round(d[0], 4), d[1], d[2], d[3]] for d in self.stall_drops],
                "garbage": [dict(g, time=round(g["time"] - origin, 4)) for g in self.garbage],
            }, file)
        with open(os.path.join(out, "minutes.csv"), "w", newline="") as file:
            writer = csv.DictWriter(file, fieldnames=list(minutes[0].keys()))
            writer.writeheader()
            writer.writerows(minutes)
        self.plot(minutes, os.path.join(out, "memory.png"))
        self.write_markdown(summary, minutes, checks, os.path.join(out, "RESULTS.md"))
        log("PASS" if summary["pass"] else "FAIL")
        for check in checks:
            log(f"{'pass' if check[1] else 'FAIL'}: {check[0]}: {check[2]}")
        return summary["pass"]

    def plot(self, minutes, path):
        try:
            import matplotlib
            matplotlib.use("Agg")
            import matplotlib.pyplot as plt
        except ImportError:
            log("matplotlib is missing: no plot (scripts/install-deps.sh python3-matplotlib)")
            return
        figure, (memory, other) = plt.subplots(2, 1, figsize=(9, 6.5), sharex=True)
        x = [m["t"] / 60 for m in minutes]
        memory.plot(x, [m["rss_kib"] / 1024 for m in minutes], marker="o", markersize=3,
                    label="resident memory (VmRSS)")
        base = next((m for m in minutes if m["minute"] == 1), minutes[0])
        memory.axhline((base["rss_kib"] + 1024) / 1024, color="red", linestyle="--",
                       linewidth=1, label="minute 1 + 1 MiB")
        memory.set_ylabel("MiB")
        memory.legend(loc="lower right")
        memory.grid(alpha=0.3)
        memory.set_title(f"tindravel time={self.options.time} soak, {self.started_utc} UTC")
        other.plot(x, [m["status_max_ms"] or 0 for m in minutes], label="status max (ms)")
        other.plot(x, [max(0, m["tick_late_max_ms"] or 0) for m in minutes],
                   label="tick lateness max (ms)")
        other.set_ylabel("ms")
        load = other.twinx()
        load.plot(x, [m["load1"] for m in minutes], color="grey", linestyle=":",
                  label="load average (1 min)")
        load.set_ylabel("load")
        other.set_xlabel("minutes")
        other.legend(loc="upper left")
        load.legend(loc="upper right")
        other.grid(alpha=0.3)
        figure.tight_layout()
        figure.savefig(path, dpi=100)

    def write_markdown(self, summary, minutes, checks, path):
        lines = [f"# Soak results ({summary['started_utc']} UTC)", "",
                 "Written by `bench/soak.py`; the method is in `bench/SOAK.md`.", "",
                 f"Verdict: **{'PASS' if summary['pass'] else 'FAIL'}**", "",
                 "| figure | result | measured |", "|---|---|---|"]
        for figure, ok, value in checks:
            lines.append(f"| {figure} | {'pass' if ok else '**FAIL**'} | {value} |")
        s = summary
        lines += ["", "## The run", "",
                  f"- time={self.options.time}, {s['stretches']} running stretches of "
                  f"{self.options.run} s after the first stop, stops of {self.options.stopped} s "
                  f"({s['stopped_total_s']} s stopped in all); wall time from the first stop to "
                  f"the exit {s['wall_s']} s.",
                  f"- Close predicted at {s['expected_close_s']} s, window gone at "
                  f"{s['window_gone_s']} s, process ended at {s['exit_s']} s.",
                  f"- Folds (seconds a stop takes off) that the script's timestamps fix: "
                  f"{s['stretches'] - 1 - s['folds_straddling']}, of which disagreeing with the "
                  f"dialog: {s['folds_disagreeing']}; straddling a whole second (the dialog's "
                  f"value taken): {s['folds_straddling']}.",
                  f"- Second starts: {s['second_starts']} ({s['second_start_failures']} failed), "
                  f"ms p50/p99/max {fmt(s['second_start_ms'])}.",
                  f"- `tindravel timer=status` once a second: {s['launcher_status']} runs "
                  f"({s['launcher_status_bad']} bad), ms p50/p99/max "
                  f"{fmt(s['launcher_status_ms'])}.",
                  f"- Stalling peers: {s['stall_connections']} connections, dropped by the "
                  f"dialog after {fmt(s['stall_drop_s'])} s (min/max), never dropped: "
                  f"{s['stall_not_dropped']}.",
                  f"- Garbage peer: {s['garbage_connections']} connections, answered "
                  f"{s['garbage_answered']}, refused {s['garbage_errors']}, hung up on within "
                  f"{s['garbage_closed_after_s_max']} s at most.",
                  f"- Median time from a passing second to the window showing it, by the "
                  f"second of the stretch (ms): {s['display_lag_ms_by_second']}.",
                  f"- Window content changes seen: {s['window_changes']}, of which matched to a "
                  f"passing second: {s['window_changes_matched']}.",
                  f"- Tones captured: {s['tone_files']} device opens, {s['tone_bytes']} bytes.",
                  f"- Worst status answers (ms, at s): {s['worst_status'][:5]}",
                  f"- Worst ticks (ms late, at s): {s['worst_ticks'][:5]}"]
        if s["notes"]:
            lines += [f"- Notes: {'; '.join(s['notes'])}"]
        lines += ["", "## Every minute", "",
                  "| min | RSS KiB | fds | threads | CPU % | load 1/5 | polls | status p50/p99/max"
                  " ms | ticks | tick late max ms | missed |", "|" + "---|" * 11]
        for m in minutes:
            lines.append(
                f"| {m['minute']} | {m['rss_kib']} | {m['fds_min']} | {m['threads']} | "
                f"{m['cpu_percent']} | {m['load1']}/{m['load5']} | {m['polls']} | "
                f"{m['status_p50_ms']}/{m['status_p99_ms']}/{m['status_max_ms']} | "
                f"{m['ticks']} | {m['tick_late_max_ms']} | {m['ticks_missed']} |")
        with open(path, "w") as file:
            file.write("\n".join(lines) + "\n")


def fmt(values):
    return "/".join("-" if v is None else f"{v:.1f}" for v in values.values())


def replot(out):
    """Draws memory.png of a finished run from its soak.json (a run on a machine without
    matplotlib, plotted afterwards)."""
    with open(os.path.join(out, "soak.json"), encoding="utf-8") as file:
        recorded = json.load(file)
    summary = recorded["summary"]
    soak = Soak(argparse.Namespace(**summary["options"]))
    soak.started_utc = summary["started_utc"]
    soak.plot(recorded["minutes"], os.path.join(out, "memory.png"))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build", "test", "bin"),
                        help="build directory holding tindravel and its dialog module")
    parser.add_argument("--time", type=int, default=3600, help="the dialog's time= (s)")
    parser.add_argument("--run", type=float, default=5.15,
                        help="seconds each running stretch lasts before the next stop")
    parser.add_argument("--stopped", type=float, default=0.15,
                        help="seconds each stop lasts before the restart")
    parser.add_argument("--beep-interval", type=int, default=1000,
                        help="timer/beep_interval in setting.ini (ms)")
    parser.add_argument("--seed", type=int, default=22, help="seed of the garbage")
    parser.add_argument("--out", default=os.path.join(HERE, "soak"))
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    parser.add_argument("--plot-only", action="store_true",
                        help="run nothing: draw --out's memory.png again from its soak.json")
    options = parser.parse_args()
    if options.plot_only:
        return replot(options.out)
    soak = Soak(options)
    soak.started_utc = time.strftime("%Y-%m-%d %H:%M", time.gmtime())
    try:
        soak.prepare()
        soak.run()
        ok = soak.report()
    finally:
        if hasattr(soak, "dialog") and soak.dialog.poll() is None:
            soak.dialog.kill()
            soak.dialog.wait()
        soak.cleanup()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
