#!/usr/bin/env bash
# The display taken away under the program at each moment of its life: its X
# server, or its Wayland compositor, killed (SIGKILL) or stopped (SIGTERM).
# Whatever the moment, the program must end by itself with status 1 and one
# line on stderr saying the display went away: no signal, no core file, no
# sanitizer report, no hang. TUMBRIX_LOST_DISPLAY_LINE, where set, is the
# line's pattern: the toolkit's own, in a build that cannot tell.
#
#   tests/qt/lost_display.sh x11|wayland DRIVER [MOMENT...]
#
# DRIVER is lost_display_driver, which takes the window to the moment and says
# "ready" when it is there. Each case has a server of its own: an Xvfb, or a
# headless weston started by scripts/weston-run.sh.
set -uo pipefail

system=$1 driver=$2
[[ $driver == /* || $system == --inside-weston ]] || driver=$PWD/$driver
shift 2
moments=("$@")
((${#moments[@]})) || moments=(idle running paused sheet message startup)
signals=(KILL TERM)
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
# shellcheck source=../../scripts/wait.sh
source "$scripts/wait.sh"
here=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

# How long the program may take to end once its display is gone before it
# counts as hung. The program itself takes a few milliseconds; this is only
# the bound after which the test gives up on it.
hang_bound=20

# One case, on the server the caller started; SERVER_PID is that server.
# Prints "ok ..." or "FAIL ..." and returns 0 or 1.
run_case() {
  local moment=$1 signal=$2 server_pid=$3
  local work
  work=$(mktemp -d)
  # Core files, if any, land in the program's folder (kernel.core_pattern
  # permitting): the folder is looked at after.
  ulimit -c unlimited
  mkfifo "$work/in"
  exec {in}<>"$work/in"
  (cd "$work" && exec "$driver" "$moment") <&$in >"$work/out" 2>"$work/err" &
  local pid=$!
  ready_or_end() {
    grep -qx ready "$work/out" || ! kill -0 "$pid" 2>/dev/null
  }
  wait_until 60 "the driver to say ready" ready_or_end
  if ! grep -qx ready "$work/out"; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "FAIL ($moment, $signal): never reached the moment; stderr:"
    sed 's/^/  /' "$work/err"
    rm -rf "$work"
    return 1
  fi

  local start end status
  start=$(date +%s%N)
  kill -"$signal" "$server_pid"
  # At start-up the program goes on to make its window once the display is gone.
  [[ $moment != startup ]] || echo go >&$in
  # The program's end, or the time it has.
  local hung=
  wait_for_end "$hang_bound" "$pid" || hung=1
  end=$(date +%s%N)
  [[ -z $hung ]] || kill -KILL "$pid" 2>/dev/null
  status=0
  { wait "$pid"; } 2>/dev/null || status=$?
  exec {in}>&-
  local ms=$(((end - start) / 1000000))

  local bad=()
  if [[ -n $hung ]]; then
    bad+=("still running ${hang_bound} s after the display went")
  elif ((status > 128)); then
    bad+=("ended by signal $((status - 128))")
  elif ((status != 1)); then
    bad+=("exit status $status, expected 1")
  fi
  local cores
  cores=$(find "$work" -maxdepth 1 -name 'core*' -printf '%f ')
  [[ -z $cores ]] || bad+=("left a core file: $cores")
  local lines
  lines=$(grep -c . "$work/err")
  ((lines == 1)) || bad+=("$lines lines on stderr, expected one")
  grep -qE "${TUMBRIX_LOST_DISPLAY_LINE:-^[^ ]+: the (X server|Wayland compositor) went away}" \
    "$work/err" || bad+=("no clear line saying the display went away")
  if ((${#bad[@]})); then
    local joined
    joined=$(printf '; %s' "${bad[@]}")
    echo "FAIL ($moment, $signal): ${joined:2}; stderr:"
    sed 's/^/  /' "$work/err"
    rm -rf "$work"
    return 1
  fi
  echo "ok ($moment, $signal): status 1 after $ms ms: $(head -n 1 "$work/err")"
  rm -rf "$work"
}

# The X server for one case: started here, killed by the case.
x11_case() {
  local work status
  work=$(mktemp -d)
  # shellcheck source=../../scripts/xvfb.sh
  source "$scripts/xvfb.sh"
  if ! start_xvfb lost_display "$work" -screen 0 1024x768x24; then
    rm -rf "$work"
    return 1
  fi
  DISPLAY=$xvfb_display QT_QPA_PLATFORM=xcb run_case "$1" "$2" "$xvfb_pid"
  status=$?
  kill -KILL "$xvfb_pid" 2>/dev/null
  { wait "$xvfb_pid"; } 2>/dev/null
  rm -rf "$work"
  return $status
}

# Inside weston-run.sh, which says which weston is ours.
if [[ $system == --inside-weston ]]; then
  run_case "${moments[0]}" "${moments[1]}" "$TUMBRIX_WESTON_PID"
  exit
fi

failures=0
for moment in "${moments[@]}"; do
  for signal in "${signals[@]}"; do
    case $system in
      x11) x11_case "$moment" "$signal" || failures=$((failures + 1)) ;;
      wayland)
        "$scripts/weston-run.sh" "$here" --inside-weston "$driver" "$moment" "$signal" ||
          failures=$((failures + 1))
        ;;
      *)
        echo "usage: $0 x11|wayland DRIVER [MOMENT...]" >&2
        exit 2
        ;;
    esac
  done
done
exit $((failures > 0))
