#!/usr/bin/env bash
# Without a display the program says so in one clear line, naming what it
# missed, and exits with a failure status: no toolkit abort, no core dump. The
# same for a window system the toolkit cannot start.
#
#   tests/e2e/no_display.sh TUMBRIX
set -uo pipefail

program=$1
failures=0
# No compositor's socket in here, whatever the machine runs.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT

# check WHAT NAMED NOT_NAMED COMMAND...: NAMED must be in the line, NOT_NAMED
# (a pattern, or "" for none) must not.
check() {
  local what=$1 named=$2 not_named=$3
  shift 3
  local output status
  output=$("$@" 2>&1 </dev/null)
  status=$?
  local bad=()
  [[ $status -eq 1 ]] || bad+=("exit status $status, expected 1")
  [[ $(wc -l <<<"$output") -eq 1 ]] || bad+=("not one line")
  grep -q '^tumbrix: .*display' <<<"$output" && grep -q 'xvfb-run' <<<"$output" ||
    bad+=("no clear line about the display and how to run it")
  grep -qF "$named" <<<"$output" || bad+=("$named not named")
  [[ -z $not_named ]] || ! grep -qE "$not_named" <<<"$output" || bad+=("names $not_named")
  grep -qiE 'abort|core dumped|qt\.qpa|platform plugin' <<<"$output" && bad+=("toolkit noise or an abort")
  if [[ ${#bad[@]} -gt 0 ]]; then
    echo "FAIL ($what): $(IFS=';'; echo "${bad[*]}"); got:"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "ok ($what): $output"
  fi
}

base=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE
  -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP XDG_RUNTIME_DIR="$runtime")
# A display that is set but cannot be reached. Not one that was there a moment
# ago: tests running beside this one start servers that may take its number
# (each takes the lowest free one), so a number far above theirs that no
# server holds.
for ((n = 1000; n < 1100; n++)); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break
done
gone=:$n

# Left to choose, the toolkit may take either: both are named.
check "nothing set" "DISPLAY is not set, and WAYLAND_DISPLAY is not set" "" "${base[@]}" "$program"
check "DISPLAY unreachable" "DISPLAY=$gone does not answer" "" "${base[@]}" DISPLAY="$gone" \
  "$program"
check "WAYLAND_DISPLAY unreachable" "WAYLAND_DISPLAY=wayland-9 does not answer" "" "${base[@]}" \
  WAYLAND_DISPLAY=wayland-9 "$program"
check "Wayland session" "WAYLAND_DISPLAY is not set" "" "${base[@]}" XDG_SESSION_TYPE=wayland \
  "$program"
# Told to use X, it uses X alone.
check "X only" "DISPLAY is not set" "WAYLAND" "${base[@]}" QT_QPA_PLATFORM=xcb "$program"

# A window system the toolkit has no plugin for, display or none: one line
# naming it, not the toolkit's abort and its page of advice.
for display in "" "$gone"; do
  what="-platform nosuch, DISPLAY=${display:-unset}"
  output=$("${base[@]}" ${display:+DISPLAY=$display} "$program" -platform nosuch 2>&1 </dev/null)
  status=$?
  if [[ $status -eq 1 && $(wc -l <<<"$output") -eq 1 && $output == "tumbrix: "*'"nosuch"'* ]]; then
    echo "ok ($what): $output"
  else
    echo "FAIL ($what): exit status $status, expected 1 and one line naming the plugin; got:"
    echo "$output"
    failures=$((failures + 1))
  fi
done

exit $((failures > 0))
