#!/usr/bin/env bash
# The Windows installer as a user gets it: packed from this build by CPack,
# its version information checked, then, under Wine in a prefix of its own,
# installed silently (/S), the installed program checked to be the one the
# other tests ran and clicked through from where the installer put it, and
# uninstalled silently, leaving nothing behind.
#
#   tests/win32/installer_test.sh CPACK CPACK_CONFIG SCRATCH_DIR WINDRES VERSION PICTURE_CHECK PROGRAM
#
# Runs under scripts/wine-run.sh --env, whose prefix is a fresh copy made for
# this run alone: nothing was installed in it before.
set -euo pipefail

if [[ $# -ne 7 ]]; then
  echo "usage: $0 CPACK CPACK_CONFIG SCRATCH_DIR WINDRES VERSION PICTURE_CHECK PROGRAM" >&2
  exit 2
fi
cpack=$1 config=$2 scratch=$3 windres=$4 version=$5 check=$6 program=$7
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

command -v makensis >/dev/null || fail "makensis is missing; run scripts/install-deps.sh windows"
# shellcheck source=../support/pack.sh
source "$here/../support/pack.sh"
pack NSIS exe installer "$cpack" "$config" "$scratch"
installer=$package
# Explorer shows the installer's version.
resources=$("$windres" -i "$installer" -J coff -O rc)
grep -qF "VALUE \"ProductVersion\", \"$version\"" <<<"$resources" ||
  fail "the installer carries no version information for $version"

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tumbrix'

wine "$installer" /S
# Wine returns once the installer has ended.
listing=$(wine reg query "$key" 2>/dev/null | tr -d '\r') || fail "installed apps do not list Tumbrix ($key)"
value() { awk -v name="$1" '$1 == name { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print }' <<<"$listing"; }
[[ $(value DisplayName) == Tumbrix ]] || fail "DisplayName is '$(value DisplayName)'"
[[ $(value DisplayVersion) == "$version" ]] || fail "DisplayVersion is '$(value DisplayVersion)', not $version"
[[ $(value UninstallString) == *'\Uninstall.exe"' ]] || fail "UninstallString is '$(value UninstallString)'"
[[ $(value DisplayIcon) == *'\tumbrix.exe,0' ]] || fail "DisplayIcon is '$(value DisplayIcon)'"

# For the user alone: under the user's local programs, no administrator needed.
location=$(value InstallLocation)
[[ $location == *'\AppData\Local\Programs\Tumbrix' ]] || fail "installed into $location, not the user's programs"
folder=$(winepath -u "$location" | tr -d '\r')
folder=${folder%/}
for file in tumbrix.exe README.md LICENSE Uninstall.exe; do
  [[ -f $folder/$file ]] || fail "$file is not in $folder"
done
cmp "$folder/tumbrix.exe" "$program" || fail "the installed tumbrix.exe is not $program, the program the tests ran"
appdata=${folder%/Local/Programs/Tumbrix}
shortcut="$appdata/Roaming/Microsoft/Windows/Start Menu/Programs/Tumbrix.lnk"
[[ -f $shortcut ]] || fail "no Start-menu shortcut at $shortcut"
# A shell link's flags (offset 20) say whether it names an icon (0x40); the
# icon and the target are the installed program.
flags=$(od -An -t u4 -j 20 -N 4 "$shortcut" | tr -d ' ')
((flags & 0x40)) || fail "the shortcut has no icon"
# The link's strings are UTF-16.
python3 -c 'import sys; sys.exit("tumbrix.exe".encode("utf-16-le") not in open(sys.argv[1], "rb").read())' \
  "$shortcut" || fail "the shortcut does not name tumbrix.exe"
echo "installed: $folder, the shortcut and the uninstaller listed"

# The installed program as a user meets it.
"$here/../e2e/click_through.sh" wine "$folder/tumbrix.exe" "$check"

wine "$folder/Uninstall.exe" /S
# The uninstaller runs on from a copy of itself: wait for every program to end.
wineserver -w
[[ ! -e $folder ]] || fail "the uninstaller left $folder: $(ls -A "$folder")"
[[ ! -e $shortcut ]] || fail "the uninstaller left the shortcut"
! wine reg query "$key" >/dev/null 2>&1 || fail "installed apps still list Tumbrix"
left=$(find "$WINEPREFIX/drive_c" -iname '*tumbrix*')
[[ -z $left ]] || fail "the uninstaller left: $left"
# It ran from a copy in the user's temporary folder, and took the copy with
# it; NSIS leaves the empty folder that held it.
left=$(find "$appdata/../Temp" -type f 2>/dev/null)
[[ -z $left ]] || fail "the uninstaller left in the temporary folder: $left"
# The prefix's registry, as Wine saved it once every program had ended.
left=$(grep -il tumbrix "$WINEPREFIX"/*.reg || true)
[[ -z $left ]] || fail "the registry still names Tumbrix: $left"
echo "uninstalled: nothing left"
