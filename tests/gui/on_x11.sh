#!/usr/bin/env bash
# Runs a GUI test program on a virtual X server of its own (see
# scripts/with-xvfb.sh). Listing its tests needs no server.
#
#   tests/gui/on_x11.sh PROGRAM [ARGS...]
set -euo pipefail

if [[ " $* " == *" --gtest_list_tests "* ]]; then exec "$@"; fi
exec "$(dirname "$0")/../../scripts/with-xvfb.sh" -screen 0 1024x768x24 -- "$@"
