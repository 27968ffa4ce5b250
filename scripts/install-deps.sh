#!/usr/bin/env bash
# Installs what a job needs on Debian 12, and only what is missing. Runs as
# root, or through sudo.
#
#   scripts/install-deps.sh JOB...
#
#   build     build and run the Linux program, and pack its .deb
#   check     the quick loop: the build's packages and GoogleTest
#   test      every test: the Linux builds, the package checks and, unless
#             TUMBRIX_SKIP_WIN32=1, the Windows builds under Wine
#   windows   cross-compile the Windows builds
#   bench     the benchmarks, the Windows builds' under Wine too unless
#             TUMBRIX_SKIP_WIN32=1
#   pictures  the README's screenshots, animation and icons
#   tidy      clang-tidy
#   web       build the web page and run its tests in headless Chromium and
#             Firefox
#   soak      what `make soak` adds to a test run: the load it puts beside it
#   desktop   what a desktop has installed beside the project's own packages,
#             for a soak that checks the tests do not depend on its absence
#   release   what `make reproducible` adds to the builds: the comparison
#   guest     the 32-bit Windows build's tests in an emulated Debian, for a
#             machine whose kernel refuses 32-bit code (scripts/win32-guest.sh)
set -euo pipefail

# qt6-wayland: on a Wayland desktop the program runs natively, not through XWayland.
# qt6-base-private-dev and libwayland-dev: the picture's own Wayland surface.
build=(cmake ninja-build g++ pkg-config libgtest-dev qt6-base-dev qt6-base-private-dev qt6-qpa-plugins qt6-wayland
  fonts-dejavu-core libx11-dev libxcb1-dev libxcb-shm0-dev libwayland-dev dpkg-dev)
# Virtual screens, X and Wayland, and the means to click on them and look at them.
screen=(xvfb xauth xdotool x11-apps imagemagick weston)
# nsis: the Windows installers, which CPack makes with it; zip: the zips, packed again in order.
windows=(g++-mingw-w64-i686 mingw-w64-i686-dev g++-mingw-w64-x86-64 mingw-w64-x86-64-dev googletest nsis zip)
# Wine's X11 driver loads the X extension libraries it finds; without
# recommends they must be named, for the 64-bit Wine and the 32-bit one.
wine_x=(libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1)
wine=(wine wine64 fonts-wine "${wine_x[@]}")
# The 32-bit Wine installs everywhere, even where the kernel cannot run it
# (the tests then say so).
wine_i386=(wine32 "${wine_x[@]/%/:i386}")
# xfonts-base: the face the sheet's labels are drawn in, to check our table against.
# The accessibility bus (at-spi2-core, on a private session bus of dbus-daemon)
# and a client of it in Python, which reads the window as a screen reader does.
# devscripts: hardening-check, which reads the packaged program's hardening.
test=(libgtest-dev googletest valgrind clang-format desktop-file-utils lintian appstream man-db xfonts-base
  at-spi2-core dbus-daemon gir1.2-atspi-2.0 python3-gi devscripts)
bench=(libbenchmark-dev jq)
pictures=(librsvg2-bin)
tidy=(clang-tidy)
# Debian's Emscripten, and Debian's Chromium and Firefox ESR for the page's
# tests, driven from Node.js (a Node.js from elsewhere brings its own npm).
# fonts-dejavu-extra: DejaVu Sans Condensed, the narrow face the page's
# buttons fall back to where the system has none of the layout's own.
# python3: its static server is the plain host the page-as-an-app tests serve from.
web=(emscripten googletest chromium firefox-esr nodejs fonts-dejavu-extra python3)
command -v npm >/dev/null || web+=(npm)
# CPU, memory and disk pressure beside a soak's test runs.
soak=(stress-ng)
# A desktop's session bus (autolaunched on X by dbus-x11, or per user), its
# accessibility bus, and the fonts, icons and toolkit themes it brings.
desktop=(dbus-x11 dbus-user-session at-spi2-core fonts-liberation2 fonts-noto-core fonts-cantarell
  adwaita-icon-theme gnome-themes-extra qt6-gtk-platformtheme)
# What tells where two builds that should be the same bytes differ.
release=(diffoscope-minimal)

# The emulated machine and the Debian it boots, made here from Debian's
# archive; qemu-utils and e2fsprogs make its disks.
guest=(qemu-system-x86 qemu-utils debootstrap e2fsprogs)

if [[ $# -eq 0 ]]; then
  echo "usage: $0 build|check|test|windows|bench|pictures|tidy|web|soak|desktop|release|guest..." >&2
  exit 2
fi

want=()
i386=()
node_tests=
for job in "$@"; do
  case $job in
    build) want+=("${build[@]}") ;;
    check) want+=("${build[@]}" libgtest-dev) ;;
    test)
      want+=("${build[@]}" "${screen[@]}" "${test[@]}" "${web[@]}")
      node_tests=1
      if [[ ${TUMBRIX_SKIP_WIN32:-} != 1 ]]; then
        want+=("${windows[@]}" "${wine[@]}")
        i386+=("${wine_i386[@]}")
      fi
      ;;
    windows) want+=("${windows[@]}") ;;
    bench)
      want+=("${build[@]}" "${screen[@]}" "${bench[@]}")
      # The Windows builds' whole run, under Wine.
      if [[ ${TUMBRIX_SKIP_WIN32:-} != 1 ]]; then
        want+=("${windows[@]}" "${wine[@]}")
        i386+=("${wine_i386[@]}")
      fi
      ;;
    pictures) want+=("${build[@]}" "${screen[@]}" "${pictures[@]}") ;;
    tidy) want+=("${build[@]}" "${test[@]}" "${tidy[@]}") ;;
    web)
      want+=(cmake ninja-build "${web[@]}")
      node_tests=1
      ;;
    soak) want+=("${soak[@]}") ;;
    desktop) want+=("${desktop[@]}") ;;
    release) want+=("${release[@]}") ;;
    # The guest's test run needs the 32-bit build and its test programs.
    guest) want+=("${build[@]}" "${windows[@]}" "${guest[@]}") ;;
    *)
      echo "$0: no job '$job'" >&2
      exit 2
      ;;
  esac
done

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi

missing() {
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || echo "$pkg"
  done
}

# Two jobs started at once (make -j) install one after the other.
mkdir -p "$(dirname "$0")/../build"
exec {lock}>"$(dirname "$0")/../build/.install-deps.lock"
flock "$lock"

if [[ ${#i386[@]} -gt 0 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  updated=
fi
need=($(missing "${want[@]}" "${i386[@]}" | sort -u))
if [[ ${#need[@]} -gt 0 || -v updated ]]; then
  # apt's thousand lines go to a log; the terminal gets what is going on,
  # and the log's end if it fails.
  log=$(dirname "$0")/../build/install-deps.log
  echo "Installing ${#need[@]} packages and what they need, for: $* (a few minutes the first time; log: build/install-deps.log)"
  echo "  ${need[*]}"
  # Lists this script fetched within the hour (make test installs in two
  # goes) are fresh enough; a new architecture needs its own.
  stamp=$(dirname "$0")/../build/.apt-lists-updated
  lists_fresh=
  if [[ ! -v updated && -n $(find "$stamp" -mmin -60 2>/dev/null) ]]; then
    lists_fresh=1
  fi
  if ! {
    { [[ -n $lists_fresh ]] || { "${sudo_cmd[@]}" apt-get update -q && touch "$stamp"; }; } &&
      if [[ ${#need[@]} -gt 0 ]]; then
        # sudo starts a clean environment: the front end is set inside it.
        "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
          apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${need[@]}"
      fi
  } >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "install-deps: installing failed; the whole log is in build/install-deps.log" >&2
    exit 1
  fi
fi

# The browser tests' driver, as tests/web/package-lock.json pins it; it never
# downloads a browser of its own.
web_tests=$(dirname "$0")/../tests/web
if [[ -n $node_tests && (! -d $web_tests/node_modules/puppeteer-core ||
  $web_tests/package-lock.json -nt $web_tests/node_modules/.package-lock.json) ]]; then
  npm ci --prefix "$web_tests" --no-audit --no-fund --loglevel=error
fi
