#!/usr/bin/env bash
# What a Windows build's executable carries, read from the file itself (no
# Windows needed, so the 32-bit build is checked everywhere too): the
# application manifest, as resource type 24, id 1, with what it must
# declare; and imports that every Windows from 7 on has, so that the program
# starts there: only the system DLLs Windows 7 ships, and none of the
# per-monitor density calls of Windows 10, which the backend looks up itself.
# And its hardening, from the PE headers: ASLR (with the whole 64-bit range on
# 64-bit), DEP, no section both writable and executable, no time of linking
# (so that every build of one commit is the same bytes), and the stack
# protector, linked in, as the symbols kept in PROGRAM.exe.debug show.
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
    # advapi32: the stack protector seeds its guard from the system's random numbers.
    kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | winmm.dll | msvcrt.dll | advapi32.dll) ;;
    *) fail "imports $dll, which is not one of the system DLLs every Windows from 7 on has" ;;
  esac
done
# Every user32 call with "Dpi" in its name came with Windows 10.
newer=$(awk '/DLL Name:/{dll = $3} dll ~ /^(USER32|user32)/ && $NF ~ /Dpi/ {print $NF}' <<<"$imports")
[[ -z $newer ]] || fail "imports calls that Windows 7 lacks: $newer"

# The headers' fields, as numbers: the PE header is where the DOS header's
# e_lfanew points; the DLL characteristics sit at the same offset in the
# 32-bit and 64-bit optional headers; 40 bytes of each section's header end
# with its characteristics.
headers=$(python3 - "$exe" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
assert data[pe:pe + 4] == b"PE\0\0", "no PE signature"
sections, stamp = struct.unpack_from("<HI", data, pe + 6)
optional_size, characteristics = struct.unpack_from("<HH", data, pe + 20)
optional = pe + 24
magic = struct.unpack_from("<H", data, optional)[0]
dll = struct.unpack_from("<H", data, optional + 70)[0]
print("bits", 64 if magic == 0x20B else 32)
print("stamp", stamp)
print("relocs_stripped", characteristics & 0x0001)
print("dll", dll)
for i in range(sections):
    header = optional + optional_size + 40 * i
    name = data[header:header + 8].rstrip(b"\0").decode()
    flags = struct.unpack_from("<I", data, header + 36)[0]
    if flags & 0x20000000 and flags & 0x80000000:
        print("writable_code", name)
PY
) || fail "cannot read the PE headers"
field() { awk -v name="$1" '$1 == name { print $2 }' <<<"$headers"; }
dll_characteristics=$(field dll)
((dll_characteristics & 0x40)) || fail "no ASLR: DYNAMIC_BASE is not set"
(($(field relocs_stripped) == 0)) || fail "no ASLR: the relocations were stripped"
((dll_characteristics & 0x100)) || fail "no DEP: NX_COMPAT is not set"
if (($(field bits) == 64)); then
  ((dll_characteristics & 0x20)) || fail "ASLR without its 64-bit range: HIGH_ENTROPY_VA is not set"
fi
writable_code=$(field writable_code)
[[ -z $writable_code ]] || fail "sections both writable and executable: $writable_code"
(($(field stamp) == 0)) || fail "the PE header carries the time it was linked ($(field stamp))"

# The build keeps the symbols beside the stripped program.
debug=$exe.debug
if [[ ! -f $debug ]]; then
  fail "no $debug beside the program"
elif ! grep -qE ' _?__stack_chk_fail$' <<<"$("$objdump" -t "$debug")"; then
  fail "no stack protector: __stack_chk_fail is not linked in"
fi

((failed == 0)) && echo "$exe: manifest, imports and hardening as Windows 7 to 11 need them"
exit "$failed"
