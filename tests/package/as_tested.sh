#!/usr/bin/env bash
# What `make package` ships is what this build's tests ran: run in the folder
# `make test` built and tested, it compiles nothing again, and its .deb holds
# the very program the end-to-end tests started, byte for byte, and is the
# .deb the package test checked.
# Usage: as_tested.sh SOURCE_DIR BUILD_DIR TESTED_DEB_DIR
set -euo pipefail

source_dir=$1
build_dir=$2
tested=("$3"/*.deb)
tested_deb=${tested[0]}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

program=$build_dir/tumbrix
[[ -f $program ]] || fail "$program is not there"
[[ ${#tested[@]} -eq 1 && -f $tested_deb ]] || fail "expected the package test's one .deb in $3, found: ${tested[*]}"
before=$(sha256sum <"$program")

# make package itself, as a user runs it: its own configure, build and pack.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Not as part of the make that runs the tests: none of its settings reach it.
if ! env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -C "$source_dir" package \
  >"$log" 2>&1; then
  cat "$log" >&2
  fail "make package failed"
fi

# Nothing compiled or linked: the build step found nothing to do (ninja's own
# word; its log is no witness, as ninja compacts it when it likes), and the
# program is the one that was tested.
grep -qx 'ninja: no work to do.' "$log" || {
  cat "$log" >&2
  fail "make package built again in a folder make test had built (its output above)"
}
[[ $(sha256sum <"$program") == "$before" ]] || fail "make package changed $program"

shipped=("$build_dir"/tumbrix_*.deb)
[[ ${#shipped[@]} -eq 1 && -f ${shipped[0]} ]] || fail "expected one .deb in $build_dir, found: ${shipped[*]}"
cmp "${shipped[0]}" "$tested_deb" ||
  fail "make package's .deb is not the one the package test checked"
dpkg-deb --fsys-tarfile "${shipped[0]}" | tar -xO ./usr/games/tumbrix | cmp - "$program" ||
  fail "the program in the .deb is not the program the tests ran ($program)"
"$(dirname "$0")/no_test_code.sh" "${shipped[0]}"
echo "make package rebuilt nothing; its .deb is the tested one, with the tested program"
