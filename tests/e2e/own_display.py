#!/usr/bin/env python3
"""A test's X screen stays its own for the whole test, as clients come and go.

Runs on the screen scripts/with-xvfb.sh starts (DISPLAY, TUMBRIX_XVFB_PID).
Each case leaves the server with no client, as a test does between two
programs, and checks that the server is still the one the test had:
- a client that connects while the last one leaves is served (the server,
  stopped meanwhile, sees both at once, as a busy machine makes it);
- what the last client left on the server is still there for the next.
The X protocol is spoken directly: the greeting and one request are all a
case needs, and no client library hides which connection was turned away.
"""
import os
import signal
import socket
import struct
import sys

display = os.environ["DISPLAY"]
server = int(os.environ["TUMBRIX_XVFB_PID"])
number = display.lstrip(":").split(".")[0]


def connect():
    """A connection that has sent its greeting, not yet answered."""
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(60)  # a bound, not a wait: the answer ends it
    s.connect("\0/tmp/.X11-unix/X" + number)
    s.sendall(struct.pack("<cxHHHHxx", b"l", 11, 0, 0, 0))
    return s


def receive(s, n):
    data = b""
    while len(data) < n:
        part = s.recv(n - len(data))
        if not part:
            raise ConnectionError("the server closed the connection")
        data += part
    return data


def answered(s):
    """Reads the server's answer to the greeting; True when it let us in."""
    head = receive(s, 8)
    receive(s, struct.unpack_from("<H", head, 6)[0] * 4)
    return head[0] == 1


def client():
    s = connect()
    if not answered(s):
        raise ConnectionError("the server refused the greeting")
    return s


def intern_atom(s, name, only_if_exists):
    """The atom's number, 0 when only_if_exists and the server has none."""
    raw = name.encode()
    pad = (4 - len(raw) % 4) % 4
    s.sendall(struct.pack("<BBHHxx", 16, only_if_exists, 2 + (len(raw) + pad) // 4, len(raw)) +
              raw + b"\0" * pad)
    while True:
        reply = receive(s, 32)
        if reply[0] == 1:
            return struct.unpack_from("<I", reply, 8)[0]
        if reply[0] == 0:
            raise ConnectionError("the server answered InternAtom with error %d" % reply[1])
        # an event: not ours to read


def late_leaving(_):
    """The last client leaves, and a new one connects, while the server is stopped."""
    last = client()
    os.kill(server, signal.SIGSTOP)
    try:
        last.close()
        new = connect()
    finally:
        os.kill(server, signal.SIGCONT)
    try:
        return None if answered(new) else "the new client was refused"
    except (ConnectionError, socket.timeout) as error:
        return "the new client was turned away (%s)" % error
    finally:
        new.close()


def left_behind(i):
    """An atom the last client made is still known to the next client."""
    name = "TUMBRIX_OWN_DISPLAY_%d_%d" % (os.getpid(), i)
    first = client()
    made = intern_atom(first, name, False)
    first.close()
    second = client()
    try:
        # A server that resets has either seen the first client go before
        # the second came, and forgotten the atom, or seen both at once and
        # turned the second away.
        found = intern_atom(second, name, True)
    finally:
        second.close()
    return None if found == made else "atom %s was %d, then %d" % (name, made, found)


# Each case a number of times: the first one's race is won or lost by the
# order the server sees two events in, so one try proves little.
CASES = [(late_leaving, 20), (left_behind, 3)]

failures = 0
for case, times in CASES:
    for i in range(times):
        try:
            why = case(i)
        except (ConnectionError, socket.timeout) as error:
            why = "a client was turned away (%s)" % error
        if why is not None:
            print("FAIL (%s, try %d of %d): %s" % (case.__name__, i + 1, times, why))
            failures += 1
    print("%s: %d tries" % (case.__name__, times))
if failures:
    print("%d failures" % failures)
    sys.exit(1)
print("every case passed")
