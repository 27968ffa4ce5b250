#!/usr/bin/env bash
# Which of the toolkit's platforms the program starts on where both an X server
# and a Wayland compositor answer, on a Wayland desktop that is not GNOME's
# (there, left to itself, the toolkit takes the compositor): the one the user
# names, else UNCHOSEN; the compositor where X does not answer or is not there.
# Nothing is said on the way.
#
#   tests/qt/platform_choice.sh DRIVER UNCHOSEN
#
# DRIVER is platform_choice_driver. Runs inside scripts/weston-run.sh --input,
# whose compositor is in WAYLAND_DISPLAY and whose X server is in DISPLAY.
set -uo pipefail

driver=$1 unchosen=$2
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

session=(XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE)
# A display that is set but that no server holds: far above the numbers the
# servers of tests beside this one take (each the lowest free one).
for ((n = 1000; n < 1100; n++)); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break
done
gone=:$n

# check WHAT EXPECTED COMMAND...: the platform the command starts on.
check() {
  local what=$1 expected=$2
  shift 2
  local out status
  out=$("$@" 2>"$work/err" </dev/null)
  status=$?
  if [[ $status -eq 0 && $out == "$expected" && ! -s $work/err ]]; then
    echo "ok ($what): $out"
  else
    echo "FAIL ($what): status $status, platform '$out', expected $expected; stderr:"
    sed 's/^/  /' "$work/err"
    failures=$((failures + 1))
  fi
}

check "nothing chosen" "$unchosen" env -u QT_QPA_PLATFORM "${session[@]}" "$driver"
check "QT_QPA_PLATFORM=wayland" wayland env "${session[@]}" QT_QPA_PLATFORM=wayland "$driver"
check "-platform wayland" wayland env -u QT_QPA_PLATFORM "${session[@]}" "$driver" -platform wayland
check "DISPLAY=$gone" wayland env -u QT_QPA_PLATFORM "${session[@]}" DISPLAY="$gone" "$driver"
check "DISPLAY unset" wayland env -u QT_QPA_PLATFORM -u DISPLAY "${session[@]}" "$driver"

exit $((failures > 0))
