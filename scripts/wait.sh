# Waiting for something a script cannot be told about, for the scripts that
# drive a program from outside. Sourced.
#
#   wait_until SECONDS WHAT COMMAND [ARGS...]
#
# Runs COMMAND, in this shell (a function may set variables), until it
# succeeds. After SECONDS without success it says "timed out waiting for
# WHAT" on stderr and returns 1. Where something can be blocked on instead (a
# process's end, a fifo, `xdotool ... --sync`), scripts block on it; this is
# for what only asking again shows: a picture on the screen, a line in a log.
#
#   wait_for_end SECONDS PID
#
# Blocks until process PID (not necessarily a child) has ended, noticed
# within 10 ms; returns 1 if it is still running after SECONDS.

wait_until() {
  local seconds=$1 what=$2
  shift 2
  local now tried pause
  now=${EPOCHREALTIME//[!0-9]/}
  local deadline=$((now + seconds * 1000000))
  until tried=$now && "$@"; do
    now=${EPOCHREALTIME//[!0-9]/}
    if ((now >= deadline)); then
      echo "timed out waiting for $what" >&2
      return 1
    fi
    # The pause between tries, as long as the try took and at least 0.1 s: a
    # costly try (a screenshot, a program started to read it) leaves the
    # machine to the program it waits for at least half the time.
    pause=$((now - tried > 100000 ? now - tried : 100000))
    sleep "$((pause / 1000000)).$(printf %06d $((pause % 1000000)))"
    now=${EPOCHREALTIME//[!0-9]/}
  done
}

wait_for_end() {
  timeout "$1" tail --pid="$2" -s 0.01 -f /dev/null
}
