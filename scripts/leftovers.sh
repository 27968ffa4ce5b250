#!/usr/bin/env bash
# Lists what the tests of one make test left running, and fails if anything:
# every test step runs with TUMBRIX_TEST_RUN=ID in its environment, which
# everything a test starts inherits, so once the steps are over no process
# should still carry it. A process on its way out is given a little while to
# end (a Wine server lingers a moment after its last program); whatever is
# still there after that is listed, then ended, so it does not outlive the run.
#
#   scripts/leftovers.sh ID
set -euo pipefail

id=${1:?usage: $0 ID}
marked() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [[ $pid != "$$" && $pid != "$BASHPID" ]] || continue
    { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qxF "TUMBRIX_TEST_RUN=$id" && echo "$pid"
  done
  return 0
}

pids=$(marked)
if [[ -n $pids ]]; then
  # Waits for their ends, which tail notices for us; bounded as a whole.
  # shellcheck disable=SC2016,SC2086
  timeout 20 bash -c 'for pid; do tail --pid="$pid" -f /dev/null; done' - $pids 2>/dev/null || true
  pids=$(marked)
fi
if [[ -z $pids ]]; then
  echo "No test left a process behind."
  exit 0
fi
echo "Left behind by the tests (ended now):"
# shellcheck disable=SC2086
ps -o pid=,etimes=,args= -p "$(echo $pids | tr ' ' ,)" | sed 's/^/  /' | cut -c1-200
# shellcheck disable=SC2086
kill -KILL $pids 2>/dev/null || true
exit 1
