#!/usr/bin/env bash
# Runs a step of `make test` and keeps how long it took; prints them all at the
# end, in the order the steps finished.
#
#   scripts/timed.sh DIR NAME COMMAND [ARGS...]   runs COMMAND, its status returned
#   scripts/timed.sh --report DIR                 prints each step's time
set -euo pipefail

if [[ ${1:-} == --report ]]; then
  dir=$2
  [[ -s $dir/steps ]] || exit 0
  echo
  echo "Times (the builds take turns; each preset's tests run beside the next build):"
  while IFS=$'\t' read -r name seconds outcome; do
    printf '  %-16s %4d s  %s\n' "$name" "$seconds" "$outcome"
  done <"$dir/steps"
  if [[ -s $dir/start ]]; then
    printf '  %-16s %4d s\n' "in all" $(($(date +%s) - $(<"$dir/start")))
  fi
  exit 0
fi
if [[ $# -lt 3 ]]; then
  echo "usage: $0 DIR NAME COMMAND [ARGS...] | --report DIR" >&2
  exit 2
fi
dir=$1 name=$2
shift 2
mkdir -p "$dir"
start=$(date +%s)
status=0
"$@" || status=$?
outcome=passed
((status == 0)) || outcome="FAILED (status $status)"
# Lines this short are written whole, whichever step finishes at the same moment.
printf '%s\t%d\t%s\n' "$name" $(($(date +%s) - start)) "$outcome" >>"$dir/steps"
exit "$status"
