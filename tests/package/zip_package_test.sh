#!/usr/bin/env bash
# The Windows zip as a user gets it: packed from this build, one folder
# holding the program and its two documents, the program the very one the
# other tests ran, and every member dated from the last commit, in the order
# of their names, so that each packing of one commit is the same bytes.
# Usage: zip_package_test.sh CPACK CPACK_CONFIG SCRATCH_DIR PROGRAM SOURCE_DIR
set -euo pipefail

if [[ $# -ne 5 ]]; then
  echo "usage: $0 CPACK CPACK_CONFIG SCRATCH_DIR PROGRAM SOURCE_DIR" >&2
  exit 2
fi
cpack=$1 config=$2 scratch=$3 program=$4 source_dir=$5

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# shellcheck source=../support/pack.sh
source "$(dirname "$0")/../support/pack.sh"
pack ZIP zip zip "$cpack" "$config" "$scratch"
zip=$package
folder=$(basename "$zip" .zip)
# Dated as the packing dates it: from SOURCE_DATE_EPOCH where the caller set
# one (a copy of the sources with no history), else from the commit.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct)} ||
  fail "no commit in $source_dir to date the zip from"

# Each member's name and its time, as a zip reader gives it (the DOS time,
# to two seconds, in UTC as the packer wrote it).
listing=$(python3 - "$zip" <<'PY'
import calendar, sys, zipfile
for member in zipfile.ZipFile(sys.argv[1]).infolist():
    print(member.filename, calendar.timegm(member.date_time + (0, 0, -1)))
PY
) || fail "cannot read $zip"
names=$(cut -d' ' -f1 <<<"$listing")
expected=$(printf '%s\n' "$folder/LICENSE" "$folder/README.md" "$folder/tumbrix.exe")
[[ $(grep -v '/$' <<<"$names") == "$expected" ]] || fail "the zip holds, in this order: $names"
while read -r name time; do
  # The DOS time counts seconds in twos, rounded either way.
  ((time >= epoch - 1 && time <= epoch + 1)) || fail "$name is dated $(date -ud "@$time"), not the last commit's $(date -ud "@$epoch")"
done <<<"$listing"

mkdir "$scratch/unpacked"
python3 -m zipfile -e "$zip" "$scratch/unpacked" || fail "cannot unpack $zip"
cmp "$scratch/unpacked/$folder/tumbrix.exe" "$program" || fail "the zip's tumbrix.exe is not $program, the program the tests ran"
echo "PASS: $(basename "$zip") holds the tested program, dated from the last commit"
