#!/usr/bin/env bash
# Runs the Windows build under Wine the way its tests need it: in a 32-bit
# prefix of its own (made on first use), on a private virtual X server unless
# TUMBRIX_WINE_DISPLAY names one, and one caller at a time, since every caller
# shares the prefix's wineserver.
#
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]    runs the program, returns its status
#   scripts/wine-run.sh --env COMMAND [ARGS...]  runs COMMAND in that environment;
#                                                it starts programs with plain `wine`
#
# WINEPREFIX defaults to build/win32/wineprefix.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [[ $# -eq 0 || ($1 == --env && $# -eq 1) ]]; then
  echo "usage: $0 PROGRAM.exe [ARGS...] | --env COMMAND [ARGS...]" >&2
  exit 2
fi

run() {
  if [[ $1 == --env ]]; then
    shift
    "$@"
  else
    wine "$@"
  fi
}

# Called from inside a run (an end-to-end test starting the program, say):
# everything is set up already.
if [[ -n ${TUMBRIX_WINE_ACTIVE:-} ]]; then
  run "$@"
  exit
fi

export WINEPREFIX=${WINEPREFIX:-$repo/build/win32/wineprefix}
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No offers to download Mono or Gecko: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [[ -z ${TUMBRIX_WINE_LOCKED:-} ]]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec {lock}>"$WINEPREFIX.lock"
  flock "$lock"
  export TUMBRIX_WINE_LOCKED=1
fi

if [[ -n ${TUMBRIX_WINE_DISPLAY:-} ]]; then
  export DISPLAY=$TUMBRIX_WINE_DISPLAY
elif [[ -z ${TUMBRIX_WINE_XVFB:-} ]]; then
  # A fresh screen per run: nothing else on it, the same size everywhere.
  TUMBRIX_WINE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

if [[ ! -e $WINEPREFIX/.tumbrix-ready ]]; then
  echo "wine-run: creating the Wine prefix $WINEPREFIX (a minute or so, once)" >&2
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  # Wine draws window frames itself, as Windows does, instead of leaving them to
  # a window manager that a virtual screen doesn't have (and waiting for it).
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.tumbrix-ready"
fi

export TUMBRIX_WINE_ACTIVE=1
status=0
run "$@" || status=$?
# Let the prefix's helper processes end while their display is still there.
wineserver -w
exit "$status"
