#!/usr/bin/env bash
# Runs a GUI test program on a Wayland compositor of its own, at the given
# scale (see scripts/weston-run.sh). Listing its tests needs no compositor.
#
#   tests/gui/on_wayland.sh SCALE PROGRAM [ARGS...]
set -euo pipefail

scale=$1
shift
if [[ " $* " == *" --gtest_list_tests "* ]]; then exec "$@"; fi
runner=$(dirname "$0")/../../scripts/weston-run.sh

# Qt 6.4's Wayland client now and then trips its own reference count while
# windows come and go quickly (the storms make a window per sequence; the
# program makes one): about one run in fifty aborts in wl_proxy_unref. That
# one known fault gets a second run on a fresh compositor; anything else, or
# the same fault twice, fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$runner" --scale "$scale" "$@" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
if ((status != 0)) && grep -q "wl_proxy_unref: Assertion" "$log"; then
  echo "on_wayland: the toolkit's Wayland client aborted in wl_proxy_unref; running again once" >&2
  exec "$runner" --scale "$scale" "$@"
fi
exit "$status"
