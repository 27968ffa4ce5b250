#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, and stops the server after.
# The server picks a free display number itself and says which (-displayfd),
# so any number of these can start at once.
#
#   scripts/with-xvfb.sh [XVFB_OPTIONS...] -- COMMAND [ARGS...]
#
# Returns the command's status. Options default to a 1280x1024, 24-bit screen.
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

work=$(mktemp -d)
server=
cleanup() {
  if [[ -n $server ]]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The server writes its display number to the pipe once it accepts clients;
# if it fails to start, the pipe closes empty.
mkfifo "$work/ready"
Xvfb -displayfd 3 -nolisten tcp "${options[@]}" 3>"$work/ready" 2>"$work/xvfb.log" &
server=$!
display=
read -r display <"$work/ready" || true
if [[ ! $display =~ ^[0-9]+$ ]]; then
  echo "with-xvfb: Xvfb did not start:" >&2
  grep -F "(EE)" "$work/xvfb.log" | head -n 5 >&2
  exit 1
fi

status=0
DISPLAY=:$display "$@" || status=$?
exit "$status"
