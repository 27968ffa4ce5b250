# Shell functions shared by the end-to-end scripts: the window's layout,
# finding the program's window on the X screen and waiting for the program to
# end. Sourced; the script defines `fail` and keeps the program's process id
# in `pid`.

# shellcheck source=../../scripts/wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wait.sh"

# Waits for the program to show its window, for up to 120 s (the first start
# in a fresh Wine prefix can take a long while); sets `window`. The window is
# the one `xdotool search` finds with the arguments given, by default the
# program's by its title. Returns 1 when there is none, for a `fail` that
# counts failures rather than ending the script.
find_window() {
  (($#)) || set -- --name '^Tumbrix - '
  if ! wait_until 120 "a Tumbrix window" window_or_end "$@"; then
    fail "no Tumbrix window after 120 s"
    return 1
  fi
  if [[ -z $window ]]; then
    fail "the program ended before showing its window"
    return 1
  fi
}

# Whether the window is up (`window` set) or the program has ended.
window_or_end() {
  window=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1) || true
  [[ -n $window ]] || ! kill -0 "$pid" 2>/dev/null
}

# The window's layout as the program has it, in the layout's pixels, from
# `picture_check layout` (the command given: picture_check as the platform
# runs it). Sets client_w and client_h, form_x and form_y (where the window
# stands), picture_x, picture_y, picture_w and picture_h, and `button`: each
# button's centre in the client area, "x y" by its caption.
read_layout() {
  local key a b c d rest
  declare -gA button=()
  client_w=
  # A Windows program ends its lines with CR LF.
  while read -r key a b c d rest; do
    case $key in
      client) client_w=$a client_h=$b ;;
      form) form_x=$a form_y=$b ;;
      picture) picture_x=$a picture_y=$b picture_w=$c picture_h=$d ;;
      button) button[$rest]="$((a + c / 2)) $((b + d / 2))" ;;
    esac
  done < <("$@" | tr -d '\r')
  [[ -n $client_w && ${#button[@]} -gt 0 ]] || fail "no window layout from $*"
}

# Wine draws the frame itself (scripts/wine-run.sh), so the X window is the
# whole window: the client area (read_layout), times `scale` on a dense screen,
# sits inside an even border, below the caption. Sets `border`, `client_x` and
# `client_y` from the window's geometry as `xdotool getwindowgeometry --shell`
# gives it (X, Y, WIDTH, HEIGHT).
wine_client_area() {
  local s=${scale:-1}
  border=$(((WIDTH - client_w * s) / 2))
  client_x=$((X + border))
  client_y=$((Y + HEIGHT - client_h * s - border))
}

# Waits up to $1 seconds for the program to end, failing and stopping it if
# it is still running then ($2 says after what); sets `status` to its exit
# status.
wait_for_exit() {
  if ! wait_for_end "$1" "$pid"; then
    fail "the program still running $1 s after $2"
    kill "$pid" 2>/dev/null
  fi
  status=0
  wait "$pid" || status=$?
  pid=
}
