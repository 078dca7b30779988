"""What a screen reader meets in one running program, read over AT-SPI with pyatspi and printed
as JSON. test_accessibility runs it with the distribution's own Python (where python3-pyatspi
lives) and the test's private session bus in DBUS_SESSION_BUS_ADDRESS.

    atspi_probe.py tree PID
        The accessible tree of the program with that process id, once its window holds three
        parts: each node as role, name, text (when it has the Text interface) and children.
    atspi_probe.py events PID SECONDS
        The text and name changes the program announces within SECONDS after its window is
        there, in order: type, source role and name, and the text of a text change.

Either waits at most WINDOW_TIMEOUT seconds for the window.
"""

import json
import sys
import time

import pyatspi
from gi.repository import GLib

POLL_SECONDS = 0.1
WINDOW_TIMEOUT = 15


def describe(node):
    entry = {"role": node.getRoleName(), "name": node.name, "text": None}
    try:
        text = node.queryText()
        entry["text"] = text.getText(0, text.characterCount)
    except NotImplementedError:
        pass
    entry["children"] = [describe(child) for child in node if child is not None]
    return entry


def find_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def wait_for_window(pid):
    """The program's application node once its first window shows its three parts."""
    deadline = time.monotonic() + WINDOW_TIMEOUT
    while True:
        application = find_application(pid)
        if application is not None:
            application.clearCache()
            windows = [window for window in application if window is not None]
            if windows and windows[0].childCount >= 3:
                return application
        if time.monotonic() >= deadline:
            sys.exit(f"no window of process {pid} on the accessibility bus within "
                     f"{WINDOW_TIMEOUT} s")
        time.sleep(POLL_SECONDS)


def print_tree(pid):
    application = wait_for_window(pid)
    print(json.dumps(describe(application)))


def print_events(pid, seconds):
    wait_for_window(pid)
    events = []

    def record(event):
        try:
            if event.source.get_process_id() != pid:
                return
            entry = {"type": event.type, "role": event.source.getRoleName(),
                     "name": event.source.name}
        except Exception:  # a source that went away meanwhile
            return
        if event.type.startswith("object:text-changed"):
            entry["text"] = event.any_data
        events.append(entry)

    pyatspi.Registry.registerEventListener(record, "object:text-changed",
                                           "object:property-change:accessible-name")
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()
    print(json.dumps(events))


def main():
    mode, pid = sys.argv[1], int(sys.argv[2])
    if mode == "tree":
        print_tree(pid)
    else:
        print_events(pid, float(sys.argv[3]))


if __name__ == "__main__":
    main()
