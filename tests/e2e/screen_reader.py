#!/usr/bin/python3
"""The program as a screen reader meets it on X, through AT-SPI.

    tests/e2e/screen_reader.py TUMBRIX PICTURE_CHECK

Run on a private session bus and a virtual X screen of the test's own
(scripts/with-session-bus.sh, scripts/with-xvfb.sh). Turns the screen reader flag on, as
a screen reader does, starts the program, finds its window, its buttons and
the picture by their accessible roles and names, presses the buttons through
their accessible actions and reads what the picture is named in each state:
idle, the sheet, a run while it plays and at its end, paused and stepped
frame by frame, and the sheet over a paused run. It waits for the toolkit's
events, never for a length of time; each wait fails after TIMEOUT seconds.
Exits 0 when all is as it must be, 1 otherwise. Needs Debian's python3-gi and
gir1.2-atspi-2.0, and at-spi2-core (scripts/install-deps.sh test).
"""

import os
import re
import subprocess
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

TIMEOUT = 30
FRAMES_PER_RUN = 512
CAPTION = "Tumbrix - by the Tumbrix developers"


class Failure(Exception):
    pass


def screen_reader_on():
    """Sets the flag a screen reader sets on starting: toolkits started after
    it connect to the accessibility bus."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    flag = GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled", GLib.Variant("b", True)))
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set", flag,
                  None, Gio.DBusCallFlags.NONE, -1, None)


def wait_for(condition, what):
    """Handles the accessibility bus's events until `condition()` holds;
    `what` says what failed to come, as text or a function giving it."""
    expired = []
    bound = GLib.timeout_add_seconds(TIMEOUT, lambda: expired.append(True) or False)
    context = GLib.MainContext.default()
    try:
        while True:
            found = condition()
            if found:
                return found
            if expired:
                raise Failure(f"{what() if callable(what) else what}: not after {TIMEOUT} s")
            context.iteration(True)
    finally:
        if not expired:
            GLib.source_remove(bound)


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child
            yield from descendants(child)


class Program:
    """The running program as the accessibility bus shows it."""

    def __init__(self, executable, picture):
        self.picture_place = picture
        # Every new name the picture is given, as the toolkit announces it.
        self.names = []
        self.listener = Atspi.EventListener.new(self._on_name)
        self.listener.register("object:property-change:accessible-name")
        # A program joining the desktop is news too: the wait for its window
        # wakes up for it.
        self.arrivals = Atspi.EventListener.new(lambda event: None)
        self.arrivals.register("object:children-changed:add")
        self.process = subprocess.Popen([executable], env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
        self.window = wait_for(self._find_window, "the window on the accessibility bus")
        parts = list(descendants(self.window))
        self.buttons = {a.get_name(): a for a in parts if a.get_role() == Atspi.Role.PUSH_BUTTON}
        images = [a for a in parts if a.get_role() == Atspi.Role.IMAGE]
        if sorted(self.buttons) != ["EXIT", "Show Pattern", "Start", "Step"]:
            raise Failure(f"the buttons are {sorted(self.buttons)}")
        if len(images) != 1:
            raise Failure(f"{len(images)} images in the window, not the picture alone")
        self.picture = images[0]

    def _on_name(self, event):
        if event.source.get_role() == Atspi.Role.IMAGE:
            self.names.append(event.source.get_name())

    def _find_window(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None or app.get_process_id() != self.process.pid:
                continue
            for j in range(app.get_child_count()):
                window = app.get_child_at_index(j)
                if window is not None and window.get_name() == CAPTION:
                    return window
        if self.process.poll() is not None:
            raise Failure(f"the program ended with status {self.process.returncode}")
        return None

    def press(self, caption):
        button = self.buttons[caption]
        with warnings.catch_warnings():
            # Its successor is missing from the introspection data.
            warnings.simplefilter("ignore", DeprecationWarning)
            actions = [Atspi.Action.get_action_name(button, i)
                       for i in range(Atspi.Action.get_n_actions(button))]
        if "Press" not in actions:
            raise Failure(f"{caption} offers {actions}, no Press")
        Atspi.Action.do_action(button, actions.index("Press"))

    def heard(self, pattern, after):
        """Waits for the picture's name to match `pattern` after `after` names."""
        def matched():
            return len(self.names) > after and re.fullmatch(pattern, self.names[-1])
        return wait_for(matched, lambda: f"the picture named /{pattern}/ (named since: {self.names[after:]})")

    def named(self, pressed, pattern):
        """Presses a button and waits for the picture's new name."""
        before = len(self.names)
        self.press(pressed)
        return self.heard(pattern, before)

    def expect_name(self, name):
        if self.picture.get_name() != name:
            raise Failure(f'the picture is named "{self.picture.get_name()}", not "{name}"')


def picture_layout(picture_check):
    for line in subprocess.run([picture_check, "layout"], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        fields = line.split()
        if fields and fields[0] == "picture":
            return tuple(int(n) for n in fields[1:5])
    raise Failure("picture_check layout names no picture")


def main():
    if len(sys.argv) != 3:
        print("usage: screen_reader.py TUMBRIX PICTURE_CHECK", file=sys.stderr)
        return 2
    executable, picture_check = sys.argv[1:]
    # The accessibility bus is the one the private session bus starts.
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    screen_reader_on()
    Atspi.init()
    program = Program(executable, picture_layout(picture_check))
    try:
        # Where the picture is, the image is: in the window's client area,
        # which the window's own extents are.
        box = program.picture.get_extents(Atspi.CoordType.SCREEN)
        client = program.window.get_extents(Atspi.CoordType.SCREEN)
        place = (box.x - client.x, box.y - client.y, box.width, box.height)
        if place != program.picture_place:
            raise Failure(f"the picture's image is at {place}, the picture at {program.picture_place}")
        program.expect_name("Idle")
        program.named("Show Pattern", "Pattern sheet")

        # A whole run is named twice, as it starts and as it ends: never by
        # its frames. (A name is read as its event is handled, so a reader
        # that lags may read the end's name for both.)
        before = len(program.names)
        program.press("Start")
        program.heard(f"Ended on frame {FRAMES_PER_RUN} of {FRAMES_PER_RUN}", before)
        if len(program.names) - before != 2:
            raise Failure(f"a run was named {program.names[before:]}")
        program.named("Show Pattern", "Pattern sheet")

        # Running while it plays; paused, and stepped: the frame on screen,
        # counted from 1 as the end's is.
        program.named("Start", "Running")
        paused = program.named("Step", rf"Paused on frame (\d+) of {FRAMES_PER_RUN}")
        frame = int(paused.group(1))
        if not 1 <= frame < FRAMES_PER_RUN:
            raise Failure(f"paused on frame {frame}")
        program.named("Step", f"Paused on frame {frame + 1} of {FRAMES_PER_RUN}")
        program.named("Show Pattern", "Pattern sheet")
        program.named("Step", f"Paused on frame {frame + 2} of {FRAMES_PER_RUN}")
        program.expect_name(f"Paused on frame {frame + 2} of {FRAMES_PER_RUN}")

        program.press("EXIT")
        try:
            status = program.process.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {TIMEOUT} s after EXIT") from None
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        print(f"ok: the picture was named {program.names}")
        return 0
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        if program.process.poll() is None:
            program.process.kill()
            program.process.wait()


if __name__ == "__main__":
    sys.exit(main())
