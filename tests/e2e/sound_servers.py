"""Sound servers of a test's own, as the tones meet them on a desktop: PulseAudio, and PipeWire
with WirePlumber, each started by the test in a private runtime folder with nothing but a null
sink `tones` (48 kHz mono) as its default output, whose monitor is recorded. The program reaches
each through ALSA's `default` device, set as the distribution sets it (PulseAudio's plugin only
while the server runs, read when ALSA reads its configuration; PipeWire's plugin always)."""

import array
import glob
import os
import shutil
import subprocess
import time

import harness

SAMPLE_RATE = 48000


def alsa_plugin_dir():
    """Where the distribution keeps ALSA's plugins (libasound_module_*.so)."""
    found = glob.glob("/usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so")
    if not found:
        raise RuntimeError("no ALSA pulse plugin: scripts/install-deps.sh installs it")
    return os.path.dirname(found[0])


def pipewire_alsa_plugin():
    """PipeWire's ALSA plugin, unpacked from its package beside PulseAudio (which that package
    conflicts with) by scripts/install-deps.sh."""
    path = os.environ.get("TINDRAVEL_PIPEWIRE_ALSA", "/opt/tindravel-tests/pipewire-alsa")
    found = glob.glob(os.path.join(path, "usr/lib/*/alsa-lib/libasound_module_pcm_pipewire.so"))
    if not found:
        raise RuntimeError(f"no PipeWire ALSA plugin under {path}: run scripts/install-deps.sh")
    return found[0]


class SoundServer:
    """One server in a folder of its own: `start`, `stop`, `record` its null sink's monitor,
    and the environment and ALSA configuration its clients need."""

    def __init__(self, root, name):
        self.dir = os.path.join(root, name)
        self.runtime_dir = os.path.join(self.dir, "run")
        self.home = os.path.join(self.dir, "home")
        for folder in (self.runtime_dir, self.home):
            os.makedirs(folder, mode=0o700)
        self.processes = []

    def server_env(self):
        env = dict(os.environ)
        env.update({"XDG_RUNTIME_DIR": self.runtime_dir, "HOME": self.home,
                    "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    "DBUS_SESSION_BUS_ADDRESS": "disabled:", "LC_ALL": "C.UTF-8"})
        env.pop("DISPLAY", None)
        return env

    def spawn(self, command, log_name, stdout=None):
        log = open(os.path.join(self.dir, log_name), "wb")
        process = subprocess.Popen(command, env=self.server_env(), stdin=subprocess.DEVNULL,
                                   stdout=stdout or log, stderr=log,
                                   preexec_fn=harness.end_with_parent)
        log.close()
        self.processes.append(process)
        return process

    def stop(self):
        """Ends what this server started, last first; a stop during a tone is the point of some
        tests, so it is abrupt as a crash or a logout is."""
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
                process.wait(timeout=10)
        self.processes = []

    def stop_all(self):
        self.stop()

    def wait_ready(self, check, what, timeout=20):
        ready = harness.wait_until(
            lambda: subprocess.run(check, env=self.server_env(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   timeout=10).returncode == 0, timeout, interval=0.1)
        if not ready:
            logs = {name: open(os.path.join(self.dir, name), errors="replace").read()
                    for name in os.listdir(self.dir) if name.endswith(".log")}
            raise RuntimeError(f"{what} did not come up: {logs}")


class PulseAudioServer(SoundServer):
    def __init__(self, root):
        super().__init__(root, "pulse")
        self.socket = os.path.join(self.runtime_dir, "pulse", "native")
        self.script = os.path.join(self.dir, "default.pa")
        with open(self.script, "w", encoding="ascii") as file:
            file.write(f"load-module module-native-protocol-unix socket={self.socket} "
                       "auth-anonymous=1\n"
                       f"load-module module-null-sink sink_name=tones rate={SAMPLE_RATE} "
                       "channels=1\nset-default-sink tones\n")
        self.client_conf = os.path.join(self.dir, "client.conf")
        with open(self.client_conf, "w", encoding="ascii") as file:
            file.write("autospawn = no\n")  # a client never starts a server of its own

    def client_env(self):
        return {"PULSE_SERVER": f"unix:{self.socket}", "PULSE_CLIENTCONFIG": self.client_conf}

    def server_env(self):
        env = super().server_env()
        env.update(self.client_env())
        return env

    def start(self):
        self.spawn(["pulseaudio", "-n", "-F", self.script, "--daemonize=no",
                    "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr"],
                   "pulseaudio.log")
        self.wait_ready(["pactl", "info"], "PulseAudio")

    def record(self, path):
        """Records the null sink's monitor into path (raw S16_LE mono 48 kHz) until stop()."""
        with open(path, "wb") as out:
            recorder = self.spawn(["parec", "-d", "tones.monitor", "--format=s16le",
                                   f"--rate={SAMPLE_RATE}", "--channels=1",
                                   "--latency-msec=10"], "parec.log", stdout=out)
        return recorder

    def write_alsa_config(self, directory):
        """ALSA's configuration as the distribution sets it: the default device is PulseAudio's
        plugin only when the server runs as ALSA reads its configuration."""
        default = os.path.join(directory, "pulse-default.conf")
        with open(default, "w", encoding="ascii") as file:
            file.write("pcm.!default { type pulse }\n")
        path = os.path.join(directory, "asound.conf")
        plugins = alsa_plugin_dir()
        with open(path, "w", encoding="ascii") as file:
            file.write("hook_func.pulse_load_if_running {\n"
                       f'    lib "{plugins}/libasound_module_conf_pulse.so"\n'
                       '    func "conf_pulse_hook_load_if_running"\n}\n'
                       f'@hooks [ {{ func pulse_load_if_running files [ "{default}" ] '
                       "errors false } ]\n")
        return path


class PipeWireServer(SoundServer):
    def __init__(self, root):
        super().__init__(root, "pipewire")
        conf_dir = os.path.join(self.home, ".config", "pipewire", "pipewire.conf.d")
        os.makedirs(conf_dir)
        with open(os.path.join(conf_dir, "tones.conf"), "w", encoding="ascii") as file:
            file.write("context.objects = [\n"
                       "    { factory = adapter args = {\n"
                       "        factory.name = support.null-audio-sink node.name = tones\n"
                       "        media.class = Audio/Sink audio.position = [ MONO ]\n"
                       f"        audio.rate = {SAMPLE_RATE} object.linger = true }} }}\n]\n")
        self.bus_address = None

    def client_env(self):
        return {"PIPEWIRE_RUNTIME_DIR": self.runtime_dir}

    def server_env(self):
        env = super().server_env()
        # WirePlumber will not run without a session bus: the server gets one of its own.
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def start(self):
        if not self.bus_address:
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                   env=super().server_env(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   preexec_fn=harness.end_with_parent)
            self.bus = bus
            self.bus_address = harness.read_line(bus.stdout.fileno(), "dbus-daemon", 10).strip()
        self.spawn(["pipewire"], "pipewire.log")
        self.wait_ready(["pw-cli", "info", "0"], "PipeWire")
        self.spawn(["wireplumber"], "wireplumber.log")
        self.wait_ready(["sh", "-c", "wpctl status | grep -q '[*].*tones'"], "WirePlumber")

    def stop_all(self):
        self.stop()
        if self.bus_address:
            harness.stop_process(self.bus)
            self.bus.stdout.close()
            self.bus_address = None

    def record(self, path):
        """Records the null sink's monitor into path (a WAV file) until stop()."""
        return self.spawn(["pw-record", "--target", "tones", "-P", "{ stream.capture.sink=true }",
                           f"--rate={SAMPLE_RATE}", "--channels=1", "--format=s16", path],
                          "pw-record.log")

    def write_alsa_config(self, directory):
        """ALSA's configuration as pipewire-alsa sets it: PipeWire's plugin is the default."""
        path = os.path.join(directory, "asound.conf")
        with open(path, "w", encoding="ascii") as file:
            file.write(f'pcm_type.pipewire {{ lib "{pipewire_alsa_plugin()}" }}\n'
                       "pcm.!default { type pipewire }\n")
        return path


def read_samples(path):
    """The samples of a raw S16_LE recording, or of a WAV file's data."""
    samples = array.array("h")
    with open(path, "rb") as file:
        data = file.read()
    if data[:4] == b"RIFF":
        data = data[data.index(b"data") + 8:]
    samples.frombytes(data[:len(data) // 2 * 2])
    return samples


def sounding_stretches(samples, gap_ms=2, level=300):
    """(first, last) sample index of each stretch of sound, where a quiet of `gap_ms` or more
    (every sample under `level`) parts two stretches. Tones fade in and out over 5 ms, so the
    quiet at a junction of two tones is short: tones_of splits those by their fades."""
    gap = SAMPLE_RATE * gap_ms // 1000
    stretches, start, last_loud = [], None, None
    for index, sample in enumerate(samples):
        if abs(sample) < level:
            continue
        if start is None:
            start = index
        elif index - last_loud > gap:
            stretches.append((start, last_loud))
            start = index
        last_loud = index
    if start is not None:
        stretches.append((start, last_loud))
    return stretches
