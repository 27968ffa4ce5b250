#!/usr/bin/env bash
# Runs a command on a D-Bus session bus of its own (dbus-run-session), in a
# runtime folder of its own: the accessibility bus that the session bus
# starts keeps its socket there, so tests reading AT-SPI at the same time
# each have their own, where without the folder all share one in the home.
#
#   scripts/with-session-bus.sh COMMAND [ARGS...]
#
# Returns the command's status.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi
runtime=$(mktemp -d)
chmod 700 "$runtime"
status=0
XDG_RUNTIME_DIR=$runtime TUMBRIX_OWN_RUNTIME=1 dbus-run-session -- "$@" || status=$?
rm -rf "$runtime"
exit $status
