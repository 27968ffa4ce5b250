#!/usr/bin/env bash
# The .deb as a user gets it: packed from this build, checked by Debian's own
# package checker, unpacked into a scratch root, its files, desktop entry and
# software-centre listing checked, its program checked to be the one the other
# tests ran and hardened as Debian's own, and the installed program started.
# Usage: deb_package_test.sh CPACK CPACK_CONFIG SCRATCH_DIR private|public PROGRAM
# (whether the program was built with Qt's private interface; the program
# the build made, which the other tests run).
set -euo pipefail

cpack=$1
config=$2
scratch=$3
qt_interface=$4
program=$5

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate lintian appstreamcli hardening-check; do
  command -v "$tool" >/dev/null || fail "$tool is missing; run scripts/install-deps.sh"
done

# shellcheck source=../support/pack.sh
source "$(dirname "$0")/../support/pack.sh"
pack DEB deb .deb "$cpack" "$config" "$scratch"
deb=$package

# Control fields; Depends is what dpkg-shlibdeps found in the linked libraries,
# and the Qt ABI the program was built against.
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == tumbrix ]] || fail "Package is '$(field Package)', not tumbrix"
[[ $(field Section) == games ]] || fail "Section is '$(field Section)', not games"
[[ -n $(field Maintainer) ]] || fail "the package has no Maintainer"
[[ $(field Depends) == *libqt6widgets6* ]] ||
  fail "Depends does not name Qt's widgets library: '$(field Depends)'"
# The private API the Wayland picture is made with holds for one Qt only; a
# build without it must not tie users to that one.
if [[ $qt_interface == private ]]; then
  [[ $(field Depends) =~ qt6-base-abi\ \(=\ [0-9.]+\) ]] ||
    fail "Depends does not pin Qt's private ABI: '$(field Depends)'"
else
  [[ $(field Depends) != *qt6-base-abi* ]] ||
    fail "Depends pins Qt's private ABI in a build without it: '$(field Depends)'"
fi
[[ $(field Recommends) == *qt6-wayland* ]] ||
  fail "Recommends does not name Qt's Wayland platform: '$(field Recommends)'"

# Debian's checker has nothing to say, not even for information (the
# hardening flags, sections a stripped program should not have).
lintian --display-info --tag-display-limit 0 --fail-on error,warning,info "$deb" >"$scratch/lintian.log" 2>&1 || {
  cat "$scratch/lintian.log" >&2
  fail "lintian reports errors, warnings or information"
}

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for file in usr/games/tumbrix \
  usr/share/applications/tumbrix.desktop \
  usr/share/man/man6/tumbrix.6.gz \
  usr/share/doc/tumbrix/changelog.gz \
  usr/share/icons/hicolor/32x32/apps/tumbrix.png \
  usr/share/icons/hicolor/scalable/apps/tumbrix.svg \
  usr/share/doc/tumbrix/copyright; do
  [[ -f $root/$file ]] || fail "/$file is not in the package"
done
[[ -x $root/usr/games/tumbrix ]] || fail "/usr/games/tumbrix is not executable"
# What ships is what was tested: the build strips the program, and packing
# leaves it as it is.
cmp "$root/usr/games/tumbrix" "$program" || fail "/usr/games/tumbrix is not $program, the program the tests ran"
# Hardened as Debian hardens its own programs. Control-flow protection is
# compiled in, but Debian 12's C library start files do not carry its mark, so
# no program linked there is marked as protected.
hardening-check --nocfprotection "$root/usr/games/tumbrix" >"$scratch/hardening.log" || {
  cat "$scratch/hardening.log" >&2
  fail "the packaged program lacks some of Debian's hardening"
}

desktop=$root/usr/share/applications/tumbrix.desktop
desktop-file-validate "$desktop" || fail "the installed desktop entry does not validate"
# A desktop entry that validates can still name a program or icon that is not there.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[[ -x $root/usr/games/${exec_line%% *} ]] || fail "Exec=$exec_line is not a program in /usr/games"
[[ -f $root/usr/share/icons/hicolor/32x32/apps/$icon_name.png ]] ||
  fail "Icon=$icon_name has no 32x32 icon in the package"
# Software centres list it: one listing, valid, launching the desktop entry.
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[[ ${#metainfo[@]} -eq 1 && -f ${metainfo[0]} ]] || fail "expected one AppStream listing, found: ${metainfo[*]}"
appstreamcli validate --no-net "${metainfo[0]}" >"$scratch/appstream.log" 2>&1 || {
  cat "$scratch/appstream.log" >&2
  fail "the AppStream listing does not validate"
}
grep -q '<launchable type="desktop-id">tumbrix.desktop</launchable>' "${metainfo[0]}" ||
  fail "the AppStream listing does not launch tumbrix.desktop"
# The manual page tells the options and the controls.
man_text=$(zcat "$root/usr/share/man/man6/tumbrix.6.gz" | MANWIDTH=80 man -l - 2>/dev/null) ||
  fail "the manual page does not format"
for word in --help --version -platform Start Step EXIT "Show Pattern"; do
  [[ $man_text == *"$word"* ]] || fail "the manual page does not mention $word"
done

# The PNG header's width and height, big-endian, in bytes 16..23.
png_size=$(od -An -tx1 -j16 -N8 "$root/usr/share/icons/hicolor/32x32/apps/tumbrix.png" | tr -d ' \n')
[[ $png_size == 0000002000000020 ]] || fail "the 32x32 icon is not 32x32 (IHDR size $png_size)"

# Start the installed program on an X screen of its own: it has started once
# its window is on the screen, and it then runs its message loop until closed;
# exiting before that, for any reason, is a failure.
# shellcheck source=../../scripts/xvfb.sh
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb deb_package_test "$scratch" -screen 0 1024x768x24 || fail "no X screen to start the program on"
# shellcheck source=../e2e/program.sh
source "$(dirname "$0")/../e2e/program.sh"
export DISPLAY=$xvfb_display
"$root/usr/games/tumbrix" >"$scratch/run.log" 2>&1 &
pid=$!
trap 'kill -KILL "$pid" "$xvfb_pid" 2>/dev/null || true' EXIT

if ! wait_until 120 "the installed program's window" window_or_end --name '^Tumbrix - '; then
  cat "$scratch/run.log" >&2
  fail "the installed program never showed its window"
fi
if [[ -z $window ]]; then
  status=0
  wait "$pid" || status=$?
  cat "$scratch/run.log" >&2
  fail "the installed program exited with status $status while starting"
fi
kill -0 "$pid" 2>/dev/null || fail "the installed program exited while idle"
kill -TERM "$pid"
wait "$pid" || true
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
trap - EXIT
echo "PASS: $(basename "$deb") installs, validates and starts"
