#!/usr/bin/env bash
# What a Windows build's executable carries, read from the file itself (no
# Windows needed, so the 32-bit build is checked everywhere too): the
# application manifest, as resource type 24, id 1, with what it must
# declare; and imports that every Windows from 7 on has, so that the program
# starts there: only the system DLLs Windows 7 ships, and none of the
# per-monitor density calls of Windows 10, which the backend looks up itself.
#
#   tests/win32/executable_check.sh PROGRAM.exe WINDRES OBJDUMP
set -euo pipefail

if [[ $# -ne 3 ]]; then
  echo "usage: $0 PROGRAM.exe WINDRES OBJDUMP" >&2
  exit 2
fi
exe=$1 windres=$2 objdump=$3
failed=0
fail() {
  echo "FAIL: $exe: $*" >&2
  failed=1
}

# windres prints the manifest as rc source: lines of quoted text with doubled quotes.
resources=$("$windres" -i "$exe" -J coff -O rc 2>/dev/null) || resources=
manifest=$(awk '/^1 24 /{found = 1; next} found && /^END/{exit} found' <<<"$resources" | sed 's/""/"/g')
if [[ -z $manifest ]]; then
  fail "no application manifest (resource type 24, id 1)"
else
  for wanted in \
    '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>' \
    '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>' \
    'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
    '<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>' \
    '<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>' \
    '<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>' \
    '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' \
    '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'; do
    grep -qF -- "$wanted" <<<"$manifest" || fail "the manifest lacks $wanted"
  done
fi

imports=$("$objdump" -p "$exe")
dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$imports")
[[ -n $dlls ]] || fail "no imports found"
for dll in $dlls; do
  case ${dll,,} in
    kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | winmm.dll | msvcrt.dll) ;;
    *) fail "imports $dll, which is not one of the system DLLs every Windows from 7 on has" ;;
  esac
done
# Every user32 call with "Dpi" in its name came with Windows 10.
newer=$(awk '/DLL Name:/{dll = $3} dll ~ /^(USER32|user32)/ && $NF ~ /Dpi/ {print $NF}' <<<"$imports")
[[ -z $newer ]] || fail "imports calls that Windows 7 lacks: $newer"

((failed == 0)) && echo "$exe: manifest and imports as Windows 7 to 11 need them"
exit "$failed"
