"""Shared pieces of the end-to-end tests: a private X server, a program directory per test,
and helpers that start Tindravel, find its windows and drive them like a user would.

Each test module starts one Xvfb (setUpModule/tearDownModule below); each test gets a fresh
copy of the program in a temporary directory, because the program keeps beep.txt and
setting.ini beside its own executable, and a fresh XDG_RUNTIME_DIR, which keeps the
single-instance lock and the control socket of one test away from the next.
Every wait is bounded, and only processes started here are ever stopped.

TINDRAVEL_WM picks the world a module runs in: "bare" (the default, no window manager),
"openbox", "xfwm4", "mutter" or "kwin" (kwin_x11); the window manager runs on the module's Xvfb with a home and
configuration of its own, so nothing of the user's desktop settings reaches the tests.

Each module also starts a session bus of its own with nothing to activate on it, and every
program started here is pointed at it: without one, the toolkit's accessibility bridge would
autolaunch a bus (where dbus-x11 is installed) that writes ~/.dbus and outlives the test.
"""

import contextlib
import json
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

SCREEN_WIDTH = 1024
SCREEN_HEIGHT = 768
POLL_SECONDS = 0.05
DEFAULT_BEEP_TEXT = b"440,150\r\n"
# The dialog module beside the executable, named by the build.
DIALOG_MODULE = os.environ.get("TINDRAVEL_DIALOG_MODULE", "")

# _MOTIF_WM_HINTS: flags, functions, decorations; these are the bits of the three fields.
MWM_HINTS_FUNCTIONS = 0x1
MWM_HINTS_DECORATIONS = 0x2
MWM_FUNC_ALL = 0x1
MWM_FUNC_RESIZE = 0x2
MWM_FUNC_MOVE = 0x4
MWM_FUNC_MINIMIZE = 0x8
MWM_FUNC_MAXIMIZE = 0x10
MWM_FUNC_CLOSE = 0x20
MWM_DECOR_ALL = 0x1
MWM_DECOR_BORDER = 0x2
MWM_DECOR_RESIZEH = 0x4
MWM_DECOR_TITLE = 0x8
MWM_DECOR_MENU = 0x10
MWM_DECOR_MINIMIZE = 0x20
MWM_DECOR_MAXIMIZE = 0x40

# Control records: message number and two parameters (1 and 1 in a request) as three
# little-endian 32-bit numbers.
END_MESSAGE = 2011
STOP_MESSAGE = 2012
RESTART_MESSAGE = 2013
STATUS_MESSAGE = 2014  # answered with one record of the same number

WINDOW_MANAGERS = ("bare", "openbox", "xfwm4", "mutter", "kwin")

_server = None
_window_manager = None
_session_bus = None


class XServer:
    """An Xvfb on a display number it picks itself, so parallel test modules never collide."""

    def __init__(self, width=SCREEN_WIDTH, height=SCREEN_HEIGHT):
        read_end, write_end = os.pipe()
        try:
            # -noreset: the server would otherwise reset each time the last client leaves,
            # which happens between most tests.
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.close(write_end)
        try:
            number = read_line(read_end, "Xvfb", timeout=15)
        except Exception:
            self.stop()
            raise
        finally:
            os.close(read_end)
        self.display = f":{number}"

    def stop(self):
        stop_process(self.process)


def read_line(fd, who, timeout):
    """The first line a starting server writes to fd (its display number, its address)."""
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0:
            raise RuntimeError(f"{who} did not report where it listens in time")
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        chunk = os.read(fd, 256)
        if not chunk:
            raise RuntimeError(f"{who} ended before reporting where it listens: {data!r}")
        data += chunk
    return data.decode().strip()


# A session bus that only passes messages between its clients: no service to activate, so
# nothing starts on it behind a test's back. Its socket lives in the bus's own folder.
SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class SessionBus:
    """A private dbus-daemon; .address is what DBUS_SESSION_BUS_ADDRESS names it by."""

    def __init__(self):
        if shutil.which("dbus-daemon") is None:
            raise RuntimeError("dbus-daemon is missing (scripts/install-deps.sh installs it)")
        self.folder = tempfile.mkdtemp(prefix="tindravel-bus-")
        config = os.path.join(self.folder, "session.conf")
        with open(config, "w", encoding="utf-8") as file:
            file.write(SESSION_BUS_CONFIG.format(folder=self.folder))
        read_end, write_end = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["dbus-daemon", f"--config-file={config}", "--nofork",
                 f"--print-address={write_end}"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.close(write_end)
        try:
            self.address = read_line(read_end, "dbus-daemon", timeout=10)
        except Exception:
            self.stop()
            raise
        finally:
            os.close(read_end)

    def stop(self):
        stop_process(self.process)
        shutil.rmtree(self.folder, ignore_errors=True)


def stop_process(process, timeout=5):
    """Ends a process this module started: SIGTERM, then SIGKILL after timeout seconds."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=timeout)


def stop_process_group(process, timeout=5):
    """Ends a process this module started in a session of its own, and all in its group:
    SIGTERM, then SIGKILL after timeout seconds."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            break
        try:
            process.wait(timeout=timeout)
            break
        except subprocess.TimeoutExpired:
            continue


def world():
    """The window manager this run asks for: one of WINDOW_MANAGERS."""
    name = os.environ.get("TINDRAVEL_WM") or "bare"
    if name not in WINDOW_MANAGERS:
        raise RuntimeError(f"TINDRAVEL_WM={name!r} is none of {WINDOW_MANAGERS}")
    return name


def root_property(name, display_name):
    return window_property("-root", name, display_name)


def window_property(window, name, display_name):
    """The raw xprop value of a property of a window ("-root" for the root window), None when
    it is not set."""
    where = ["-root"] if window == "-root" else ["-id", str(window)]
    result = subprocess.run(["xprop", *where, "-display", display_name, name],
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=10)
    value = parse_xprop(result.stdout).get(name)
    # An atom that no client ever interned is reported as text, not as "not found".
    return None if value is None or "no such atom" in value else value


# Focus goes to new windows, and no margins keep the work area the whole screen.
OPENBOX_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
</openbox_config>
"""


class WindowManager:
    """openbox, xfwm4, mutter or kwin_x11 on a display, with a home and configuration of its
    own."""

    def __init__(self, name, display_name):
        self.name = name
        self.home = tempfile.mkdtemp(prefix=f"tindravel-{name}-")
        env = dict(os.environ)
        for variable in ("DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "XDG_CONFIG_DIRS"):
            env.pop(variable, None)
        env.update({"DISPLAY": display_name, "HOME": self.home,
                    "XDG_CONFIG_HOME": os.path.join(self.home, "config")})
        if name == "openbox":
            config = os.path.join(self.home, "rc.xml")
            with open(config, "w", encoding="utf-8") as file:
                file.write(OPENBOX_CONFIG)
            command = ["openbox", "--config-file", config, "--sm-disable"]
        elif name == "xfwm4":
            # xfwm4 reads its settings through xfconf, which needs a session bus: a private one,
            # so the settings are xfconf's defaults in the fresh home.
            env["NO_AT_BRIDGE"] = "1"
            command = ["dbus-run-session", "--", "xfwm4", "--compositor=off",
                       "--sm-client-disable"]
        elif name == "kwin":
            # KDE's window manager on X11 with its default Breeze decoration, on a private bus
            # like xfwm4; compositing off, as Xvfb has no GPU. Its settings are the defaults of
            # the fresh home.
            runtime = os.path.join(self.home, "run")
            os.mkdir(runtime, 0o700)
            env.update({"NO_AT_BRIDGE": "1", "KWIN_COMPOSE": "N", "XDG_RUNTIME_DIR": runtime,
                        "QT_QPA_PLATFORM": "xcb"})
            command = ["dbus-run-session", "--", "kwin_x11", "--replace"]
        else:
            # GNOME's window manager on X11, on a private bus like xfwm4; its settings are
            # GSettings' defaults, held in memory.
            runtime = os.path.join(self.home, "run")
            os.mkdir(runtime, 0o700)
            env.update({"NO_AT_BRIDGE": "1", "GSETTINGS_BACKEND": "memory",
                        "XDG_RUNTIME_DIR": runtime})
            command = ["dbus-run-session", "--", "mutter", "--x11", "--replace", "--sm-disable"]
        for tool in (command[0], {"kwin": "kwin_x11"}.get(name, name)):
            if shutil.which(tool) is None:
                raise RuntimeError(f"{tool} is missing (scripts/install-deps.sh installs it)")
        # A session of its own: stopping it also stops what the private bus started.
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        up = wait_until(lambda: self.process.poll() is not None or
                        root_property("_NET_SUPPORTING_WM_CHECK", display_name), 15)
        if not up or self.process.poll() is not None:
            code = self.process.poll()
            self.stop()
            raise RuntimeError(f"{name} did not set _NET_SUPPORTING_WM_CHECK (exit code {code})")

    def wait_until_it_frames(self, display_name, timeout=60):
        """Starts the dialog once and waits until the window manager has answered its frame
        request and mapped it, then ends it. A window manager that has just started may take
        seconds over its first frame on a busy machine (its theme, its fonts): the first test
        would otherwise meet that one. The countdown outlives the wait."""
        folder = tempfile.mkdtemp(prefix="tindravel-warm-up-")
        try:
            exe = os.path.join(folder, "tindravel")
            shutil.copy2(os.environ["TINDRAVEL_EXE"], exe)
            shutil.copy2(os.path.join(os.path.dirname(os.environ["TINDRAVEL_EXE"]),
                                      DIALOG_MODULE), os.path.join(folder, DIALOG_MODULE))
            with open(os.path.join(folder, "beep.txt"), "wb") as file:
                file.write(DEFAULT_BEEP_TEXT)
            runtime = os.path.join(folder, "run")
            os.mkdir(runtime, 0o700)
            env = program_env(display_name, runtime)
            process = subprocess.Popen([exe, f"time={timeout + 60}"], env=env, cwd=folder,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            try:
                def framed():
                    if process.poll() is not None:
                        raise RuntimeError(f"the warm-up dialog ended with {process.returncode}")
                    found = subprocess.run(
                        ["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)],
                        env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
                    return any(window_property(window, "_NET_FRAME_EXTENTS", display_name)
                               for window in found.stdout.split())

                if not wait_until(framed, timeout):
                    raise RuntimeError(f"{self.name} framed no window within {timeout} s")
            finally:
                stop_process(process)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    @contextlib.contextmanager
    def paused(self):
        """Stops the window manager (its whole process group) for the time of the block: what
        it is asked meanwhile waits, as with a window manager too busy to answer."""
        os.killpg(self.process.pid, signal.SIGSTOP)
        try:
            yield
        finally:
            os.killpg(self.process.pid, signal.SIGCONT)

    def stop(self):
        stop_process_group(self.process)
        shutil.rmtree(self.home, ignore_errors=True)


def read_told_display(path, who, timeout):
    """The X display a compositor's XWayland opened, once a program the compositor started
    has written it to path."""
    if not wait_until(lambda: os.path.exists(path), timeout):
        raise RuntimeError(f"{who} told no XWayland display within {timeout} s")
    with open(path, encoding="ascii") as file:
        return file.read().strip()


def require_tools(tools):
    """Fails, naming the first, when a program the test needs is not installed."""
    for tool in tools:
        if shutil.which(tool) is None:
            raise RuntimeError(f"{tool} is missing (scripts/install-deps.sh installs it)")


def compositor_home(name, tools):
    """A home of its own for a compositor, and the runtime folder inside, once its tools are
    found."""
    require_tools(tools)
    home = tempfile.mkdtemp(prefix=f"tindravel-{name}-")
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    return home, runtime


class Sway:
    """sway headless (no screen, no input devices, software rendering) on a Wayland socket of
    its own, with XWayland started at the first X client; `config` is its configuration
    (window rules). .wayland_display and .x_display are what a client is pointed at."""

    def __init__(self, config=""):
        self.home, runtime = compositor_home("sway", ("sway", "swaymsg", "Xwayland"))
        config_path = os.path.join(self.home, "config")
        with open(config_path, "w", encoding="utf-8") as file:
            file.write("xwayland enable\n" + config)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "XDG_RUNTIME_DIR": runtime, "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman", "LC_ALL": "C.UTF-8"}
        command = ["sway", "-c", config_path]
        # sway refuses to run as root: as root it runs as an ordinary user of a user namespace.
        if os.geteuid() == 0:
            command = ["unshare", "--user", "--map-user=1000", "--map-group=1000", *command]
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)

        def sockets():
            if self.process.poll() is not None:
                raise RuntimeError(f"sway ended with {self.process.returncode}")
            names = os.listdir(runtime)
            wayland = [name for name in names if re.fullmatch(r"wayland-\d+", name)]
            ipc = [name for name in names if name.startswith("sway-ipc.")]
            return wayland and ipc and (os.path.join(runtime, wayland[0]),
                                        os.path.join(runtime, ipc[0]))

        try:
            found = wait_until(sockets, 15)
            if not found:
                raise RuntimeError("sway opened no Wayland and IPC socket within 15 s")
            self.wayland_display, self.ipc = found
            self.x_display = self.ask_display()
        except Exception:
            self.stop()
            raise

    def ask_display(self):
        """The X display of sway's XWayland, as sway tells the programs it starts."""
        path = os.path.join(self.home, "display")
        self.message("exec", f"echo $DISPLAY > {path}.part && mv {path}.part {path}")
        return read_told_display(path, "sway", 10)

    def message(self, *command, kind="command"):
        """What swaymsg prints for a command (or a query of `kind`), decoded from JSON."""
        result = subprocess.run(["swaymsg", "-s", self.ipc, "-r", "-t", kind, *command],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=10)
        if result.returncode != 0:
            raise RuntimeError(f"swaymsg {kind} {command} failed: {result.stderr.strip()}")
        return json.loads(result.stdout)

    def views(self):
        """Every window in sway's tree, tiled and floating."""
        found = []

        def walk(node):
            if node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.message(kind="get_tree"))
        return found

    def output(self):
        """x, y, width, height of the (one) headless output."""
        rect = self.message(kind="get_outputs")[0]["rect"]
        return rect["x"], rect["y"], rect["width"], rect["height"]

    def stop(self):
        stop_process_group(self.process)
        shutil.rmtree(self.home, ignore_errors=True)


class KWinWayland:
    """kwin_wayland on a virtual screen of its own (no GPU, no input devices) with a Wayland
    socket of its own, on the session bus at bus_address; `rules` is its kwinrulesrc. With
    `xwayland` it starts XWayland too, on the first free X display. .wayland_display (and
    .x_display) is what a client is pointed at; windows() asks KWin's scripting."""

    SCREEN = (1024, 768)

    def __init__(self, bus_address, rules="", xwayland=False):
        installed = shutil.which("kwin_wayland")
        if installed is None:
            raise RuntimeError("kwin_wayland is missing (scripts/install-deps.sh installs it)")
        self.home = tempfile.mkdtemp(prefix="tindravel-kwin-wayland-")
        self.bus_address = bus_address
        runtime = os.path.join(self.home, "run")
        os.mkdir(runtime, 0o700)
        config = os.path.join(self.home, "config")
        os.mkdir(config)
        with open(os.path.join(config, "kwinrulesrc"), "w", encoding="utf-8") as file:
            file.write(rules)
        # A copy without the file capability the package gives it: a sandbox that allows no
        # new privileges refuses to run the installed one.
        program = os.path.join(self.home, "kwin_wayland")
        shutil.copyfile(installed, program)
        os.chmod(program, 0o755)
        self.log = os.path.join(self.home, "kwin.log")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "XDG_CONFIG_HOME": config, "XDG_RUNTIME_DIR": runtime,
               "DBUS_SESSION_BUS_ADDRESS": bus_address, "LC_ALL": "C.UTF-8"}
        width, height = self.SCREEN
        command = [program, "--virtual", "--socket", "wayland-kwin", "--no-lockscreen",
                   "--no-global-shortcuts", "--width", str(width), "--height", str(height)]
        display_file = os.path.join(self.home, "display")
        if xwayland:
            # KWin picks the X display and tells it only to the programs it starts itself.
            teller = os.path.join(self.home, "tell-display")
            with open(teller, "w", encoding="ascii") as file:
                file.write(f'#!/bin/sh\necho "$DISPLAY" > {display_file}.part && '
                           f'mv {display_file}.part {display_file}\n')
            os.chmod(teller, 0o755)
            command += ["--xwayland", teller]
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=log, start_new_session=True)
        self.wayland_display = os.path.join(runtime, "wayland-kwin")
        self._scripts = 0
        up = wait_until(lambda: self.process.poll() is not None or self.scripting_ready(), 30)
        if not up or self.process.poll() is not None:
            code = self.process.poll()
            self.stop()
            raise RuntimeError(f"kwin_wayland offered no scripting within 30 s (exit {code})")
        if xwayland:
            try:
                self.x_display = read_told_display(display_file, "kwin_wayland", 30)
            except Exception:
                self.stop()
                raise

    def bus_call(self, path, method, *arguments):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", path, method,
             *arguments], env={"DBUS_SESSION_BUS_ADDRESS": self.bus_address,
                               "PATH": os.environ.get("PATH", "/usr/bin:/bin")},
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=10)
        return result.stdout if result.returncode == 0 else None

    def scripting_ready(self):
        return os.path.exists(self.wayland_display) and self.bus_call(
            "/Scripting", "org.freedesktop.DBus.Introspectable.Introspect")

    def windows(self):
        """Each window KWin manages: resourceClass, keepAbove, frame geometry, whether it is
        the active one and its place in the stacking order (bottom first), as KWin's scripting
        tells them (printed to KWin's log, marked with this call's number)."""
        self._scripts += 1
        mark = f"tindravel-windows-{self._scripts}"
        script = os.path.join(self.home, f"{mark}.js")
        with open(script, "w", encoding="utf-8") as file:
            file.write("const clients = workspace.clientList();\n"
                       "for (let i = 0; i < clients.length; ++i) {\n"
                       "    const c = clients[i];\n"
                       f"    print('{mark}', JSON.stringify({{resourceClass: c.resourceClass,\n"
                       "        keepAbove: c.keepAbove, frame: c.frameGeometry,\n"
                       "        active: c === workspace.activeClient,\n"
                       "        stackingOrder: c.stackingOrder}));\n"
                       "}\n"
                       f"print('{mark}', 'end');\n")
        reply = self.bus_call("/Scripting", "org.kde.kwin.Scripting.loadScript",
                              f"string:{script}", f"string:{mark}")
        number = re.search(r"int32 (\d+)", reply or "")
        if not number:
            raise RuntimeError(f"KWin did not load a script: {reply!r}")
        self.bus_call(f"/{number.group(1)}", "org.kde.kwin.Script.run")

        def printed():
            with open(self.log, encoding="utf-8", errors="replace") as file:
                lines = [line.split(mark, 1)[1].strip() for line in file if mark in line]
            return lines if "end" in lines else None

        lines = wait_until(printed, 10)
        if lines is None:
            raise RuntimeError("KWin's script printed nothing within 10 s")
        self.bus_call(f"/{number.group(1)}", "org.kde.kwin.Script.stop")
        return [json.loads(line) for line in lines if line != "end"]

    def stop(self):
        stop_process_group(self.process)
        shutil.rmtree(self.home, ignore_errors=True)


class Picture:
    """An image's pixels as (red, green, blue), read from an 8-bit RGB or RGBA PNG without
    interlacing (what weston-screenshooter writes)."""

    def __init__(self, width, height, rows):
        self.width, self.height, self._rows = width, height, rows

    @classmethod
    def from_png(cls, data):
        import zlib
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("not a PNG")
        position, compressed, header = 8, b"", None
        while position < len(data):
            length, kind = struct.unpack(">I4s", data[position:position + 8])
            body = data[position + 8:position + 8 + length]
            position += 12 + length
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                compressed += body
        width, height, depth, colour_type, _, _, interlace = header
        if depth != 8 or colour_type not in (2, 6) or interlace:
            raise ValueError(f"a PNG of depth {depth}, colour type {colour_type}")
        step = 3 if colour_type == 2 else 4
        raw = zlib.decompress(compressed)
        stride = width * step
        rows, previous = [], bytearray(stride)
        for y in range(height):
            start = y * (stride + 1)
            kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
            for i in range(stride) if kind else ():
                left = row[i - step] if i >= step else 0
                up = previous[i]
                if kind == 1:
                    row[i] = (row[i] + left) & 0xFF
                elif kind == 2:
                    row[i] = (row[i] + up) & 0xFF
                elif kind == 3:
                    row[i] = (row[i] + ((left + up) >> 1)) & 0xFF
                else:
                    corner = previous[i - step] if i >= step else 0
                    guess = left + up - corner
                    nearest = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                                  (abs(guess - corner), 2, corner))[2]
                    row[i] = (row[i] + nearest) & 0xFF
            rows.append(bytes(row[c] for c in range(stride) if c % step < 3))
            previous = row
        return cls(width, height, rows)

    def pixel(self, x, y):
        row = self._rows[y]
        return tuple(row[3 * x:3 * x + 3])

    def colours(self, left, top, right, bottom):
        """Every colour inside the box (right and bottom excluded)."""
        return {self.pixel(x, y) for y in range(top, bottom) for x in range(left, right)}

    def bounds_of_all_but(self, background):
        """The smallest box (left, top, width, height) holding every pixel not of the background
        colour, or None when there is none."""
        blank = bytes(background) * self.width
        rows = [y for y in range(self.height) if self._rows[y] != blank]
        if not rows:
            return None
        columns = [x for x in range(self.width)
                   if any(self.pixel(x, y) != background for y in rows)]
        return (columns[0], rows[0], columns[-1] + 1 - columns[0], rows[-1] + 1 - rows[0])


class Weston:
    """weston headless (software rendering, no input devices) on a Wayland socket of its own,
    with its debugging protocol on, through which views() reads where its windows are and
    screenshot() the screen's pixels. weston draws no title bars: it offers no xdg-decoration."""

    SCREEN = (800, 600)

    def __init__(self):
        self.home, runtime = compositor_home(
            "weston", ("weston", "weston-debug", "weston-screenshooter"))
        self.wayland_display = os.path.join(runtime, "wayland-weston")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
                    "XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": self.wayland_display,
                    "LC_ALL": "C.UTF-8"}
        width, height = self.SCREEN
        self.log = os.path.join(self.home, "weston.log")
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--debug", "--no-config",
             "--socket=wayland-weston", f"--width={width}", f"--height={height}",
             "--idle-time=0", f"--log={self.log}"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        # Up once its shell has put up the panel.
        up = wait_until(lambda: self.process.poll() is not None or (
            os.path.exists(self.wayland_display) and "panel for output" in self.scene_graph()),
            30, interval=0.2)
        if not up or self.process.poll() is not None:
            code = self.process.poll()
            self.stop()
            raise RuntimeError(f"weston showed no panel within 30 s (exit {code})")

    def scene_graph(self):
        """weston's description of its outputs, layers and views, as weston-debug prints it."""
        result = subprocess.run(["weston-debug", "scene-graph"], env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=10)
        return result.stdout

    def views(self):
        """Each top-level window: pid, title, app_id and the rectangle of its whole surface
        (x, y, width, height) on the screen."""
        pattern = re.compile(r"View \d+ \(role xdg_toplevel, PID (\d+), .*?top-level window "
                             r"'(.*)' of (\S*), 0x[0-9a-f]+\):\n\s*position: \((-?\d+), "
                             r"(-?\d+)\) -> \((-?\d+), (-?\d+)\)")
        found = []
        for match in pattern.finditer(self.scene_graph()):
            pid, title, app_id, left, top, right, bottom = match.groups()
            left, top, right, bottom = int(left), int(top), int(right), int(bottom)
            found.append({"pid": int(pid), "title": title, "app_id": app_id,
                          "rect": (left, top, right - left, bottom - top)})
        return found

    def screenshot(self):
        """The screen's pixels, as weston-screenshooter writes them."""
        folder = tempfile.mkdtemp(dir=self.home)
        try:
            subprocess.run(["weston-screenshooter"], env=self.env, cwd=folder,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=10, check=True)
            shots = os.listdir(folder)
            if len(shots) != 1:
                raise RuntimeError(f"weston-screenshooter wrote {shots}")
            with open(os.path.join(folder, shots[0]), "rb") as file:
                return Picture.from_png(file.read())
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def stop(self):
        stop_process_group(self.process)
        shutil.rmtree(self.home, ignore_errors=True)


class Cage:
    """cage, the kiosk compositor, headless (software rendering, no input devices), running one
    command as the given user, as it refuses to run as root; screenshot() reads the screen's
    pixels through grim. cage offers xdg-decoration but leaves the title bar to the window."""

    def __init__(self, command, env, user):
        require_tools(("cage", "grim", "setpriv"))
        self.user = user
        self.runtime = env["XDG_RUNTIME_DIR"]
        self.env = dict(env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1")
        self.process = subprocess.Popen(
            self.as_user("cage", "--", *command), env=self.env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

    def as_user(self, *command):
        return ["setpriv", f"--reuid={self.user}", f"--regid={self.user}", "--clear-groups",
                "--", *command]

    def wayland_display(self):
        sockets = [name for name in os.listdir(self.runtime)
                   if name.startswith("wayland-") and not name.endswith(".lock")]
        return sockets[0] if sockets else None

    def screenshot(self):
        """The screen's pixels, or None while cage has no socket yet."""
        socket_name = self.wayland_display()
        if socket_name is None:
            return None
        result = subprocess.run(self.as_user("grim", "-"),
                                env=dict(self.env, WAYLAND_DISPLAY=socket_name),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        return Picture.from_png(result.stdout) if result.returncode == 0 else None

    def stop(self):
        stop_process_group(self.process)


def setUpModule():
    """Starts the module's X server, session bus and the world's window manager; test modules
    import this name so unittest runs it."""
    global _server, _window_manager, _session_bus
    if not os.environ.get("TINDRAVEL_EXE"):
        raise RuntimeError("TINDRAVEL_EXE must name the built tindravel program")
    if not DIALOG_MODULE:
        raise RuntimeError("TINDRAVEL_DIALOG_MODULE must name the dialog module's file")
    if shutil.which("Xvfb") is None:
        raise RuntimeError("Xvfb is missing (scripts/install-deps.sh installs it)")
    _server = XServer()
    try:
        _session_bus = SessionBus()
        if world() != "bare":
            _window_manager = WindowManager(world(), _server.display)
            _window_manager.wait_until_it_frames(_server.display)
    except Exception:
        tearDownModule()
        raise


def tearDownModule():
    global _server, _window_manager, _session_bus
    if _window_manager is not None:
        _window_manager.stop()
        _window_manager = None
    if _session_bus is not None:
        _session_bus.stop()
        _session_bus = None
    if _server is not None:
        _server.stop()
        _server = None


def setUpBusOnlyModule():
    """Starts the module's session bus alone, for modules that start a compositor of their own
    in place of the X server; test modules import it as setUpModule."""
    global _session_bus
    _session_bus = SessionBus()


def tearDownBusOnlyModule():
    global _session_bus
    if _session_bus is not None:
        _session_bus.stop()
        _session_bus = None


def window_manager():
    """The module's window manager; None on a bare server."""
    return _window_manager


def display():
    if _server is None:
        raise RuntimeError("no X server: the test module must import setUpModule")
    return _server.display


def session_bus_address():
    if _session_bus is None:
        raise RuntimeError("no session bus: the test module must import setUpModule")
    return _session_bus.address


def program_env(display_name, runtime_dir, bus_address=None):
    """The environment a program under test gets: this X server, the module's session bus (or
    the bus_address given: the benchmarks, which start no bus, give "disabled:"), its
    own runtime directory with an empty home inside (so it goes with the test), no
    administrators' defaults, no sound device and a fixed locale, and none of the desktop's
    settings that would change it."""
    home = os.path.join(runtime_dir, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ)
    # The desktop's name picks Qt's platform theme, and with it an icon theme that
    # XDG_DATA_DIRS finds.
    for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "SESSION_MANAGER", "LANGUAGE",
                 "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                 "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                 "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "XDG_DATA_DIRS"):
        env.pop(name, None)
    env.update({
        "DISPLAY": display_name,
        "DBUS_SESSION_BUS_ADDRESS": bus_address or session_bus_address(),
        "XDG_RUNTIME_DIR": runtime_dir,
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CONFIG_DIRS": os.path.join(home, "no-administrators-defaults"),
        "ALSA_CONFIG_PATH": "/dev/null",  # no sound device: tones return at once
        "LC_ALL": "C.UTF-8",
    })
    return env


def native_wayland_env(runtime_dir, wayland_display=None):
    """program_env for a program natively under a Wayland compositor alone, with no X display
    beside it; the compositor's socket, unless the compositor names it to its child itself."""
    env = program_env("", runtime_dir)
    del env["DISPLAY"]
    env["QT_QPA_PLATFORM"] = "wayland"
    if wayland_display:
        env["WAYLAND_DISPLAY"] = wayland_display
    return env


def wait_until(predicate, timeout, interval=POLL_SECONDS):
    """Polls predicate until it returns something true; returns that, or None at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def end_with_parent():
    """For preexec_fn: the child is killed when the test that started it dies, however it dies."""
    import ctypes
    pr_set_pdeathsig = 1
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGKILL)


@contextlib.contextmanager
def cpu_hogs(count):
    """Keeps `count` processes spinning on the processors (`yes` into /dev/null) for the time of
    the block, as on a machine under load; they end with the block, or with the test."""
    hogs = []
    try:
        for _ in range(count):
            hogs.append(subprocess.Popen(["yes"], stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL,
                                         preexec_fn=end_with_parent))
        yield
    finally:
        for hog in hogs:
            hog.kill()
            hog.wait()


def report(text):
    """A measured figure, shown beside the test's name in the verbose output."""
    print(f"\n    {text}", file=sys.stderr, end=" ", flush=True)


def write_alsa_file_config(directory, output, truncate=True):
    """Writes a self-contained ALSA configuration whose default device writes raw S16_LE samples
    to output, and returns its path for ALSA_CONFIG_PATH. Including the system configuration
    would define its own default device after this one. With truncate False, each open of the
    device writes the next file of the series output, output.0001, ..."""
    path = os.path.join(directory, "asound.conf")
    lines = ["pcm.!default {", "    type file", "    slave.pcm { type null }",
             f'    file "{output}"', '    format "raw"']
    if not truncate:
        lines.append("    truncate false")
    with open(path, "w", encoding="ascii") as file:
        file.write("\n".join(lines + ["}", ""]))
    return path


class Stream:
    """One opening of the paced sound device, as its reader logged it: when the stream started
    and ended (time.monotonic() seconds; end None while it plays) and how many bytes it took."""

    def __init__(self, start):
        self.start = start
        self.end = None
        self.bytes = 0

    def __repr__(self):
        return f"Stream(start={self.start:.3f}, end={self.end}, bytes={self.bytes})"


def write_alsa_paced_config(directory, log):
    """Writes a self-contained ALSA configuration whose default device plays in real time, and
    returns its path for ALSA_CONFIG_PATH: the file plugin pipes each opening's samples into a
    reader of its own (paced_reader.py), which takes them at 96,000 bytes a second and logs each
    stream to log; the plugin waits for the reader when the device closes, so a close returns
    once the sound has been heard, as a real card's drain does. read_streams(log) reads the log."""
    reader = os.path.join(os.path.dirname(os.path.abspath(__file__)), "paced_reader.py")
    words = (sys.executable, reader, log)
    # Quoted for the shell inside an ALSA string, where the plugin also expands "%".
    if any(character in word for word in words for character in "'\"%\\"):
        raise ValueError(f"cannot quote for the paced device: {words}")
    # -I -S: a quick start, untouched by the user's site packages and PYTHON* variables.
    command = "|exec " + " ".join(f"'{word}'" for word in (words[0], "-I", "-S", *words[1:]))
    path = os.path.join(directory, "asound.conf")
    lines = ["pcm.!default {", "    type file", "    slave.pcm { type null }",
             f'    file "{command}"', '    format "raw"', "}", ""]
    with open(path, "w", encoding="utf-8") as file:
        file.write("\n".join(lines))
    return path


def read_streams(log):
    """The streams logged by the paced device's readers, in the order they started."""
    streams = {}
    try:
        with open(log, encoding="ascii") as file:
            lines = file.read().splitlines()
    except FileNotFoundError:
        return []
    for line in lines:
        pid, word, seconds, *rest = line.split()
        if word == "start":
            streams[pid] = Stream(float(seconds))
        elif word == "end" and pid in streams:
            streams[pid].end = float(seconds)
            streams[pid].bytes = int(rest[0])
    return sorted(streams.values(), key=lambda stream: stream.start)


def control_record(message, flag=1, number=1):
    """One record of the control channel, as a second start writes it."""
    return struct.pack("<3I", message, flag, number)


def suspend(process):
    """Stops the process as a debugger or Ctrl-Z would (SIGSTOP), and waits until each of its
    threads has stopped: a thread still under way could take what arrives meanwhile."""
    os.kill(process.pid, signal.SIGSTOP)

    def stopped():
        states = []
        for task in os.listdir(f"/proc/{process.pid}/task"):
            with open(f"/proc/{process.pid}/task/{task}/stat", encoding="ascii") as stat:
                states.append(stat.read().rpartition(")")[2].split()[0])
        return all(state in "tT" for state in states)

    if not wait_until(stopped, 5, interval=0.005):
        raise RuntimeError(f"process {process.pid} did not stop within 5 s")


def resume(process):
    os.kill(process.pid, signal.SIGCONT)


def parse_xprop(text):
    """Maps each property name in xprop output to its raw value, None where it is absent."""
    values = {}
    for line in text.splitlines():
        match = re.match(r"^(\w+)(\([^)]*\))?(:\s+not found\.| = (.*)|:\s*(.*))$", line)
        if not match:
            continue
        name = match.group(1)
        if match.group(3).endswith("not found."):
            values[name] = None
        else:
            values[name] = match.group(4) if match.group(4) is not None else match.group(5)
    return values


def xprop_string(raw):
    """The text of a quoted xprop string value ("..." with backslash escapes)."""
    if raw is None:
        return None
    match = re.fullmatch(r'"((?:[^"\\]|\\.)*)"', raw.strip())
    if not match:
        raise ValueError(f"not a quoted string: {raw!r}")
    return re.sub(r"\\(.)", r"\1", match.group(1))


def decode_motif_hints(raw):
    """_MOTIF_WM_HINTS as a dict of its five 32-bit fields."""
    fields = [int(part.strip(), 0) for part in raw.split(",")]
    if len(fields) != 5:
        raise ValueError(f"_MOTIF_WM_HINTS should have 5 fields: {raw!r}")
    names = ("flags", "functions", "decorations", "input_mode", "status")
    return dict(zip(names, fields))


class ProgramTestCase(unittest.TestCase):
    """A program directory with the copied executable, its own runtime directory and helpers.

    Subclasses may set BEEP_TEXT (bytes, or None for no beep.txt) before setUp runs.
    """

    BEEP_TEXT = DEFAULT_BEEP_TEXT

    def setUp(self):
        source = os.environ.get("TINDRAVEL_EXE")
        if not source:
            self.fail("TINDRAVEL_EXE is not set")
        self.root = tempfile.mkdtemp(prefix="tindravel-e2e-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.program_dir = os.path.join(self.root, "program")
        os.mkdir(self.program_dir)
        # A copy, not a symlink: the program resolves its directory from /proc/self/exe.
        self.exe = os.path.join(self.program_dir, "tindravel")
        shutil.copy2(source, self.exe)
        # A first start loads the dialog from this module beside the executable.
        shutil.copy2(os.path.join(os.path.dirname(source), DIALOG_MODULE),
                     os.path.join(self.program_dir, DIALOG_MODULE))
        if self.BEEP_TEXT is not None:
            self.write_program_file("beep.txt", self.BEEP_TEXT)
        self.runtime_dir = tempfile.mkdtemp(prefix="tindravel-run-")
        self.addCleanup(shutil.rmtree, self.runtime_dir, ignore_errors=True)
        self.env = self.make_env()
        self.processes = []
        self.addCleanup(self.stop_processes)
        self._log_count = 0

    def make_env(self):
        return program_env(display(), self.runtime_dir)

    # Files of the program directory.

    def program_path(self, name):
        return os.path.join(self.program_dir, name)

    def write_program_file(self, name, data):
        with open(self.program_path(name), "wb") as file:
            file.write(data)

    def write_settings(self, text):
        """Writes setting.ini from text with LF line ends, stored as CR LF in ASCII."""
        self.write_program_file("setting.ini", text.replace("\n", "\r\n").encode("ascii"))

    def read_settings(self):
        """The bytes of setting.ini, or None when it does not exist."""
        try:
            with open(self.program_path("setting.ini"), "rb") as file:
                return file.read()
        except FileNotFoundError:
            return None

    # The control channel, spoken to directly.

    def control_path(self):
        """The running dialog's control socket in this test's runtime directory."""
        return os.path.join(self.runtime_dir, "tindravel", "control")

    def connect_control(self, timeout=2.0):
        """A new connection to the control socket; the caller closes it."""
        peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            # Blocking, so that a full listen backlog is waited out instead of failing with
            # EAGAIN; the send timeout bounds that wait.
            seconds = int(timeout)
            peer.setsockopt(socket.SOL_SOCKET, socket.SO_SNDTIMEO,
                            struct.pack("ll", seconds, int((timeout - seconds) * 1e6)))
            peer.connect(self.control_path())
            peer.settimeout(timeout)
        except BaseException:
            peer.close()
            raise
        return peer

    # Processes.

    def start(self, *args, env=None, preexec_fn=None):
        """Starts the program; the returned Popen carries its start time as .started.
        preexec_fn runs in the child before the program, as in subprocess."""
        self._log_count += 1
        log_path = os.path.join(self.root, f"run{self._log_count}.log")
        with open(log_path, "wb") as log:
            process = subprocess.Popen([self.exe, *args], env=env or self.env,
                                       cwd=self.root, stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=log, preexec_fn=preexec_fn)
        process.started = time.monotonic()
        process.log_path = log_path
        self.processes.append(process)
        return process

    def output_of(self, process):
        with open(process.log_path, "rb") as file:
            return file.read().decode("utf-8", "replace")

    def wait_exit(self, process, timeout):
        """Waits for the process to end; returns (exit code, seconds since it started)."""
        try:
            code = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.fail(f"tindravel {process.args[1:]} still running after {timeout} s")
        return code, time.monotonic() - process.started

    def run_second(self, *args, timeout=5):
        """Runs a start that should only forward; returns (exit code, duration in seconds)."""
        process = self.start(*args)
        return self.wait_exit(process, timeout)

    def start_dialog(self, *args):
        """A first start whose window has appeared; returns (process, window)."""
        dialog = self.start(*args)
        return dialog, self.wait_window(dialog)

    def assert_running(self, process, what=""):
        self.assertIsNone(process.poll(),
                          f"tindravel ended with {process.returncode} {what}".strip())

    def assert_running_for(self, process, seconds, what=""):
        """Fails as soon as the process ends within the next `seconds`."""
        try:
            code = process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return
        self.fail(f"tindravel ended with {code} {what}".strip())

    def stop_processes(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    pass

    # X11 queries.

    def x_tool(self, *command, check=True):
        result = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=10)
        if check and result.returncode != 0:
            self.fail(f"{' '.join(command)} failed: {result.stderr.strip()}")
        return result

    def search(self, *criteria):
        """Window ids that `xdotool search` finds (none is not an error)."""
        result = self.x_tool("xdotool", "search", *criteria, check=False)
        return [int(line) for line in result.stdout.split()]

    def visible_windows(self, process):
        return self.search("--onlyvisible", "--pid", str(process.pid))

    def visible_dialogs(self):
        """Every viewable window of the program's class on the display, whoever started it."""
        return self.search("--onlyvisible", "--class", "^tindravel$")

    def wait_window(self, process, timeout=10, visible=True):
        """The single window of the process, once it exists (and, by default, is mapped)."""
        criteria = ["--pid", str(process.pid)]
        if visible:
            criteria.insert(0, "--onlyvisible")

        def found():
            if process.poll() is not None:
                self.fail(f"tindravel ended with {process.returncode} before showing a "
                          f"window:\n{self.output_of(process)}")
            return self.search(*criteria)

        windows = wait_until(found, timeout)
        if not windows:
            self.fail(f"no window of tindravel within {timeout} s")
        self.assertEqual(len(windows), 1, f"expected one window, found {windows}")
        # Mapped is not yet painted and ready for input; a short grace keeps clicks reliable.
        time.sleep(0.1)
        return windows[0]

    def properties(self, window, *names):
        result = self.x_tool("xprop", "-id", str(window), *names)
        return parse_xprop(result.stdout)

    def allowed_actions(self, window):
        """What the window manager offers for the window: _NET_WM_ALLOWED_ACTIONS without the
        prefix, and the raw value for messages."""
        name = "_NET_WM_ALLOWED_ACTIONS"
        raw = self.properties(window, name).get(name, "")
        return {action.strip().removeprefix("_NET_WM_ACTION_") for action in raw.split(",")}, raw

    def title(self, window):
        values = self.properties(window, "_NET_WM_NAME", "WM_NAME")
        return xprop_string(values.get("_NET_WM_NAME") or values.get("WM_NAME"))

    def geometry(self, window):
        """x, y (absolute), width, height of the client area and whether it is viewable."""
        text = self.x_tool("xwininfo", "-id", str(window)).stdout

        def field(label):
            match = re.search(rf"^\s*{re.escape(label)}:\s*(\S+)", text, re.MULTILINE)
            if not match:
                self.fail(f"xwininfo printed no {label!r}:\n{text}")
            return match.group(1)

        return {
            "x": int(field("Absolute upper-left X")),
            "y": int(field("Absolute upper-left Y")),
            "width": int(field("Width")),
            "height": int(field("Height")),
            "viewable": field("Map State") == "IsViewable",
        }

    def frame_extents(self, window, timeout=5):
        """left, right, top, bottom of the frame around the window: zeros without a window
        manager, else _NET_FRAME_EXTENTS once the window manager has set it."""
        if world() == "bare":
            return (0, 0, 0, 0)

        def read():
            raw = self.properties(window, "_NET_FRAME_EXTENTS").get("_NET_FRAME_EXTENTS")
            return tuple(int(part) for part in raw.split(",")) if raw else None

        extents = wait_until(read, timeout)
        if extents is None:
            self.fail(f"the window manager set no _NET_FRAME_EXTENTS within {timeout} s")
        return extents

    def work_area(self):
        """x, y, width, height of the desktop's work area: the whole screen without a window
        manager."""
        raw = root_property("_NET_WORKAREA", self.env["DISPLAY"])
        if not raw:
            return (0, 0, *self.screen_size())
        return tuple(int(part) for part in raw.split(",")[:4])

    def screen_size(self):
        """width, height of the X screen the program runs on."""
        text = self.x_tool("xwininfo", "-root").stdout
        sizes = [int(re.search(rf"^\s*{label}:\s*(\d+)", text, re.MULTILINE).group(1))
                 for label in ("Width", "Height")]
        return tuple(sizes)

    def outer_geometry(self, window):
        """x, y, width, height of the window with its frame, as the user sees it."""
        client = self.geometry(window)
        left, right, top, bottom = self.frame_extents(window)
        return (client["x"] - left, client["y"] - top, client["width"] + left + right,
                client["height"] + top + bottom)

    def assert_centred(self, window, monitor=None, timeout=5):
        """Checks that the outer window, frame included, sits centred in the monitor's share of
        the work area (the whole screen by default), counted from the monitor's own corner as
        the dialog places it: the gaps on either side equal, an odd pixel left after the
        window. A window centred without its frame is centred again once the frame is known:
        that may take until the timeout. Returns the outer geometry."""
        screen_x, screen_y, screen_width, screen_height = monitor or (0, 0, *self.screen_size())
        work_x, work_y, work_width, work_height = self.work_area()
        work_width = min(work_x + work_width, screen_x + screen_width) - max(work_x, screen_x)
        work_height = min(work_y + work_height, screen_y + screen_height) - max(work_y, screen_y)

        def gaps():
            x, y, width, height = self.outer_geometry(window)
            horizontal = (x - screen_x) - (screen_x + work_width - (x + width))
            vertical = (y - screen_y) - (screen_y + work_height - (y + height))
            return (x, y, width, height), horizontal, vertical

        def centred():
            _, horizontal, vertical = gaps()
            return horizontal in (0, -1) and vertical in (0, -1)

        wait_until(centred, timeout)
        (x, y, width, height), horizontal, vertical = gaps()
        placed = (f"outer window at {x},{y} {width}x{height}, work area {work_width}x"
                  f"{work_height} from {screen_x},{screen_y}")
        self.assertIn(horizontal, (0, -1), placed)
        self.assertIn(vertical, (0, -1), placed)
        return x, y, width, height

    def wait_settled(self, window, timeout=3, quiet=0.3):
        """Waits until the window's client geometry stays the same for `quiet` seconds: a
        window manager frames and places a new window after it is mapped."""
        last = None
        since = time.monotonic()
        deadline = since + timeout
        while time.monotonic() < deadline:
            now = self.geometry(window)
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                break
            time.sleep(POLL_SECONDS)
        return last

    # Input.

    def answer_box(self, process, box):
        """Presses OK on an error box, again if a key sent while it settled went unseen."""
        def gone():
            return process.poll() is not None or box not in self.visible_windows(process)

        for _ in range(3):
            # Focus to the box, then the key as the keyboard types it: a window manager may
            # not have given it the focus yet, and the box reads only keys of its focus.
            if not gone():
                self.x_tool("xdotool", "windowfocus", "--sync", str(box), check=False)
                self.x_tool("xdotool", "key", "Return", check=False)
            if wait_until(gone, 2):
                return
        self.fail("the error box stayed after OK")

    def double_click(self, window, x, y, button=1):
        self.x_tool("xdotool", "mousemove", "--window", str(window), str(x), str(y),
                    "click", "--repeat", "2", "--delay", "50", str(button))

    def top_level(self, window):
        """The root's child that holds the window: its frame under a window manager."""
        while True:
            tree = self.x_tool("xwininfo", "-tree", "-id", str(window)).stdout
            root = int(re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1), 16)
            parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1), 16)
            if parent == root:
                return window
            window = parent

    def stacking(self, window):
        """The place of the window (its frame under a window manager) among the root's
        children, bottom first."""
        tree = self.x_tool("xwininfo", "-root", "-children").stdout
        ids = [int(match, 16) for match in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.MULTILINE)]
        # The stacking list is top first in xwininfo's output.
        return len(ids) - ids.index(self.top_level(window))

    def show_other_window(self):
        """Opens an xmessage window at the top left and returns its id once it shows."""
        other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "in front"], env=self.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.processes.append(other)
        # xmessage sets no _NET_WM_PID; its class finds it.
        front = wait_until(lambda: self.search("--onlyvisible", "--classname", "^xmessage$"), 10)
        self.assertTrue(front, "xmessage showed no window")
        return front[0]

    def window_exists(self, window):
        return self.x_tool("xwininfo", "-id", str(window), check=False).returncode == 0

    def press_key(self, window, key):
        result = self.x_tool("xdotool", "key", "--window", str(window), key, check=False)
        # A key that closes the window leaves its key release nowhere to go; that is success.
        if result.returncode != 0 and self.window_exists(window):
            self.fail(f"xdotool key {key} failed: {result.stderr.strip()}")


class PacedToneTestCase(ProgramTestCase):
    """A program whose sound device plays in real time and whose close waits for the sound
    still to be heard (write_alsa_paced_config), with a tone list of three 400 ms tones: what
    was played, and when, comes from the device's own log of its streams."""

    TONES = [(440, 400), (550, 400), (660, 400)]
    BEEP_TEXT = b"".join(b"%d,%d\r\n" % tone for tone in TONES)
    PASS_SECONDS = sum(ms for _, ms in TONES) / 1000
    # 16-bit mono at the device's 48 kHz.
    PASS_BYTES = 2 * 48000 * sum(ms for _, ms in TONES) // 1000

    def setUp(self):
        super().setUp()
        self.streams_log = os.path.join(self.root, "streams.log")
        self.env["ALSA_CONFIG_PATH"] = write_alsa_paced_config(self.root, self.streams_log)

    def streams(self):
        return read_streams(self.streams_log)

    def assert_no_pass_after(self, requested, what):
        """The request (`what`, at the monotonic moment `requested`) came during the first
        pass, no pass started after it, and the last pass played whole. Returns the streams."""
        streams = self.streams()
        self.assertLess(requested, streams[0].end, f"{what} came after the first pass")
        late = [stream for stream in streams if stream.start > requested]
        self.assertEqual(late, [], f"a pass started after {what} at {requested:.3f}: {streams}")
        self.assertEqual(streams[-1].bytes, self.PASS_BYTES, "the pass under way was cut short")
        return streams
