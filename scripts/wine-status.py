#!/usr/bin/env python3
"""Runs a command that starts a Windows program through another (Wine's
on_desktop.exe, see scripts/wine-run.sh) and returns the program's status as
the machine saw it.

    scripts/wine-status.py PROGRAM COMMAND [ARGS...]

A Windows program that Wine's own code ends (its X display gone, say: the X
library exits), or that is killed, never tells its Windows parent: the parent
reads a status of 0. Wine starts each program as an orphan, so this script
takes in the orphans of what it runs (a child subreaper) and reads the
program's own exit: the command's status if that is a failure, else the
program's, if it ended by a signal or with a failure of its own.
"""
import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def name_of(pid):
    """The process's name, as Wine gives it: the program's file name, cut to
    the kernel's 15 characters."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as stat:
            line = stat.read()
        return line[line.index("(") + 1 : line.rindex(")")]
    except (OSError, ValueError):
        return ""


def adopted():
    """The processes still running that this one took in."""
    me = str(os.getpid())
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as stat:
                    line = stat.read()
            except OSError:
                continue
            if line[line.rindex(")") + 2 :].split()[1] == me:
                yield int(entry)


def failure_of(info):
    """An ended process's failure, as (status, words), or None for a clean exit."""
    if info.si_code != os.CLD_EXITED:
        return (128 + info.si_status, f"ended by signal {info.si_status}")
    if info.si_status != 0:
        return (info.si_status, f"exited with status {info.si_status}")
    return None


def ended_within(pid, seconds):
    """How the process ended: a failure, or None for a clean exit. One that
    outlasts the time is a failure too (it is killed after)."""
    for _ in range(seconds * 20):
        info = os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG)
        if info is not None:
            return failure_of(info)
        time.sleep(0.05)
    return (1, f"still running {seconds} s after its starter ended, and was killed")


def main():
    if len(sys.argv) < 3:
        print(f"usage: {sys.argv[0]} PROGRAM COMMAND [ARGS...]", file=sys.stderr)
        return 2
    program = os.path.basename(sys.argv[1].replace("\\", "/"))[:15]
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("wine-status: cannot take in orphans (prctl)", file=sys.stderr)
        return 1
    command = subprocess.Popen(sys.argv[2:])
    # Stopping this stops the command, which ends the program with it.
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda number, _: command.send_signal(number))
    status = None
    failure = None
    flags = os.WEXITED | os.WNOWAIT
    while True:
        try:
            # Once the command has ended, only what has ended already.
            info = os.waitid(os.P_ALL, 0, flags if status is None else flags | os.WNOHANG)
        except ChildProcessError:
            break
        if info is None:
            break
        name = name_of(info.si_pid)
        os.waitpid(info.si_pid, 0)
        if info.si_pid == command.pid:
            status = info.si_status if info.si_code == os.CLD_EXITED else 128 + info.si_status
        elif name == program and failure is None:
            failure = failure_of(info)
    # The command can end while the program's own process is still on its
    # way out (Wine's X library ending it as the display goes): its end, not
    # the command's, says how it went. Bounded, for a program that hangs.
    if failure is None:
        for pid in adopted():
            if name_of(pid) == program:
                failure = ended_within(pid, 20)
                break
    # What the program left behind (its desktop's explorer, a process it
    # started) goes with it, as it would with a Wine of its own.
    for pid in adopted():
        try:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        except OSError:
            pass
    if status:
        return status
    if failure:
        print(f"wine-status: {program} {failure[1]}, outside Windows' own exit", file=sys.stderr)
        return failure[0]
    return status if status is not None else 1


if __name__ == "__main__":
    sys.exit(main())
