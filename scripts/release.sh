#!/usr/bin/env bash
# Builds every artefact of a release into one folder, with their SHA256SUMS:
# the .deb, the 32-bit and 64-bit Windows zips and installers, and the page as
# a tarball. Each is built in its preset's own folder, as `make test` builds
# it, so the programs packed are the ones the tests ran; everything is dated
# from the last commit (SOURCE_DATE_EPOCH), so that every build of one commit
# gives the same bytes.
#
#   scripts/release.sh [FOLDER]     (build/release by default)
set -euo pipefail

cd "$(dirname "$0")/.."
out=${1:-build/release}
[[ -z $(git status --porcelain --untracked-files=no) ]] ||
  echo "release: the tree has changes not committed; the release is dated from the last commit all the same" >&2
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
# Archives that write local times (zip) write the same ones everywhere.
export TZ=UTC

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

for preset in default win64 win32 web; do
  echo "release: building the $preset preset"
  # The folder as it is, as make build and make package take it.
  cmake --preset "$preset" >/dev/null
  targets=(tumbrix)
  [[ $preset == default ]] && targets+=(tumbrix_documents)
  cmake --build --preset "$preset" --target "${targets[@]}"
  if [[ $preset == web ]]; then
    tar --create --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
      --format=gnu -C build web | gzip -9n >"$out/tumbrix-web.tar.gz"
  else
    packed=$(mktemp -d)
    cpack --config "build/$preset/CPackConfig.cmake" -B "$packed" >"$packed.log" 2>&1 || {
      cat "$packed.log" >&2
      exit 1
    }
    shopt -s nullglob
    made=("$packed"/*.deb "$packed"/*.zip "$packed"/*.exe)
    shopt -u nullglob
    ((${#made[@]} > 0)) || { echo "release: cpack made nothing for $preset" >&2; exit 1; }
    mv "${made[@]}" "$out"/
    rm -rf "$packed" "$packed.log"
  fi
done

(cd "$out" && sha256sum -- * >SHA256SUMS && cat SHA256SUMS)
echo "release: $out"
