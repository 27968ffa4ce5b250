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
  weston qt6-wayland
)
i386=()
if [[ "${TUMBRIX_SKIP_WIN32:-}" != 1 ]]; then
  want+=(g++-mingw-w64-i686 mingw-w64-i686-dev)
  # Wine's X11 driver loads the X extension libraries it finds; without
  # recommends they must be named.
  i386=(wine wine32 fonts-wine libxrender1:i386 libxrandr2:i386 libxi6:i386 libxcursor1:i386
    libxinerama1:i386 libxcomposite1:i386 libxfixes3:i386 libxxf86vm1:i386)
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
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${need[@]}"
  fi
fi
