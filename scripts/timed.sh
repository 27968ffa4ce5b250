#!/usr/bin/env bash
# Runs a step of `make test` and keeps how long it took, on the clock and in
# CPU time; prints them all at the end, in the order the steps finished, with
# the tests that failed. The CPU time in all, over the cores, is the least
# time the same work could take on this machine however it were arranged.
#
#   scripts/timed.sh [--keep-going] DIR NAME COMMAND [ARGS...]
#       runs COMMAND, its status returned; with --keep-going a failure is
#       only kept for the report, and the status is 0, so the steps after
#       this one still run
#   scripts/timed.sh --report DIR
#       prints each step's time, and under each failed step its failed
#       tests; its status is 1 when a step failed
set -euo pipefail

if [[ ${1:-} == --report ]]; then
  dir=$2
  [[ -s $dir/steps ]] || exit 0
  echo
  echo "Times (the builds take turns; each preset's tests run beside the next build):"
  printf '  %-16s %6s %8s\n' "" clock CPU
  failed=()
  cpu_in_all=0
  while IFS=$'\t' read -r name seconds cpu outcome; do
    printf '  %-16s %4d s %6d s  %s\n' "$name" "$seconds" "$cpu" "$outcome"
    cpu_in_all=$((cpu_in_all + cpu))
    [[ $outcome == passed ]] || failed+=("$name")
  done <"$dir/steps"
  if [[ -s $dir/start ]]; then
    total=$(($(date +%s) - $(<"$dir/start")))
    printf '  %-16s %4d s %6d s  (on %d cores, no less than %d s)\n' "in all" \
      "$total" "$cpu_in_all" "$(nproc)" $((cpu_in_all / $(nproc)))
    # The whole machine's CPU over the run, from the kernel's own count: it
    # holds what the steps' accounts leave out (the daemons tests start, such
    # as Wine's servers and services), and whatever else the machine ran.
    if [[ -s $dir/start-cpu ]]; then
      read -r _ user nice system _ _ irq softirq _ <"$dir/start-cpu"
      before=$((user + nice + system + irq + softirq))
      read -r _ user nice system _ _ irq softirq _ < <(head -n 1 /proc/stat)
      busy=$(((user + nice + system + irq + softirq - before) / $(getconf CLK_TCK)))
      printf '  %-16s        %6d s  (the whole machine; no less than %d s)\n' "machine" "$busy" \
        $((busy / $(nproc)))
    fi
    # The gate's budget: a fresh make test on 2 cores, install included.
    budget=${TUMBRIX_TEST_BUDGET:-900}
    printf '  %-16s %4d s           (%s)\n' "budget" "$budget" \
      "$( ((total <= budget)) && echo "within it" || echo "OVER by $((total - budget)) s")"
  fi
  ((${#failed[@]})) || exit 0
  echo
  echo "Failed:"
  for name in "${failed[@]}"; do
    echo "  $name"
    log=$dir/${name// /-}.log
    [[ -s $log ]] || continue
    # CTest's own list of the tests that failed or did not run, one a line;
    # for any other step, where its output is.
    tests=$(sed -n '/^The following tests FAILED:/,/^Errors while running CTest/{
      s/^[[:space:]]*[0-9]* - /    /p }' "$log")
    echo "${tests:-    its output: $log}"
  done
  exit 1
fi
keep_going=
if [[ ${1:-} == --keep-going ]]; then
  keep_going=1
  shift
fi
if [[ $# -lt 3 ]]; then
  echo "usage: $0 [--keep-going] DIR NAME COMMAND [ARGS...] | --report DIR" >&2
  exit 2
fi
dir=$1 name=$2
shift 2
mkdir -p "$dir"
start=$(date +%s)
status=0
# The step's output, kept for the report's list of failed tests.
"$@" 2>&1 | tee "$dir/${name// /-}.log" || status=$?
outcome=passed
((status == 0)) || outcome="FAILED (status $status)"
# The CPU time of the step's processes, user and system, from the kernel's
# account of this shell's children (which holds what they waited for in turn;
# a daemon one of them left running, such as a Wine server, is not in it).
stat=$(</proc/$$/stat)
read -r -a fields <<<"${stat##*) }"
# After the name: state is field 3, the children's user and system times 16 and 17.
tick=$(getconf CLK_TCK)
cpu=$(((fields[13] + fields[14] + tick / 2) / tick))
# Lines this short are written whole, whichever step finishes at the same moment.
printf '%s\t%d\t%d\t%s\n' "$name" $(($(date +%s) - start)) "$cpu" "$outcome" >>"$dir/steps"
if [[ -n $keep_going ]]; then
  exit 0
fi
exit "$status"
