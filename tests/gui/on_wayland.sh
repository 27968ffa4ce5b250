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

exec "$runner" --scale "$scale" "$@"
