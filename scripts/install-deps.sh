#!/usr/bin/env bash
# Installs what building, running and testing Tumbrix needs on Debian 12,
# and only what is missing. Runs as root, or through sudo.
set -euo pipefail

want=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins
  libgtest-dev googletest libbenchmark-dev valgrind
  xvfb xauth xdotool x11-apps imagemagick fonts-dejavu-core
  clang-format desktop-file-utils
  clang-tidy librsvg2-bin dpkg-dev
  jq libx11-dev libxcb1-dev libxcb-shm0-dev
  lintian appstream man-db
  emscripten chromium
)
# The page's tests drive Chromium from node; a Node.js from elsewhere brings its own npm.
command -v npm >/dev/null || want+=(npm)
i386=()
if [[ "${TUMBRIX_SKIP_WIN32:-}" != 1 ]]; then
  # Wine's X11 driver loads the X extension libraries it finds; without
  # recommends they must be named, for the 64-bit Wine and the 32-bit one.
  wine_x=(libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1)
  want+=(g++-mingw-w64-i686 mingw-w64-i686-dev g++-mingw-w64-x86-64 mingw-w64-x86-64-dev
    wine wine64 fonts-wine "${wine_x[@]}")
  # The 32-bit Wine installs everywhere, even where the kernel cannot run it
  # (the tests then say so).
  i386=(wine32 "${wine_x[@]/%/:i386}")
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi

missing() {
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || echo "$pkg"
  done
}

if [[ ${#i386[@]} -gt 0 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  updated=
fi

need=($(missing "${want[@]}" "${i386[@]}"))
if [[ ${#need[@]} -gt 0 || -v updated ]]; then
  echo "Installing: ${need[*]:-nothing new (package lists changed)}"
  "${sudo_cmd[@]}" apt-get update -q
  if [[ ${#need[@]} -gt 0 ]]; then
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"
  fi
fi

# The browser tests' driver, as tests/web/package-lock.json pins it; it never
# downloads a browser of its own.
web_tests="$(dirname "$0")/../tests/web"
if [[ ! -d $web_tests/node_modules/puppeteer-core ||
      $web_tests/package-lock.json -nt $web_tests/node_modules/.package-lock.json ]]; then
  npm ci --prefix "$web_tests" --no-audit --no-fund --loglevel=error
fi
