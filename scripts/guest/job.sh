#!/usr/bin/env bash
# What the emulated Debian does once booted (scripts/guest/init starts it,
# with the project's disk mounted at the project's own path):
#
#   job.sh setup REPO RESULTS_DISK   makes the Wine prefixes the tests copy, at
#                                    96, 144 and 192 dpi, kept in the image
#   job.sh test REPO RESULTS_DISK    runs the 32-bit build's tests with CTest
#
# Either writes a tar of its results (CTest's log and JUnit file, or the
# setup's log) onto RESULTS_DISK, the raw disk the host reads them from.
# build/guest-run.env, from the host, names the tests left out here
# (TUMBRIX_GUEST_EXCLUDE, with TUMBRIX_GUEST_EXCLUDE_REASON) and, for a run of
# a few, those chosen (TUMBRIX_GUEST_TESTS).
set -uo pipefail

job=$1 repo=$2 disk=$3
out=/tmp/tumbrix-results
rm -rf "$out" && mkdir -p "$out"
cd "$repo" || exit 1
# The prefixes live in the image, outside the project's disk.
export TUMBRIX_WINE_TEMPLATE=/var/lib/tumbrix/wineprefix
program=$repo/build/win32/tumbrix.exe
# shellcheck source=/dev/null
[[ -f $repo/build/guest-run.env ]] && source "$repo/build/guest-run.env"
export TUMBRIX_GUEST_TESTS TUMBRIX_GUEST_EXCLUDE TUMBRIX_GUEST_EXCLUDE_REASON

status=0
case $job in
  setup)
    mkdir -p /var/lib/tumbrix
    for dpi in 96 144 192; do
      start=$(date +%s)
      # wine-run.sh makes the template as the tests' own runs would.
      TUMBRIX_WINE_DPI=$dpi scripts/with-xvfb.sh -- \
        scripts/wine-run.sh --env "$program" true >>"$out/setup.log" 2>&1 || status=1
      echo "prefix at $dpi dpi: $(($(date +%s) - start)) s, status $status" | tee -a "$out/setup.log"
    done
    ;;
  test)
    start=$(date +%s)
    ctest --preset win32 --parallel "${TUMBRIX_GUEST_JOBS:-4}" --output-junit "$out/junit.xml" \
      ${TUMBRIX_GUEST_TESTS:+--tests-regex "$TUMBRIX_GUEST_TESTS"} \
      ${TUMBRIX_GUEST_EXCLUDE:+--exclude-regex "$TUMBRIX_GUEST_EXCLUDE"} 2>&1 | tee "$out/ctest.log"
    status=${PIPESTATUS[0]}
    echo "$(($(date +%s) - start))" >"$out/seconds"
    # Every test of the preset this run left out, with why.
    ctest --preset win32 --show-only=json-v1 | python3 -c '
import json, os, re, sys
chosen, left_out = os.environ.get("TUMBRIX_GUEST_TESTS"), os.environ.get("TUMBRIX_GUEST_EXCLUDE")
why = os.environ.get("TUMBRIX_GUEST_EXCLUDE_REASON") or "left out here"
for test in json.load(sys.stdin)["tests"]:
    name = test["name"]
    if left_out and re.search(left_out, name):
        print(f"{name}: {why}")
    elif chosen and not re.search(chosen, name):
        print(f"{name}: not chosen for this run (TUMBRIX_GUEST_TESTS={chosen})")
' >"$out/left-out.txt"
    ;;
  *)
    echo "job.sh: no job '$job'" >&2
    status=2
    ;;
esac
echo "$status" >"$out/status"
tar -C "$out" -cf "$disk" . && sync
exit "$status"
