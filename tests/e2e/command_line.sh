#!/usr/bin/env bash
# The program's command line, as GNU programs have it: --help and --version
# answered and exit 0, anything unknown named on stderr with a pointer to
# --help and exit 2, all with or without a display and before any window;
# and the toolkit's own options still reaching the toolkit, which then opens
# the window where they say.
#
#   tests/e2e/command_line.sh TUMBRIX VERSION
#
# Runs on the X screen CTest puts in front of it (DISPLAY).
set -uo pipefail

program=$1
version=$2
failures=0
work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($what): $*"
  failures=$((failures + 1))
}
# shellcheck source=program.sh
source "$(dirname "$0")/program.sh"

# No display at all, whatever the machine runs; or the test's X screen alone.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE
  -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP XDG_RUNTIME_DIR="$work")
x_display=("${no_display[@]}" DISPLAY="$DISPLAY")

try_help="Try 'tumbrix --help' for more information."

# answer STATUS STDOUT STDERR ARGUMENTS...: the program answers without a
# window, with no display and with one. The outputs are whole, their lines
# joined by "|"; STDOUT "usage" is the help's text.
answer() {
  local status=$1 stdout=$2 stderr=$3 where got out err bad
  shift 3
  for where in no_display x_display; do
    local -n environment=$where
    what="$where: tumbrix $*"
    bad=$failures
    "${environment[@]}" "$program" "$@" >"$work/out" 2>"$work/err" </dev/null
    got=$?
    [[ $got -eq $status ]] || fail "exit status $got, expected $status"
    out=$(paste -sd '|' "$work/out") err=$(paste -sd '|' "$work/err")
    if [[ $stdout == usage ]]; then
      if ! grep -q '^Usage: tumbrix \[OPTION\]\.\.\.$' "$work/out" ||
        ! grep -q -- '--version' "$work/out" || ! grep -q -- '-platform' "$work/out"; then
        fail "no usage on stdout: $out"
      fi
    else
      [[ $out == "$stdout" ]] || fail "stdout '$out', expected '$stdout'"
    fi
    [[ $err == "$stderr" ]] || fail "stderr '$err', expected '$stderr'"
    [[ $failures -gt $bad ]] || echo "ok ($what)"
  done
}

answer 0 usage "" --help
answer 0 "tumbrix $version" "" --version
answer 0 "tumbrix $version" "" --vers
answer 0 usage "" --help --bogus
answer 2 "" "tumbrix: unrecognized option '--bogus'|$try_help" --bogus --help
answer 2 "" "tumbrix: unrecognized option '-bogus'|$try_help" -bogus
answer 2 "" "tumbrix: unrecognized option '--help=yes'|$try_help" --help=yes
answer 2 "" "tumbrix: extra operand 'bogus'|$try_help" bogus
answer 2 "" "tumbrix: extra operand '--help'|$try_help" -- --help
# The toolkit's options, and their values, are not the program's to refuse.
answer 2 "" "tumbrix: unrecognized option '--bogus'|$try_help" -platform offscreen -reverse --bogus
answer 2 "" "tumbrix: unrecognized option '--bogus'|$try_help" -qwindowtitle --help -style=fusion --bogus

# opens_window WHAT INSTANCE PLACE COMMAND...: the toolkit's options with a
# display. The window opens where they say (at PLACE, "x,y", unless empty);
# found by its instance name, it is closed with EXIT (Tab from Start, then
# Space), and the program ends with status 0.
opens_window() {
  what=$1
  local name=$2 place=$3 bad=$failures at
  shift 3
  "$@" </dev/null >"$work/out" 2>&1 &
  pid=$!
  if find_window --classname "^$name\$"; then
    at=$(xdotool getwindowgeometry "$window" | awk '/Position:/ { print $2 }')
    [[ -z $place || $at == "$place" ]] || fail "the window at $at, expected $place"
    xdotool windowfocus --sync "$window" key Tab space
    wait_for_exit 30 EXIT
    [[ $status -eq 0 ]] || fail "exit status $status after EXIT"
  else
    echo "the program, instance $name on $DISPLAY, said: $(cat "$work/out")"
    kill "$pid" 2>/dev/null
    wait "$pid"
    pid=
  fi
  [[ $failures -gt $bad ]] || echo "ok ($what)"
}

# DISPLAY unset: only -display says where.
opens_window "-display" tumbrix "" "${no_display[@]}" "$program" -display "$DISPLAY"
# Told to use a compositor there is none of: -platform overrides it.
opens_window "-platform" tumbrix "" "${x_display[@]}" QT_QPA_PLATFORM=wayland "$program" -platform xcb
# The X platform's own options.
opens_window "-name -geometry" tumbrix-options 20,30 "${x_display[@]}" "$program" \
  -name tumbrix-options -geometry +20+30

if [[ $failures -gt 0 ]]; then
  echo "$failures failures"
  exit 1
fi
echo "every case passed"
