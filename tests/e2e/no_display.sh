#!/usr/bin/env bash
# Without a display the program says so in one clear line and exits with a
# failure status: no toolkit abort, no core dump.
#
#   tests/e2e/no_display.sh TUMBRIX
set -uo pipefail

program=$1
failures=0

check() {
  local what=$1
  shift
  local output status
  output=$("$@" 2>&1 </dev/null)
  status=$?
  if [[ $status -ne 1 ]]; then
    echo "FAIL ($what): exit status $status, expected 1"
    failures=$((failures + 1))
  fi
  # Both variables named: a Wayland desktop sets WAYLAND_DISPLAY, an X one DISPLAY.
  if ! grep -q '^tumbrix: .*display' <<<"$output" || ! grep -q 'xvfb-run' <<<"$output" ||
    ! grep -q 'WAYLAND_DISPLAY' <<<"$output" || ! grep -qE '(^|[^_])DISPLAY' <<<"$output"; then
    echo "FAIL ($what): no clear line about the display and how to run it; got:"
    echo "$output"
    failures=$((failures + 1))
  fi
  if grep -qiE 'abort|core dumped|qt\.qpa|platform plugin' <<<"$output"; then
    echo "FAIL ($what): toolkit noise or an abort; got:"
    echo "$output"
    failures=$((failures + 1))
  fi
  [[ $status -eq 1 ]] && echo "ok ($what): $(head -n 1 <<<"$output")"
}

check "DISPLAY unset" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program"
# A display that is set but cannot be reached: one that was there a moment ago.
gone=$("$(dirname "$0")/../../scripts/with-xvfb.sh" -- sh -c 'echo "$DISPLAY"')
check "DISPLAY unreachable" env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$gone" "$program"
# A Wayland socket that is not there, in a runtime folder of our own.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
check "WAYLAND_DISPLAY unreachable" env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" \
  WAYLAND_DISPLAY=tumbrix-none "$program"

exit $((failures > 0))
