#!/usr/bin/python3
"""What the running program's picture is named, through AT-SPI, as a screen
reader hears it: the wait a script makes for the program to reach a state.

    tests/e2e/picture_name.py on
    tests/e2e/picture_name.py PID PATTERN

The first sets the flag a screen reader sets, on the session bus (a private
one: dbus-run-session), so that programs started after it join the
accessibility bus. The second waits for the picture of the program PID to be
named as the regular expression PATTERN says, handling the bus's events, and
prints the pattern's first group (or the whole name); it fails after
screen_reader.TIMEOUT seconds. PID may be the program's, or that of a shell
that started it.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_reader import CAPTION, Atspi, Failure, descendants, screen_reader_on, wait_for  # noqa: E402


def program_ids(pid):
    """The process and its children: a shell may have started the program."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as children:
            return {pid, *(int(child) for child in children.read().split())}
    except OSError:
        return {pid}


def picture_of(pid):
    """The picture of the program's window, once it is on the bus."""
    desktop = Atspi.get_desktop(0)
    ids = program_ids(pid)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() not in ids:
            continue
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if window is not None and window.get_name() == CAPTION:
                images = [a for a in descendants(window) if a.get_role() == Atspi.Role.IMAGE]
                return images[0] if len(images) == 1 else None
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        raise Failure(f"the program {pid} has ended") from None
    return None


def main():
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    if sys.argv[1:] == ["on"]:
        screen_reader_on()
        return 0
    if len(sys.argv) != 3:
        print("usage: picture_name.py on | PID PATTERN", file=sys.stderr)
        return 2
    pid, pattern = int(sys.argv[1]), sys.argv[2]
    Atspi.init()
    # Any new name, or a program joining the desktop, wakes the wait.
    listeners = [Atspi.EventListener.new(lambda event: None) for _ in range(2)]
    listeners[0].register("object:property-change:accessible-name")
    listeners[1].register("object:children-changed:add")
    try:
        picture = wait_for(lambda: picture_of(pid), "the program's picture on the accessibility bus")
        matched = wait_for(lambda: re.fullmatch(pattern, picture.get_name()),
                           lambda: f'the picture named /{pattern}/ (named "{picture.get_name()}")')
    except Failure as failure:
        print(f"picture_name.py: {failure}", file=sys.stderr)
        return 1
    print(matched.group(1) if matched.re.groups else matched.group(0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
