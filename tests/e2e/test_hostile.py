"""Hostile peers on the control channel: bursts of connections, oversized, truncated and silent
peers, floods of records and peers of another user. Whatever they do, the dialog keeps counting,
keeps its memory and descriptors, and still obeys the next real second start at once."""

import errno
import os
import pwd
import random
import select
import socket
import struct
import subprocess
import time
import unittest

import harness
from harness import END_MESSAGE, RESTART_MESSAGE, STATUS_MESSAGE, control_record
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

END = control_record(END_MESSAGE)
RESTART = control_record(RESTART_MESSAGE)  # changes nothing while the countdown runs
STATUS = control_record(STATUS_MESSAGE)
UNKNOWN = control_record(0x7FFF)

BURST = 1000
# From a valid end record being written to the dialog's process being gone; the dialog itself
# takes a few tens of ms, the rest is headroom for a loaded 2-core machine.
QUICK_END = 0.5
SILENCE_LIMIT = 5.0  # a peer that says nothing is let go well within this
MAX_RSS_GROWTH = 2 * 1024 * 1024
# A dialog that kept as little as 1 KiB of each peer would grow by 10 MB over 10 rounds.
ROUND = 1000

# Records that come close to a real one and must all be ignored: wrong parameters, wrong byte
# order, neighbouring and absurd message numbers.
DECOYS = b"".join([
    control_record(END_MESSAGE, 0, 1),
    control_record(END_MESSAGE, 1, 0),
    control_record(END_MESSAGE, 1, 2),
    control_record(END_MESSAGE, 0xFFFFFFFF, 0xFFFFFFFF),
    struct.pack(">3I", END_MESSAGE, 1, 1),
    control_record(0),
    control_record(END_MESSAGE - 1),
    control_record(STATUS_MESSAGE + 1),
    control_record(0xFFFFFFFF),
])
# Past the 4 KiB a peer may send, made of records the dialog drops, then real end records that
# a dialog without a byte limit would obey.
OVERSIZED = UNKNOWN * 342 + END * ((1024 * 1024 - 342 * 12) // 12)
# Far more records than a second start ever sends: all harmless but the last one.
FLOOD = RESTART * 300 + END
GARBAGE = random.Random(2011).randbytes(1024 * 1024)


def send_quietly(peer, data):
    """Writes data; a dialog that hangs up on the peer part-way is no error here."""
    try:
        peer.sendall(data)
    except (BrokenPipeError, ConnectionResetError, TimeoutError):
        pass


def hung_up(peer, timeout):
    """Seconds until the dialog closed its end of the connection, or None if it did not."""
    start = time.monotonic()
    peer.settimeout(timeout)
    try:
        while peer.recv(4096):
            pass
    except ConnectionResetError:
        pass
    except TimeoutError:
        return None
    return time.monotonic() - start


def gone_at(process, timeout):
    """The monotonic time the process was seen ending, without a polling interval in the way
    (a pidfd turns readable at the exit); None when it still runs after timeout seconds."""
    pidfd = os.pidfd_open(process.pid)
    try:
        ready, _, _ = select.select([pidfd], [], [], timeout)
        seen = time.monotonic()
    finally:
        os.close(pidfd)
    if not ready:
        return None
    process.wait(timeout=5)
    return seen


def descriptor_count(process):
    return len(os.listdir(f"/proc/{process.pid}/fd"))


def resident_bytes(process):
    with open(f"/proc/{process.pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmRSS in /proc status")


class HostileTestCase(harness.ProgramTestCase):
    def hold(self, peer):
        self.addCleanup(peer.close)
        return peer

    def burst(self, count, dialog=None):
        """Opens count connections as fast as one thread can: every third is held without a
        word, every seventh writes garbage past the per-peer limit, the others hang up at once.
        Returns the held sockets; every connection must get through. Given the dialog, a burst
        that finds the socket gone returns None once the dialog has ended (it removes its
        socket first, then leaves)."""
        held = []
        try:
            for index in range(count):
                peer = self.connect_control()
                if index % 7 == 0:
                    send_quietly(peer, GARBAGE[:5000])
                if index % 3 == 0:
                    held.append(peer)
                else:
                    peer.close()
        except OSError as error:
            for peer in held:
                peer.close()
            if (dialog is not None and error.errno in (errno.ENOENT, errno.ECONNREFUSED) and
                    harness.wait_until(lambda: dialog.poll() is not None, 1.0)):
                return None
            self.fail(f"connection {index + 1} of the burst failed: {error}")
        return held

    def wait_descriptors(self, dialog, count, what):
        """Waits until the dialog has let go of every peer (its descriptors are back to count)."""
        if not harness.wait_until(lambda: descriptor_count(dialog) <= count, 5):
            self.fail(f"{what}: the dialog holds {descriptor_count(dialog)} descriptors, "
                      f"{count} before")

    def end_by_record(self, dialog):
        """Writes one valid end record on a fresh connection; returns the seconds from the write
        to the dialog's exit."""
        peer = self.connect_control()
        written = time.monotonic()
        peer.sendall(END)
        peer.close()
        seen = gone_at(dialog, 5)
        if seen is None:
            self.fail("the dialog did not obey a valid end record within 5 s")
        self.assertEqual(dialog.returncode, 0)
        return seen - written

    def end_by_second_start(self, dialog):
        code, seconds = self.run_second("timer=end")
        self.assertEqual(code, 0)
        self.assertLess(seconds, 2.0, f"the second start took {seconds:.2f} s")
        code, _ = self.wait_exit(dialog, timeout=3)
        self.assertEqual(code, 0)


class BurstTest(HostileTestCase):
    def test_countdown_runs_on_under_sustained_bursts(self):
        dialog, _ = self.start_dialog("time=3")
        bursts = 0
        deadline = time.monotonic() + 10
        while dialog.poll() is None and time.monotonic() < deadline:
            held = self.burst(BURST, dialog)
            if held is None:
                break
            for peer in held:
                peer.close()
            bursts += 1
        code, seconds = self.wait_exit(dialog, timeout=5)
        harness.report(f"{bursts} bursts of {BURST}; time=3 ended after {seconds:.2f} s")
        self.assertEqual(code, 0)
        self.assertGreaterEqual(bursts, 3, "too few bursts to load the dialog")
        # Counted from the process start, so it can only be later than 3 s; a stalled clock or
        # tick would make it late.
        self.assertGreater(seconds, 3.0)
        self.assertLess(seconds, 5.0)

    def test_next_start_after_a_burst_is_handled_at_once(self):
        for ender in ("record", "second start"):
            with self.subTest(ender=ender):
                dialog, _ = self.start_dialog("time=60")
                descriptors = descriptor_count(dialog)
                held = self.burst(BURST)
                for peer in held:
                    peer.close()
                # Until the dialog has seen the held peers hang up, all its places may still
                # be taken (see the known fault below).
                self.wait_descriptors(dialog, descriptors, "after the burst")
                self.assert_running(dialog, "after the burst")
                if ender == "record":
                    latency = self.end_by_record(dialog)
                    harness.report(f"end handled {1000 * latency:.0f} ms after it was written")
                    self.assertLess(latency, QUICK_END)
                else:
                    self.end_by_second_start(dialog)

    # Silent peers may hold every place: the oldest make room, so a real second start that
    # arrives meanwhile is still read and obeyed.
    def test_held_silent_peers_do_not_lock_out_a_second_start(self):
        dialog, _ = self.start_dialog("time=60")
        for peer in self.burst(BURST):
            self.hold(peer)
        latency = self.end_by_record(dialog)
        harness.report(f"end handled {1000 * latency:.0f} ms after it was written")
        self.assertLess(latency, QUICK_END)


class MalformedPeerTest(HostileTestCase):
    def oversized(self):
        peer = self.hold(self.connect_control())
        send_quietly(peer, OVERSIZED)
        self.assertIsNotNone(hung_up(peer, 2), "a peer past 4 KiB was not cut off")

    def garbage(self):
        peer = self.hold(self.connect_control())
        send_quietly(peer, GARBAGE)
        self.assertIsNotNone(hung_up(peer, 2), "a peer sending 1 MB was not cut off")

    def flood(self):
        peer = self.hold(self.connect_control())
        send_quietly(peer, FLOOD)
        self.assertIsNotNone(hung_up(peer, 2), "a flood of records was not cut off")

    def decoys(self):
        with self.connect_control() as peer:
            peer.sendall(DECOYS)

    def truncated_then_closed(self):
        with self.connect_control() as peer:
            peer.sendall(END[:5])

    def truncated_then_held(self):
        self.hold(self.connect_control()).sendall(END[:11])

    def split_between_peers(self):
        # Halves of one record on two connections must not make a record together.
        self.hold(self.connect_control()).sendall(END[:6])
        with self.connect_control() as peer:
            peer.sendall(END[6:])

    def never_sends(self):
        self.hold(self.connect_control())

    def test_malformed_peers_are_ignored_and_a_second_start_still_works(self):
        cases = (self.oversized, self.garbage, self.flood, self.decoys,
                 self.truncated_then_closed, self.truncated_then_held,
                 self.split_between_peers, self.never_sends)
        for case in cases:
            with self.subTest(peer=case.__name__):
                dialog, _ = self.start_dialog("time=60")
                case()
                self.assert_running_for(dialog, 0.3, f"after {case.__name__}")
                # Held peers are still connected: the dialog serves the next one meanwhile.
                self.end_by_second_start(dialog)

    def test_status_askers_that_never_read_stall_nothing(self):
        dialog, _ = self.start_dialog("time=60")
        # Far more questions than one peer may ask, on as many peers as the dialog holds, and
        # not one answer read.
        for _ in range(32):
            send_quietly(self.hold(self.connect_control()), STATUS * 200)
        result = subprocess.run([self.exe, "timer=status"], env=self.env, capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=5)
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith(b"running "), result.stdout)
        self.end_by_second_start(dialog)

    def test_silent_and_truncated_peers_are_let_go(self):
        dialog, _ = self.start_dialog("time=60")
        silent = self.hold(self.connect_control())
        truncated = self.hold(self.connect_control())
        truncated.sendall(END[:11])
        for name, peer in (("silent", silent), ("truncated", truncated)):
            with self.subTest(peer=name):
                seconds = hung_up(peer, SILENCE_LIMIT)
                self.assertIsNotNone(seconds, f"a {name} peer was held over {SILENCE_LIMIT} s")
        self.assert_running(dialog)
        latency = self.end_by_record(dialog)
        self.assertLess(latency, QUICK_END)


class ResourceTest(HostileTestCase):
    def hostile_round(self, count):
        """count hostile connections of every kind. The held ones hang up after each hundred,
        so that they stay within the dialog's 32 places and every peer of the round is served."""
        held = []
        for index in range(count):
            if index % 100 == 0:
                for peer in held:
                    peer.close()
                held.clear()
            peer = self.connect_control()
            kind = index % 8
            if kind == 0:
                send_quietly(peer, GARBAGE if index == 0 else GARBAGE[:8192])
            elif kind == 1:
                send_quietly(peer, FLOOD[:-len(END)])
            elif kind == 2:
                send_quietly(peer, DECOYS)
            elif kind == 3:
                send_quietly(peer, END[:5])
            elif kind == 4:
                send_quietly(peer, END[:11])
                held.append(peer)
                continue
            elif kind == 5:
                held.append(peer)
                continue
            peer.close()
        for peer in held:
            peer.close()

    def test_memory_and_descriptors_stay_flat(self):
        dialog, _ = self.start_dialog("time=120")
        descriptors = descriptor_count(dialog)
        # One round first: what the first peers allocate once (event loop tables, the heap's
        # first growth) is not growth that hostile peers cause.
        self.hostile_round(ROUND)
        self.wait_descriptors(dialog, descriptors, "after the first round")
        before = resident_bytes(dialog)
        for round_number in range(10):
            self.hostile_round(ROUND)
            self.wait_descriptors(dialog, descriptors, f"after round {round_number + 1}")
        after = resident_bytes(dialog)
        harness.report(f"VmRSS {before / 1024:.0f} KiB before, {after / 1024:.0f} KiB after "
               f"10 rounds of {ROUND}")
        self.assertLess(after - before, MAX_RSS_GROWTH)
        self.assert_running(dialog)
        self.end_by_second_start(dialog)


class StalledDialogTest(HostileTestCase):
    def fill_backlog(self):
        """Connections that wait in the listen backlog of a dialog that accepts none, until it
        takes no more; each is closed at the end of the test."""
        while True:
            peer = self.hold(socket.socket(socket.AF_UNIX, socket.SOCK_STREAM))
            peer.setblocking(False)
            try:
                peer.connect(self.control_path())
            except BlockingIOError:
                return

    def test_words_a_stalled_dialog_cannot_take_are_named(self):
        dialog, _ = self.start_dialog("time=60")
        # Stopped as under a debugger or Ctrl-Z, with its backlog full.
        harness.suspend(dialog)
        try:
            self.fill_backlog()
            before = time.monotonic()
            result = subprocess.run([self.exe, "timer=stop"], env=self.env, cwd=self.root,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
            took = time.monotonic() - before
        finally:
            harness.resume(dialog)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(b"not sent: timer=stop\n", result.stderr)
        self.assertLess(took, 5, f"the start took {took:.2f} s")
        # As the start said, the stop never arrived.
        status = subprocess.run([self.exe, "timer=status"], env=self.env, cwd=self.root,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        self.assertTrue(status.stdout.startswith(b"running "), status.stdout)
        self.end_by_second_start(dialog)


def other_user():
    try:
        entry = pwd.getpwnam("nobody")
        return entry.pw_uid, entry.pw_gid
    except KeyError:
        return 65534, 65534


@unittest.skipUnless(os.geteuid() == 0, "only root can run a peer as another user")
class OtherUserTest(HostileTestCase):
    def as_other_user(self, action):
        """Runs action() in a child process as `nobody`; returns the text it returns."""
        uid, gid = other_user()
        read_end, write_end = os.pipe()
        pid = os.fork()
        if pid == 0:
            try:
                os.close(read_end)
                os.setgroups([])
                os.setgid(gid)
                os.setuid(uid)
                result = action()
            except BaseException as error:  # anything, as text for the parent to show
                result = f"{type(error).__name__}: {error}"
            try:
                os.write(write_end, result.encode("utf-8", "replace"))
            finally:
                os._exit(0)  # never back into the test runner's copy
        os.close(write_end)
        ready = []
        try:
            ready, _, _ = select.select([read_end], [], [], 10)
            result = os.read(read_end, 4096).decode() if ready else "no answer"
        finally:
            os.close(read_end)
            if not ready:
                os.kill(pid, 9)
            os.waitpid(pid, 0)
        return result

    def reach(self):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as peer:
            peer.settimeout(2)
            try:
                peer.connect(self.control_path())
            except OSError as error:
                return os.strerror(error.errno)
            return "connected"

    def knock(self):
        """Connects, asks the dialog to end and waits to see what it does with the connection."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as peer:
            peer.settimeout(2)
            peer.connect(self.control_path())
            send_quietly(peer, END)
            return "hung up" if hung_up(peer, 2) is not None else "held"

    def test_runtime_directory_keeps_other_users_out(self):
        dialog, _ = self.start_dialog("time=60")
        # Only the program's own directory may stand in the way, not the test's temporary one.
        os.chmod(self.runtime_dir, 0o755)
        self.assertEqual(self.as_other_user(self.reach), os.strerror(errno.EACCES))
        self.assert_running(dialog)
        # A start uses a runtime directory only while nobody else may enter it.
        os.chmod(self.runtime_dir, 0o700)
        self.end_by_second_start(dialog)

    def test_peer_of_another_user_is_hung_up_on_unheard(self):
        dialog, _ = self.start_dialog("time=60")
        directory = os.path.dirname(self.control_path())
        # Open the way that the directory and socket modes close, to reach the check behind them.
        os.chmod(self.runtime_dir, 0o755)
        os.chmod(directory, 0o711)
        os.chmod(self.control_path(), 0o666)
        try:
            self.assertEqual(self.as_other_user(self.knock), "hung up")
            self.assert_running_for(dialog, 0.5, "after an end record from another user")
        finally:
            # A start finds a directory that others may enter untrustworthy and would not
            # forward to the dialog.
            os.chmod(self.runtime_dir, 0o700)
            os.chmod(directory, 0o700)
            if os.path.exists(self.control_path()):
                os.chmod(self.control_path(), 0o600)
        self.end_by_second_start(dialog)


if __name__ == "__main__":
    unittest.main()
