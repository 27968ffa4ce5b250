#!/usr/bin/env bash
# The Windows program under Wine with a user clicking at random: Start, Step,
# EXIT, Show Pattern and the close box, at random moments and sometimes several
# at once, on a fresh start of the program for each sequence. Whatever the
# order, the program stays up until EXIT or the close box and then ends with
# status 0 in good time. The sequences follow from the seed.
#
#   tests/e2e/click_storm.sh TUMBRIX.exe PICTURE_CHECK.exe [SEED [SEQUENCES]]
#
# Runs under scripts/wine-run.sh --env, on the X screen it is given; the
# window's layout comes from the build's picture_check.
set -euo pipefail

if [[ $# -lt 2 || $# -gt 4 ]]; then
  echo "usage: $0 TUMBRIX.exe PICTURE_CHECK.exe [SEED [SEQUENCES]]" >&2
  exit 2
fi
exe=$1
check=$2
seed=${3:-1}
sequences=${4:-4}
RANDOM=$seed
pid=
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

sequence=0
fail() {
  echo "FAIL (seed $seed, sequence $sequence): $*" >&2
  exit 1
}
# shellcheck source=program.sh
source "$(dirname "$0")/program.sh"

# Starts the program and finds its window, and on it the client area and the
# caption's close box, at the caption's right-hand end.
start_program() {
  wine "$exe" &
  pid=$!
  find_window
  eval "$(xdotool getwindowgeometry --shell "$window")"
  wine_client_area
  local caption=$((client_y - Y - border))
  close_box=($((X + WIDTH - border - caption / 2 - 2)) $((Y + border + caption / 2)))
}

# Button centres in the client area, by caption (`button`).
read_layout wine "$check" layout
# Each a word: Show_Pattern is the button "Show Pattern".
actions=(Start Step Step Show_Pattern)
quits=(EXIT close_box)

# Queues a click; xdotool returns at once, so clicks sent without a pause
# between them arrive together.
press() {
  if [[ $1 == close_box ]]; then
    xdotool mousemove "${close_box[0]}" "${close_box[1]}" click 1
  else
    local at=(${button[${1//_/ }]})
    xdotool mousemove $((client_x + at[0])) $((client_y + at[1])) click 1
  fi
}

for ((sequence = 1; sequence <= sequences; sequence++)); do
  start_program
  clicks=$((3 + RANDOM % 13))
  log=()
  quit=
  for ((c = 0; c < clicks && !quit; c++)); do
    # A user's pause between clicks, the thing varied here (not a wait); now
    # and then none at all, so that several clicks form one batch.
    ((RANDOM % 3 == 0)) || sleep "0.$((RANDOM % 400 + 100))"
    kill -0 "$pid" 2>/dev/null || fail "the program ended by itself after: ${log[*]}"
    # Mostly the other buttons; one click in ten quits, by EXIT or the close box.
    if ((RANDOM % 10 == 0)); then
      action=${quits[RANDOM % 2]}
    else
      action=${actions[RANDOM % ${#actions[@]}]}
    fi
    log+=("$action")
    press "$action"
    [[ $action == EXIT || $action == close_box ]] && quit=1
  done
  if [[ -z $quit ]]; then
    action=${quits[RANDOM % 2]}
    log+=("$action")
    press "$action"
  fi
  # A Start queued behind EXIT still plays its whole run before the end.
  wait_for_exit 60 "the clicks: ${log[*]}"
  ((status == 0)) || fail "exit status $status after: ${log[*]}"
  echo "sequence $sequence: ${log[*]}: ended with status 0"
done
