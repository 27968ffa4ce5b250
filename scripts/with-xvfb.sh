#!/usr/bin/env bash
# Runs a command on a virtual X server of its own (started by scripts/xvfb.sh,
# on a free display number), and stops the server after.
#
#   scripts/with-xvfb.sh [XVFB_OPTIONS...] -- COMMAND [ARGS...]
#
# Returns the command's status. Options default to a 1280x1024, 24-bit screen.
# The command sees the server's process id in TUMBRIX_XVFB_PID, for tests that
# stop the server a while.
set -euo pipefail

options=()
while [[ $# -gt 0 && $1 != -- ]]; do
  options+=("$1")
  shift
done
if [[ $# -lt 2 ]]; then
  echo "usage: $0 [XVFB_OPTIONS...] -- COMMAND [ARGS...]" >&2
  exit 2
fi
shift
[[ ${#options[@]} -gt 0 ]] || options=(-screen 0 1280x1024x24)

# shellcheck source=xvfb.sh
source "$(dirname "$0")/xvfb.sh"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb with-xvfb "$work" "${options[@]}" || exit 1
# shellcheck source=seal.sh
source "$(dirname "$0")/seal.sh"
seal_session "$work"

status=0
DISPLAY=$xvfb_display TUMBRIX_XVFB_PID=$xvfb_pid "$@" || status=$?
exit "$status"
