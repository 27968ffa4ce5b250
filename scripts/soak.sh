#!/usr/bin/env bash
# Runs a preset's tests again and again beside a load of its own, as a fresh
# `make test` has them (a compile beside the tests, and the memory and disk
# that compile and the other steps take), and lists every test that failed
# even once, with its output. A test that fails here has a cause to find.
#
#   scripts/soak.sh [--runs N] [--cold] [--no-load] PRESET [CTEST_OPTIONS...]
#
#   --runs N   how many times the preset's whole suite runs (default 10)
#   --cold     each run starts as on a fresh machine: an empty fontconfig
#              cache and home, a fresh XDG_RUNTIME_DIR and Wine prefix, and
#              the page cache dropped where the machine allows it
#   --no-load  the tests alone, for comparison
#   CTEST_OPTIONS, say -R e2e.command_line, choose among the preset's tests.
#
# The preset is built first. The tests run at make test's parallelism
# (TEST_JOBS, twice the cores). The load beside them: the default preset
# compiled over and over in a build folder of the soak's own, and stress-ng's
# CPU, memory (SOAK_VM_BYTES, default 2G) and disk workers. The load average
# is sampled through each run and reported with it. Everything is kept in
# build/soak/PRESET (SOAK_DIR): each run's CTest log and JUnit file, and each
# failure's output in failures/. To end a soak early, touch OUT/stop: the run
# under way finishes, and the report covers the runs done.
set -euo pipefail

runs=10 cold= load=1
while [[ $# -gt 0 ]]; do
  case $1 in
    --runs) runs=$2 && shift 2 ;;
    --cold) cold=1 && shift ;;
    --no-load) load= && shift ;;
    *) break ;;
  esac
done
if [[ $# -lt 1 || ! $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [--runs N] [--cold] [--no-load] PRESET [CTEST_OPTIONS...]" >&2
  exit 2
fi
preset=$1
shift
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
jobs=${TEST_JOBS:-$(($(nproc) * 2))}
out=${SOAK_DIR:-$repo/build/soak/$preset}
rm -rf "$out"
mkdir -p "$out/failures"

echo "soak: building $preset"
cmake --preset "$preset" -DBUILD_TESTING=ON -DCMAKE_COMPILE_WARNING_AS_ERROR="${TUMBRIX_WERROR:-OFF}" >/dev/null
cmake --build --preset "$preset" >"$out/build.log" 2>&1 || {
  tail -n 30 "$out/build.log" >&2
  echo "soak: the build failed; its log is $out/build.log" >&2
  exit 1
}

pids=()
scratch=$(mktemp -d)
stop_load() {
  local p
  for p in "${pids[@]}"; do
    kill -- "-$p" 2>/dev/null || kill "$p" 2>/dev/null || true
  done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
}
cleanup() {
  stop_load
  rm -rf "$scratch"
}
trap cleanup EXIT

if [[ -n $load ]]; then
  command -v stress-ng >/dev/null || {
    echo "soak: stress-ng is not installed (scripts/install-deps.sh soak installs it)" >&2
    exit 1
  }
  # A compile as make test's next step has one: the program and its tests,
  # from nothing, again and again. Each in a process group of its own, so
  # that stopping it stops its compilers too.
  set -m
  (
    while true; do
      rm -rf "$scratch/build"
      cmake --preset default -B "$scratch/build" -DBUILD_TESTING=ON >/dev/null 2>&1 || true
      cmake --build "$scratch/build" -j "$(nproc)" >/dev/null 2>&1 || true
    done
  ) &
  pids+=($!)
  mkdir -p "$scratch/stress"
  stress-ng --cpu 1 --vm 1 --vm-bytes "${SOAK_VM_BYTES:-2G}" --hdd 1 --hdd-bytes 1G \
    --temp-path "$scratch/stress" --timeout 0 --quiet &
  pids+=($!)
  set +m
  # The load is up before the first run (or as high as it gets in two minutes).
  # shellcheck source=wait.sh
  source "$repo/scripts/wait.sh"
  wait_until 120 "a load average of 4" awk '{ exit !($1 >= 4) }' /proc/loadavg || true
fi

# The one-minute load average every 5 s while a run goes: "min mean max".
sample_load() {
  while true; do
    cut -d' ' -f1 /proc/loadavg
    # The sampling period, not a wait.
    sleep 5
  done
}

echo "soak: $preset, $runs runs at --parallel $jobs${load:+, beside a compile and stress-ng}${cold:+, cold}"
done_runs=0
for ((run = 1; run <= runs; run++)); do
  if [[ -e $out/stop ]]; then
    echo "soak: stopped after $done_runs of $runs runs ($out/stop)" | tee -a "$out/runs"
    break
  fi
  environment=()
  if [[ -n $cold ]]; then
    # A home, caches and runtime folder no run had before, and a Wine prefix
    # made again by the first test that needs it.
    fresh=$scratch/cold-$run
    mkdir -p "$fresh/home" "$fresh/cache" "$fresh/config"
    mkdir -m 700 "$fresh/runtime"
    environment=(HOME="$fresh/home" XDG_CACHE_HOME="$fresh/cache" XDG_CONFIG_HOME="$fresh/config"
      XDG_RUNTIME_DIR="$fresh/runtime" TUMBRIX_WINE_TEMPLATE="$fresh/wineprefix")
    sync
    if { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
      dropped=", page cache dropped"
    else
      dropped=", page cache kept (not allowed here)"
    fi
  fi
  sample_load >"$out/load-$run" &
  sampler=$!
  start=$(date +%s)
  status=0
  env "${environment[@]}" ctest --preset "$preset" --parallel "$jobs" --output-on-failure \
    --output-junit "$out/run-$run.xml" "$@" >"$out/run-$run.log" 2>&1 || status=$?
  kill "$sampler" && wait "$sampler" 2>/dev/null || true
  summary=$(grep -E '^[0-9]+% tests passed' "$out/run-$run.log" || echo "no result (status $status)")
  read -r low mean high < <(awk 'NR == 1 || $1 < lo { lo = $1 } $1 > hi { hi = $1 } { s += $1 }
    END { printf "%.1f %.1f %.1f\n", lo, s / NR, hi }' "$out/load-$run")
  printf 'run %d: %s, %d s, load %s to %s (mean %s)%s\n' "$run" "$summary" $(($(date +%s) - start)) \
    "$low" "$high" "$mean" "${dropped:-}" | tee -a "$out/runs"
  done_runs=$run
done
stop_load

# Every test that failed in any run, with its output from that run.
python3 - "$out" "$done_runs" <<'PY'
import pathlib, re, sys
import xml.etree.ElementTree as ET

out, runs = pathlib.Path(sys.argv[1]), int(sys.argv[2])
failed = {}
for run in range(1, runs + 1):
    path = out / f"run-{run}.xml"
    if not path.exists():
        failed.setdefault("(the whole run)", []).append((run, "no JUnit file: see " + str(out / f"run-{run}.log")))
        continue
    for case in ET.parse(path).getroot().iter("testcase"):
        if case.get("status") in ("fail", "failed") or case.find("failure") is not None:
            text = case.findtext("system-out") or ""
            name = case.get("name")
            file = out / "failures" / f"{re.sub(r'[^A-Za-z0-9_.-]', '_', name)}.run{run}.txt"
            file.write_text(text)
            failed.setdefault(name, []).append((run, text))
print()
if not failed:
    print(f"soak: no test failed in {runs} runs")
    sys.exit(0)
print(f"soak: {len(failed)} tests failed at least once in {runs} runs:")
for name, fails in sorted(failed.items()):
    print(f"\n== {name}: failed in run{'s' if len(fails) > 1 else ''} "
          f"{', '.join(str(r) for r, _ in fails)} of {runs}")
    for run, text in fails:
        lines = text.rstrip().splitlines()
        print(f"-- run {run}, the last {min(len(lines), 40)} of {len(lines)} lines "
              f"(all of it: {out}/failures/):")
        print("\n".join(lines[-40:]))
sys.exit(1)
PY
