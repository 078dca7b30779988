"""Measuring one program: a start under mapwatch in a run directory of its own, the time to its
window being mapped, its CPU time and context switches over a running countdown, its peak
memory, and the second start of Tindravel against a running dialog."""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(BENCH_DIR, os.pardir, "tests", "e2e"))
import harness  # noqa: E402  (the end-to-end tests' X server and environment)

MAP_TIMEOUT = 30
EXIT_TIMEOUT = 10


class Program:
    """One contender: how to lay out its run directory and its command line."""

    def __init__(self, key, title, argv, files=(), env=None):
        self.key = key
        self.title = title
        self.base_argv = argv
        self.files = files  # (source, name): copied into the run's program directory
        self.env = env or {}  # set on top of the runs' common environment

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


def run_env(display, runtime_dir):
    env = harness.program_env(display, runtime_dir, bus_address="disabled:")
    env.pop("GDK_BACKEND", None)  # yad and kteatime pick X11 on their own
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
        self.env = run_env(display, runtime_dir) | program.env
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


def cpu_window(pid, seconds):
    """CPU time, context switches and threads of a running process over `seconds`."""
    before_tasks, before_ticks = read_tasks(pid), read_cpu_ticks(pid)
    start = time.monotonic()
    time.sleep(seconds)
    after_tasks, after_ticks = read_tasks(pid), read_cpu_ticks(pid)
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
    return {
        "cpu_ms": cpu_ns / 1e6 * seconds / elapsed,
        "cpu_ticks_ms": (after_ticks - before_ticks) * 1000 / os.sysconf("SC_CLK_TCK"),
        "wakeups": (voluntary + forced) / elapsed,
        "voluntary": voluntary / elapsed,
        "threads": len(after_tasks),
        "per_thread": per_thread,
    }


def second_start(run):
    """Starts `tindravel timer=end` beside a running dialog; its own time and the time until
    the dialog has exited."""
    own_ms, end_ms, code = spawn_timed([run.argv[0], "timer=end"], run.env, run.pidfd)
    if code != 0 or own_ms is None or end_ms is None:
        raise RuntimeError(f"second start: exit code {code}, own {own_ms}, "
                           f"dialog exit {end_ms}")
    return {"second_ms": own_ms, "end_ms": end_ms}


def measure(program, mapwatch, display, settle=0.0, seconds=0.0, with_second_start=False):
    """One start: always the map time and peak memory; with seconds, the CPU window after
    settling; with with_second_start, a second start ends the dialog."""
    run = Run(program, mapwatch, display)
    try:
        result = {"mapped_ms": run.wait_mapped()}
        # CPU spent up to the map: less at the mercy of other processes than the wall time.
        result["startup_cpu_ms"] = sum(task[0] for task in read_tasks(run.pid).values()) / 1e6
        if seconds > 0:
            time.sleep(settle)
            result.update(cpu_window(run.pid, seconds))
        result["peak_kib"] = read_status_kib(run.pid, "VmHWM")
        if with_second_start:
            result.update(second_start(run))
        return result
    finally:
        run.finish()


def loaded_libraries(strace_lines):
    """The shared libraries a trace of openat calls shows opened successfully."""
    opened = []
    for line in strace_lines:
        match = re.search(r'openat\([^,]+, "([^"]+)".*\) = (\d+)', line)
        if match:
            opened.append(match.group(1))
    return opened


def trace_second_start(program, mapwatch, display, strace_log):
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
    opened = loaded_libraries(trace)
    libraries = sorted({os.path.basename(p) for p in opened if re.search(r"\.so(\.|$)", p)})
    return {
        "qt_libraries": [name for name in libraries if name.startswith("libQt")],
        "platform_plugins": [p for p in opened if "/plugins/" in p or "platforms" in p],
        "x_connections": [line for line in trace if "connect(" in line and "X11-unix" in line],
        "libraries": libraries,
    }


def needed_libraries(exe):
    output = subprocess.run(["readelf", "-d", exe], capture_output=True, text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", output)


class WindowManager:
    """openbox on the display, running once it has announced itself on the root window."""

    def __init__(self, display):
        env = dict(os.environ, DISPLAY=display)
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

        def announced():
            if self.process.poll() is not None:
                raise RuntimeError(f"openbox ended with {self.process.returncode}")
            root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                  capture_output=True, text=True).stdout
            return "window id" in root

        if not harness.wait_until(announced, 15):
            self.stop()
            raise RuntimeError("openbox did not take the display within 15 s")

    def stop(self):
        harness.stop_process(self.process)
