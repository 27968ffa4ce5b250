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

wait_until() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((${EPOCHREALTIME//[!0-9]/} + seconds * 1000000))
  until "$@"; do
    if ((${EPOCHREALTIME//[!0-9]/} >= deadline)); then
      echo "timed out waiting for $what" >&2
      return 1
    fi
    # The pause between tries: short beside anything a test waits for.
    sleep 0.1
  done
}
