#!/usr/bin/env bash
# Builds the release of the commit checked out twice, in two fresh copies of
# it under /tmp (so in two folders, one after the other, at two times), and
# compares the two: every artefact must be the same bytes. On a difference,
# diffoscope says where it lies, and both copies are kept for a closer look.
#
#   scripts/reproducible.sh
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$top" rev-parse HEAD)
[[ -z $(git -C "$top" status --porcelain --untracked-files=no) ]] ||
  echo "reproducible: the tree has changes not committed; only commit $commit is built" >&2
work=$(mktemp -d /tmp/tumbrix-reproducible.XXXXXX)

for copy in first second; do
  echo "reproducible: the $copy build of $commit, in $work/$copy"
  git clone --quiet --no-checkout "$top" "$work/$copy"
  git -C "$work/$copy" checkout --quiet --detach "$commit"
  "$work/$copy/scripts/release.sh" "$work/$copy/build/release" >"$work/$copy.log" 2>&1 || {
    tail -n 40 "$work/$copy.log" >&2
    echo "reproducible: the $copy build failed; its log is $work/$copy.log" >&2
    exit 1
  }
done

first=$work/first/build/release second=$work/second/build/release
if diff -u "$first/SHA256SUMS" "$second/SHA256SUMS"; then
  cat "$first/SHA256SUMS"
  echo "reproducible: both builds of $commit gave the same bytes"
  rm -rf "$work"
  exit 0
fi
status=1
for file in $(cd "$first" && ls); do
  [[ $file == SHA256SUMS ]] && continue
  cmp -s "$first/$file" "$second/$file" && continue
  echo "reproducible: $file differs:"
  diffoscope --text - "$first/$file" "$second/$file" || true
done
echo "reproducible: the builds of $commit differ; both are kept in $work" >&2
exit "$status"
