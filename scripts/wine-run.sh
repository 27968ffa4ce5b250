#!/usr/bin/env bash
# Runs a Windows build under Wine the way its tests need it: the Wine that
# matches the program (32-bit or 64-bit, read from the program's own header),
# on the X display it is given. The prefix is made once per build
# (build/win32/wineprefix or build/win64/wineprefix, under a lock); a run
# that shares no server (see --share) gets a copy of it and a Wine server of
# its own, which end with the run. So any number of runs can go at once, none
# sees another's windows, and nothing a run started outlives it.
#
# The program is this script's own child process, not a Windows child of
# another Windows program: its exit status is the one the machine saw, even
# when Wine's own code ends it (its X display gone: the X library exits) or it
# is killed. A Windows parent would read 0 then, as Wine's server never hears
# of such an end; and Wine starts a Windows child as an orphan, out of reach
# of any Unix parent.
#
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]    runs the program, returns its status
#   scripts/wine-run.sh --env PROGRAM.exe COMMAND [ARGS...]
#                                                runs COMMAND in PROGRAM.exe's
#                                                environment; it starts Windows
#                                                programs with plain `wine`
#   scripts/wine-run.sh --can-run win32|win64    says whether this machine can run
#                                                that build under Wine; if not,
#                                                prints why and exits 77
#   scripts/wine-run.sh --share win32|win64 DIR [--screen]
#                                                starts a Wine server on a copy of
#                                                the prefix in DIR, which runs
#                                                with TUMBRIX_WINE_SHARED=DIR use;
#                                                with --screen, on a virtual X
#                                                screen of its own that they show on
#   scripts/wine-run.sh --unshare DIR            ends it (and its screen) and
#                                                removes DIR
#
# Starting a Wine server, with the services Wine starts beside it, is most of
# what a test costs: a program alone takes a tenth of it. So runs share one
# (a CTest fixture starts and ends it) wherever they cannot see each other: a
# program that opens no window needs no screen and runs beside the others on
# the server; programs that open windows share one with a screen, one at a
# time (the fixture is also their lock), each leaving nothing on the screen
# as it ends.
#
# Tests put scripts/with-xvfb.sh in front, for a screen of their own; on a
# desktop the program shows on yours. TUMBRIX_WINE_DPI=144 (say) gives the
# screen that density, as Windows' display scaling does (150 %), from a prefix
# made for it (build/win64/wineprefix-144dpi). TUMBRIX_WINE_TEMPLATE=PATH
# puts the prefixes to copy elsewhere (PATH, and PATH-144dpi for 144 dpi).
# Exit status 77 means this machine cannot run the program at all (a kernel
# without 32-bit x86 support); CTest reports it as a skip.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
skip=77

usage() {
  echo "usage: $0 PROGRAM.exe [ARGS...] | --env PROGRAM.exe COMMAND [ARGS...] | --can-run win32|win64" \
    "| --share win32|win64 DIR [--screen] | --unshare DIR" >&2
  exit 2
}

# win32 or win64, from the machine field of PROGRAM's PE header.
arch_of() {
  local pe machine
  [[ -r $1 ]] || {
    echo "wine-run: no program $1" >&2
    exit 2
  }
  pe=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  machine=$(od -An -t x2 -j $((pe + 4)) -N 2 "$1" | tr -d ' ')
  case $machine in
    014c) echo win32 ;;
    8664) echo win64 ;;
    *)
      echo "wine-run: $1 is not a 32-bit or 64-bit x86 Windows program (machine ${machine:-unknown})" >&2
      exit 2
      ;;
  esac
}

# Sets `loader` and `server` for a build, or says why this machine cannot run
# it: a missing Wine is a failure (status 1), a kernel that refuses the
# program's kind of code is a skip (status 77, with the reason in `reason`).
find_wine() {
  local out
  case $1 in
    win32)
      loader=/usr/lib/wine/wine server=/usr/lib/wine/wineserver32
      # Executing 32-bit code is the only trustworthy test: some kernels
      # claim IA-32 support in their configuration and still refuse it.
      # glibc's 32-bit loader comes with wine32 and runs in milliseconds.
      [[ -x /lib/ld-linux.so.2 ]] || {
        echo "wine-run: /lib/ld-linux.so.2 is missing: install wine32 (scripts/install-deps.sh)" >&2
        return 1
      }
      if ! out=$(/lib/ld-linux.so.2 --version 2>&1 >/dev/null); then
        reason="this machine's kernel does not run 32-bit x86 programs (/lib/ld-linux.so.2: ${out##*: }), so 32-bit Wine cannot start"
        return "$skip"
      fi
      ;;
    win64) loader=/usr/lib/wine/wine64 server=/usr/lib/wine/wineserver64 ;;
    *) usage ;;
  esac
  [[ -x $loader && -x $server ]] || {
    echo "wine-run: $loader or $server is missing: install Wine for $1 (scripts/install-deps.sh)" >&2
    return 1
  }
}

[[ $# -gt 0 ]] || usage
case $1 in
  --can-run)
    [[ $# -eq 2 ]] || usage
    status=0
    find_wine "$2" || status=$?
    ((status != skip)) || echo "$reason"
    exit "$status"
    ;;
  --env)
    [[ $# -ge 3 ]] || usage
    arch=$(arch_of "$2")
    ;;
  --share)
    [[ ($# -eq 3 || ($# -eq 4 && $4 == --screen)) && ($2 == win32 || $2 == win64) ]] || usage
    arch=$2 shared=$3 screen=${4:-}
    ;;
  --unshare)
    [[ $# -eq 2 ]] || usage
    shared=$2
    if [[ -d $shared/prefix ]]; then
      WINEPREFIX=$shared/prefix "$(cat "$shared/server")" -k 2>/dev/null || true
      WINEPREFIX=$shared/prefix "$(cat "$shared/server")" -w 2>/dev/null || true
    fi
    # The screen goes after Wine, which would otherwise see it go first.
    if [[ -s $shared/xvfb-pid ]]; then
      xvfb=$(cat "$shared/xvfb-pid")
      kill "$xvfb" 2>/dev/null || true
      # shellcheck source=wait.sh
      source "$repo/scripts/wait.sh"
      wait_for_end 60 "$xvfb" || {
        echo "wine-run: the shared screen's Xvfb ($xvfb) did not end" >&2
        exit 1
      }
    fi
    rm -rf "$shared"
    exit 0
    ;;
  *) arch=$(arch_of "$1") ;;
esac

run() {
  if [[ $1 == --env ]]; then
    shift 2
    "$@"
  else
    wine "$@"
  fi
}

status=0
find_wine "$arch" || status=$?
if ((status == skip)); then
  echo "SKIPPED: $reason" >&2
  exit "$skip"
elif ((status != 0)); then
  exit "$status"
fi

dpi=${TUMBRIX_WINE_DPI:-96}
[[ $dpi =~ ^[1-9][0-9]*$ ]] || {
  echo "wine-run: TUMBRIX_WINE_DPI=$dpi is not a number of pixels per inch" >&2
  exit 2
}
# Each density has a template of its own beside the usual one: one template
# for every density would be made again for each in turn, under the tests
# still running on it.
template=${TUMBRIX_WINE_TEMPLATE:-$repo/build/$arch/wineprefix}
((dpi == 96)) || template+=-${dpi}dpi
export WINEARCH=$arch
export WINEDEBUG=${WINEDEBUG:--all}
# Wine starts helpers with the loader it was started by; Debian's plain `wine`
# would pick the 32-bit one whenever it is installed.
export WINELOADER=$loader WINESERVER=$server
# No offers to download Mono or Gecko: nothing here needs them. No menu
# entries on this machine's desktop for the shortcuts an installer makes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# `wine`, `wine-stable` (which wineboot calls) and `wineserver` for this
# build. Wrappers, not links: Wine runs its loader again by the name it was
# started under, so it must be started by its real path.
work=$(mktemp -d)
cleanup() {
  # A screen of its own, for making the template, if that was cut short.
  [[ -z ${own_xvfb:-} ]] || kill "$own_xvfb" 2>/dev/null || true
  # Once the program has ended, what Wine started for it (its server, desktop
  # and services) goes at once, while the display is still there, rather
  # than in its own time: -k ends it all, -w waits until it is gone.
  if [[ -d $work/prefix ]]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/bin"
for name in wine wine-stable; do
  printf '#!/bin/sh\nexec %s "$@"\n' "$loader" >"$work/bin/$name"
done
printf '#!/bin/sh\nexec %s "$@"\n' "$server" >"$work/bin/wineserver"
chmod +x "$work/bin"/*
export PATH=$work/bin:$PATH

# Copies a prefix. Wine's own programs and libraries, some 650 MB of them,
# are only ever read: the copy links to them rather than copying them, and
# only the rest (the registry, the user's folders) is copied.
copy_prefix() {
  local from=$1 to=$2 dir
  mkdir "$to"
  tar -C "$from" -c --exclude=./drive_c/windows/system32 --exclude=./drive_c/windows/syswow64 \
    --exclude=./drive_c/windows/winsxs . | tar -C "$to" -x
  for dir in system32 syswow64 winsxs; do
    [[ -d $from/drive_c/windows/$dir ]] || continue
    # A temporary folder on another file system than the build's gets copies.
    cp -al "$from/drive_c/windows/$dir" "$to/drive_c/windows/" 2>/dev/null ||
      cp -a "$from/drive_c/windows/$dir" "$to/drive_c/windows/"
  done
}

# A run on the shared server (see --share) uses its prefix as it is.
if [[ -n ${TUMBRIX_WINE_SHARED:-} && -z ${shared:-} ]]; then
  [[ -d $TUMBRIX_WINE_SHARED/prefix ]] || {
    echo "wine-run: no shared Wine server in $TUMBRIX_WINE_SHARED: it is started by $0 --share" >&2
    exit 1
  }
  export WINEPREFIX=$TUMBRIX_WINE_SHARED/prefix
  # The density is the shared prefix's, and the program is told it.
  shared_dpi=$(cat "$TUMBRIX_WINE_SHARED/dpi")
  [[ -z ${TUMBRIX_WINE_DPI:-} || $TUMBRIX_WINE_DPI == "$shared_dpi" ]] || {
    echo "wine-run: TUMBRIX_WINE_DPI=$TUMBRIX_WINE_DPI, but the shared Wine server's screen has $shared_dpi dpi" >&2
    exit 2
  }
  export TUMBRIX_WINE_DPI=$shared_dpi
  if [[ -s $TUMBRIX_WINE_SHARED/display ]]; then
    DISPLAY=$(cat "$TUMBRIX_WINE_SHARED/display")
    export DISPLAY
  else
    unset DISPLAY
  fi
  status=0
  run "$@" || status=$?
  exit "$status"
fi

# The template, made by the first run that finds none; the others wait for it.
mkdir -p "$(dirname "$template")"
exec {lock}>"$template.lock"
flock "$lock"
# The mark of a finished prefix holds its density; one made for another
# density, or before prefixes had one, is made again. So is one that Wine
# would bring up to date at its next start (its setup file is newer than the
# prefix): that would rewrite its libraries, which the copies share.
if [[ $(cat "$template/.tumbrix-ready" 2>/dev/null) != "$dpi" ||
  $(tr -d '\r\n' <"$template/.update-timestamp" 2>/dev/null) != $(stat -c %Y /usr/share/wine/wine.inf 2>/dev/null) ]]; then
  echo "wine-run: creating the Wine prefix $template (a minute or so, once)" >&2
  rm -rf "$template"
  # Always on a screen, even for a run that needs none: Wine records the
  # screen's devices as it makes the prefix, and every copy starts from them.
  own_xvfb=
  if [[ -z ${DISPLAY:-} ]]; then
    # shellcheck source=xvfb.sh
    source "$repo/scripts/xvfb.sh"
    start_xvfb wine-run "$work" || exit 1
    own_xvfb=$xvfb_pid
    export DISPLAY=$xvfb_display
  fi
  WINEPREFIX=$template wineboot -i >/dev/null 2>&1
  # Wine draws window frames itself, as Windows does, instead of leaving them to
  # a window manager that a virtual screen doesn't have (and waiting for it).
  WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  # The screen's density, where Wine reads it, as Windows keeps it.
  WINEPREFIX=$template wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >/dev/null 2>&1
  WINEPREFIX=$template wineserver -w
  if [[ -n $own_xvfb ]]; then
    kill "$own_xvfb" 2>/dev/null || true
    wait "$own_xvfb" 2>/dev/null || true
    unset DISPLAY
  fi
  # Debian's Wine does not find the fonts it ships by itself: without them
  # "MS Sans Serif" falls back to a wider vector face and button captions no
  # longer fit. In the prefix's own font folder they are what Windows has.
  cp /usr/share/wine/fonts/* "$template/drive_c/windows/Fonts/"
  echo "$dpi" >"$template/.tumbrix-ready"
fi

if [[ -n ${shared:-} ]]; then
  rm -rf "$shared"
  mkdir -p "$shared"
  copy_prefix "$template" "$shared/prefix"
  flock -u "$lock"
  echo "$server" >"$shared/server"
  echo "$dpi" >"$shared/dpi"
  unset DISPLAY
  if [[ -n ${screen:-} ]]; then
    # The screen the runs show on, as with-xvfb.sh gives a run of its own.
    # shellcheck source=xvfb.sh
    source "$repo/scripts/xvfb.sh"
    start_xvfb wine-run "$shared" -screen 0 1280x1024x24 </dev/null >/dev/null || exit 1
    echo "$xvfb_pid" >"$shared/xvfb-pid"
    echo "$xvfb_display" >"$shared/display"
    export DISPLAY=$xvfb_display
  fi
  # Persistent until --unshare. Wine's services start here, on the runs'
  # display or none, and away from this test's output, which they would
  # otherwise hold open for as long as they live.
  export WINEPREFIX=$shared/prefix
  "$server" -p </dev/null >/dev/null 2>&1
  "$loader" wineboot </dev/null >/dev/null 2>&1
  exit 0
fi
copy_prefix "$template" "$work/prefix"
flock -u "$lock"
export WINEPREFIX=$work/prefix

status=0
run "$@" || status=$?
exit "$status"
