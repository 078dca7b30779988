"""The tones through a real sound server, as on a desktop: PulseAudio, and PipeWire with
WirePlumber, each started by the test (sound_servers.py) on a null sink whose monitor is
recorded. What the recording holds is what a user hears: every tone its whole length from its
first millisecond, fade included; and the dialog neither hangs nor prints anything when the
server stops in the middle of a tone or starts only after the dialog."""

import os
import time
import unittest

import harness
import sound_servers
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)
from sound_servers import SAMPLE_RATE


def rss_bytes(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


class SoundServerTests:
    """The cases, for a subclass that names its server (SERVER) and its recording's suffix."""

    def setUp(self):
        super().setUp()
        self.server = self.SERVER(self.root)
        self.addCleanup(self.server.stop_all)
        self.env.update(self.server.client_env())
        self.env["ALSA_CONFIG_PATH"] = self.server.write_alsa_config(self.root)
        self.recording = os.path.join(self.root, "monitor" + self.SUFFIX)

    def record(self):
        recorder = self.server.record(self.recording)
        time.sleep(0.5)  # the recorder's stream is linked before any tone
        return recorder

    def recorded(self, recorder):
        recorder.terminate()
        recorder.wait(timeout=10)
        samples = sound_servers.read_samples(self.recording)
        return samples, sound_servers.sounding_stretches(samples)

    def assert_quiet_exit(self, dialog, seconds, pass_seconds):
        code, lasted = self.wait_exit(dialog, timeout=seconds + pass_seconds + 15)
        self.assertEqual(code, 0)
        self.assertLess(lasted, seconds + pass_seconds + 1 + 3, "the close waited on the server")
        self.assertEqual(self.output_of(dialog), "")

    def test_tones_sound_whole(self):
        tones = [(1000, 20), (880, 150), (1000, 20), (1760, 250)]
        self.write_program_file("beep.txt", b"".join(b"%d,%d\r\n" % tone for tone in tones))
        self.server.start()
        recorder = self.record()
        self.write_settings("[timer]\ntime=2\nbeep_start=100\nbeep_interval=1000\n")
        dialog = self.start()
        self.assert_quiet_exit(dialog, 2, 0.5)
        samples, stretches = self.recorded(recorder)
        self.assertEqual(len(stretches), len(tones), f"one pass of four tones: {stretches}")
        for (frequency, duration), (first, last) in zip(tones, stretches):
            with self.subTest(tone=f"{frequency},{duration}"):
                tone = samples[first:last + 1]
                # The first and last samples that pass the level lie a few samples into the
                # fades, so a whole tone measures a quarter of a millisecond short.
                self.assertAlmostEqual(len(tone) * 1000 / SAMPLE_RATE, duration, delta=2)
                rising = sum(1 for a, b in zip(tone, tone[1:]) if a < 0 <= b)
                self.assertAlmostEqual(rising * SAMPLE_RATE / len(tone), frequency,
                                       delta=frequency * 0.1)
                # The fade in: the first millisecond stays far below the tone's level, and the
                # next ones rise; a cut start would begin at full level, with a click.
                peak = max(map(abs, tone))
                millisecond = SAMPLE_RATE // 1000
                first_ms = max(map(abs, tone[:millisecond]))
                fourth_ms = max(map(abs, tone[3 * millisecond:4 * millisecond]))
                self.assertLess(first_ms, 0.35 * peak)
                self.assertGreater(fourth_ms, 0.5 * peak)
        # The pass takes its tones' time, give or take the server's start of each tone.
        span = (stretches[-1][1] - stretches[0][0]) / SAMPLE_RATE
        self.assertLess(span, sum(duration for _, duration in tones) / 1000 + 0.6)

    def test_server_stopped_during_a_long_tone(self):
        self.write_program_file("beep.txt", b"880,150\r\n700,3000\r\n1760,250\r\n")
        self.server.start()
        self.write_settings("[timer]\ntime=6\nbeep_start=100\nbeep_interval=1000\n")
        dialog = self.start()
        # The first pass starts at about 1.3 s; its 3 s tone plays from about 1.45 s.
        time.sleep(max(0.0, dialog.started + 2.5 - time.monotonic()))
        before = rss_bytes(dialog.pid)
        self.server.stop()
        grown = 0
        while dialog.poll() is None and time.monotonic() < dialog.started + 5.5:
            grown = max(grown, rss_bytes(dialog.pid) - before)
            time.sleep(0.1)
        self.assertLess(grown, 30 * 1024 * 1024, "the dialog's memory grew")
        self.assert_quiet_exit(dialog, 6, 3.4)
        self.assertIsNotNone(self.read_settings(), "the settings were not saved")

    def test_server_started_after_the_dialog(self):
        self.write_program_file("beep.txt", b"880,100\r\n")
        self.write_settings("[timer]\ntime=7\nbeep_start=100\nbeep_interval=1000\n")
        dialog = self.start()
        # Passes without a server from about 1.3 s; the server comes at 3 s.
        time.sleep(max(0.0, dialog.started + 3 - time.monotonic()))
        self.server.start()
        recorder = self.record()
        self.assert_quiet_exit(dialog, 7, 0.1)
        _, stretches = self.recorded(recorder)
        # A pass a second from the next one on, until the close: at least two of them.
        self.assertGreaterEqual(len(stretches), 2, "the passes after the server's start were silent")


class PulseAudioTest(SoundServerTests, harness.ProgramTestCase):
    SERVER = sound_servers.PulseAudioServer
    SUFFIX = ".raw"


class PipeWireTest(SoundServerTests, harness.ProgramTestCase):
    SERVER = sound_servers.PipeWireServer
    SUFFIX = ".wav"


if __name__ == "__main__":
    unittest.main()
