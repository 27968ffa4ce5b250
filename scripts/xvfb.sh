# Starting a virtual X server, for the scripts that need one of their own.
# Sourced; the caller stops the server (kill "$xvfb_pid") when it is done.
#
#   start_xvfb NAME FOLDER [XVFB_OPTIONS...]
#
# Starts Xvfb with the options, its log in FOLDER/xvfb.log. The server picks a
# free display number itself and says which (-displayfd), so any number of
# these can start at once. Sets xvfb_pid and xvfb_display (":N") once the
# server accepts clients; if it fails to start, says so on stderr as NAME,
# with the server's errors, and returns 1.
#
# The server never resets (-noreset). By default an X server resets when its
# last client leaves, and drops every connection that has not finished its
# greeting by then: a client that connects as the last one goes (a program
# started right after the one before it ended, which a busy server notices
# late) is turned away, and the screen seems gone in the middle of a test.

start_xvfb() {
  local name=$1 folder=$2
  shift 2
  # The server writes its display number to the pipe once it accepts clients;
  # if it fails to start, the pipe closes empty.
  mkfifo "$folder/xvfb-ready"
  Xvfb -displayfd 3 -nolisten tcp -noreset "$@" 3>"$folder/xvfb-ready" 2>"$folder/xvfb.log" &
  xvfb_pid=$!
  local number=
  read -r number <"$folder/xvfb-ready" || true
  if [[ ! $number =~ ^[0-9]+$ ]]; then
    echo "$name: Xvfb did not start:" >&2
    # Its errors, or the end of its log when it died without naming one.
    if grep -qF "(EE)" "$folder/xvfb.log"; then
      grep -F "(EE)" "$folder/xvfb.log" | head -n 5 >&2
    else
      tail -n 5 "$folder/xvfb.log" >&2
    fi
    return 1
  fi
  xvfb_display=:$number
}
