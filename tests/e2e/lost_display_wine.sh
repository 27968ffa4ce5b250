#!/usr/bin/env bash
# The Windows program under Wine with its X server taken away (killed, and
# stopped) while its window is up. Wine's X11 driver says "X connection to
# :N broken" and ends the program: it must end, with a failure status of its
# own, not by a signal and not hang.
#
#   tests/e2e/lost_display_wine.sh TUMBRIX.exe
#
# Each case has an Xvfb of its own; scripts/wine-run.sh gives the program a
# Wine of its own. Exit status 77 (a skip) where this machine cannot run it.
set -uo pipefail

exe=$1
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
# shellcheck source=../../scripts/xvfb.sh
source "$scripts/xvfb.sh"
# shellcheck source=program.sh
source "$(dirname "$0")/program.sh"

# How long Wine may take to end once the server is gone before it counts as
# hung; it takes under a second.
hang_bound=30
failures=0
fail() {
  echo "FAIL ($signal): $*"
  failures=$((failures + 1))
}
for signal in KILL TERM; do
  work=$(mktemp -d)
  start_xvfb lost_display_wine "$work" -screen 0 1280x1024x24 || exit 1
  export DISPLAY=$xvfb_display
  "$scripts/wine-run.sh" "$exe" >"$work/out" 2>"$work/err" &
  pid=$!
  if ! find_window; then
    if ! kill -0 "$pid" 2>/dev/null && { wait "$pid"; (($? == 77)); }; then
      # wine-run says why this machine cannot run the program.
      cat "$work/err"
      kill "$xvfb_pid" 2>/dev/null
      { wait; } 2>/dev/null
      rm -rf "$work"
      exit 77
    fi
    echo "the program said:"
    cat "$work/err"
    kill "$pid" "$xvfb_pid" 2>/dev/null
    { wait; } 2>/dev/null
    rm -rf "$work"
    continue
  fi
  start=$(date +%s%N)
  kill -"$signal" "$xvfb_pid"
  hung=
  wait_for_end "$hang_bound" "$pid" || hung=1
  end=$(date +%s%N)
  if [[ -n $hung ]]; then
    fail "still running $hang_bound s after the X server went"
    kill -KILL "$pid" 2>/dev/null
  fi
  status=0
  wait "$pid" || status=$?
  said=$(grep -v '^wine-run: ' "$work/err" | sort -u | tr '\n' ' ')
  if [[ -z $hung ]] && ((status == 0 || status > 128)); then
    fail "exit status $status, expected a failure of the program's own; it said: $said"
  elif [[ -z $hung ]]; then
    echo "ok ($signal): status $status after $(((end - start) / 1000000)) ms: $said"
  fi
  { wait; } 2>/dev/null
  rm -rf "$work"
done
exit $((failures > 0))
