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

# How long Wine may take to end once the server is gone before it counts as
# hung; it takes under a second.
hang_bound=30
failures=0
for signal in KILL TERM; do
  work=$(mktemp -d)
  start_xvfb lost_display_wine "$work" -screen 0 1280x1024x24 || exit 1
  DISPLAY=$xvfb_display "$scripts/wine-run.sh" "$exe" >"$work/out" 2>"$work/err" &
  pid=$!
  window=
  for ((i = 0; i < 1200; i++)); do
    window=$(DISPLAY=$xvfb_display xdotool search --onlyvisible --name '^Tumbrix - ' 2>/dev/null |
      head -n 1) && [[ -n $window ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -z $window ]] && ! kill -0 "$pid" 2>/dev/null && { wait "$pid"; (($? == 77)); }; then
    # wine-run says why this machine cannot run the program.
    cat "$work/err"
    kill "$xvfb_pid" 2>/dev/null
    { wait; } 2>/dev/null
    rm -rf "$work"
    exit 77
  fi
  if [[ -z $window ]]; then
    echo "FAIL ($signal): no window; the program said:"
    cat "$work/err"
    failures=$((failures + 1))
    kill "$pid" "$xvfb_pid" 2>/dev/null
    { wait; } 2>/dev/null
    rm -rf "$work"
    continue
  fi
  start=$(date +%s%N)
  kill -"$signal" "$xvfb_pid"
  sleep "$hang_bound" &
  bound=$! ended=
  { wait -n -p ended "$pid" "$bound"; } 2>/dev/null
  status=$?
  end=$(date +%s%N)
  said=$(grep -v '^wine-run: ' "$work/err" | sort -u | tr '\n' ' ')
  if [[ $ended == "$bound" ]]; then
    echo "FAIL ($signal): still running $hang_bound s after the X server went"
    kill -KILL "$pid" 2>/dev/null
    failures=$((failures + 1))
  elif ((status == 0 || status > 128)); then
    echo "FAIL ($signal): exit status $status, expected a failure of the program's own; it said: $said"
    failures=$((failures + 1))
  else
    kill "$bound" 2>/dev/null
    echo "ok ($signal): status $status after $(((end - start) / 1000000)) ms: $said"
  fi
  { wait; } 2>/dev/null
  rm -rf "$work"
done
exit $((failures > 0))
