#!/usr/bin/env bash
# Runs every benchmark side by side on a virtual X server of its own (and the
# present and whole-run ones also on a Wayland compositor of their own), prints
# the table of ratios and writes it into README.md between the bench markers
# (bench/RESULTS.md when there is no README.md).
#
#   bench/run.sh [BUILD_DIR]        BUILD_DIR defaults to build/bench
#   bench/run.sh --qt-interface PRIVATE_BUILD PUBLIC_BUILD
#
# The second form measures only presenting and the whole run, on X and on
# Wayland, for a build with Qt's private interface beside one without
# (TUMBRIX_QT_PRIVATE=OFF; `make bench-public`), their runs alternating, and
# writes that table into README.md between the qt-interface markers.
#
# The Windows builds' whole run is measured under Wine, from
# build/win64/bench/free_run_bench.exe and build/win32/bench/free_run_bench.exe
# where they are built (`make bench` builds them); a build this machine cannot
# run gets a row saying why.
#
# TUMBRIX_BENCH_REPETITIONS (default 5) and TUMBRIX_BENCH_LAUNCHES (default 21)
# set how many times each measure is taken; the table shows medians, with the
# minimum and maximum beside them.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
mode=all
if [[ ${1:-} == --qt-interface ]]; then
  mode=qt-interface
  private_build=$(cd "$2" && pwd)
  public_build=$(cd "$3" && pwd)
  build=$private_build
else
  build=$(cd "${1:-$root/build/bench}" && pwd)
fi
reps=${TUMBRIX_BENCH_REPETITIONS:-5}
launches=${TUMBRIX_BENCH_LAUNCHES:-21}

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A white root, so that first_paint can tell a mapped window from a painted one.
# shellcheck source=../scripts/xvfb.sh
source "$root/scripts/xvfb.sh"
start_xvfb bench "$work" -screen 0 1280x1024x24 -wr || exit 1
export DISPLAY=$xvfb_display

load_before=$(cut -d' ' -f1-3 /proc/loadavg)

median() {
  sort -g | awk '{ v[NR] = $1 }
    END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# A field of the benchmarks whose name starts with a prefix: every
# repetition's value, or their median.
gvalues() {
  jq -r --arg name "$2" --arg field "$3" '.benchmarks[] | select(.run_name | startswith($name))
    | select(.run_type == "iteration") | .[$field]' "$1"
}
gbench() { gvalues "$@" | median; }
# "min–max" of the values on stdin, each as FORMAT of value * SCALE + OFFSET.
spread() {
  sort -g | awk -v fmt="$1" -v scale="${2:-1}" -v offset="${3:-0}" '
    NR == 1 { lo = $1 } { hi = $1 }
    END { printf "(" fmt "–" fmt ")", lo * scale + offset, hi * scale + offset }'
}
# The X server's CPU time so far, in seconds: it does the drawing the program
# asks for, so it is counted beside the program's.
ticks_per_s=$(getconf CLK_TCK)
server_cpu() { awk -v hz="$ticks_per_s" '{ print ($14 + $15) / hz }' "/proc/$xvfb_pid/stat"; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
# "met" or a marked "not met": calc's condition, true when the goal is met.
verdict() {
  if [[ $(awk "BEGIN { print ($1) ? 1 : 0 }") == 1 ]]; then echo met; else echo '**not met**'; fi
}

# Runs a benchmark program with its diagnostics in a log, shown if it fails.
logged() {
  local log=$work/$1.log
  shift
  "$@" 2>"$log" || { echo "bench: $1 failed:" >&2; cat "$log" >&2; exit 1; }
}

# Writes REPORT into README.md between MARKER's begin and end comments (a
# section of its own with TITLE where there are none yet), or into
# bench/RESULTS.md where there is no README.md.
write_report() {
  local marker=$1 title=$2 report=$3
  local readme=$root/README.md
  if [[ -f $readme ]]; then
    if ! grep -q "<!-- $marker:begin -->" "$readme"; then
      printf '\n## %s\n\n<!-- %s:begin -->\n<!-- %s:end -->\n' "$title" "$marker" "$marker" >>"$readme"
    fi
    printf '%s\n' "$report" >"$work/report.md"
    awk -v report="$work/report.md" -v begin="<!-- $marker:begin -->" -v end="<!-- $marker:end -->" '
      $0 == begin { print; while ((getline line < report) > 0) print line; skip = 1; next }
      $0 == end { skip = 0 }
      !skip { print }' "$readme" >"$work/README.md"
    cat "$work/README.md" >"$readme"
    echo "bench: wrote the table into README.md" >&2
  else
    printf '# %s\n\n%s\n' "$title" "$report" >>"$root/bench/RESULTS.md"
    echo "bench: wrote the table into bench/RESULTS.md" >&2
  fi
}

gbench_args=(--benchmark_enable_random_interleaving=true --benchmark_format=json)

# Runs a command on a Qt platform: on Wayland, on a headless weston of its own.
on() {
  local platform=$1
  shift
  if [[ $platform == wayland ]]; then
    "$root/scripts/weston-run.sh" "$@"
  else
    QT_QPA_PLATFORM=$platform "$@"
  fi
}

if [[ $mode == qt-interface ]]; then
  # Each build's present and whole-run measures, on each platform, the two
  # builds taking turns so that a change in the machine's load falls on both.
  for platform in xcb wayland; do
    for round in 1 2; do
      for b in private public; do
        dir=${b}_build
        echo "bench: present and a whole run, $platform, $b interface, round $round" >&2
        logged "present_${platform}_${b}_$round" on "$platform" "${!dir}/bench/present_bench" \
          --benchmark_repetitions="$reps" "${gbench_args[@]}" \
          >"$work/present_${platform}_${b}_$round.json"
        logged "free_run_${platform}_${b}_$round" on "$platform" "${!dir}/bench/free_run_bench" \
          "$reps" >"$work/free_run_${platform}_${b}_$round.txt"
      done
    done
  done
  # Every repetition of both rounds of a build on a platform.
  presents() {
    for round in 1 2; do
      gvalues "$work/present_$1_$2_$round.json" "BM_Frame/$3" cpu_time
    done
  }
  runs() {
    awk -v key="$3" '$1 == key { for (i = 2; i <= NF; ++i) print $i }' \
      "$work/free_run_$1_$2_1.txt" "$work/free_run_$1_$2_2.txt"
  }
  row() {
    local platform=$1 name=$2 b idle present frame_ms extra_us
    for b in private public; do
      idle=$(presents "$platform" "$b" idle | median)
      present=$(calc %.0f "$(presents "$platform" "$b" present | median) - $idle")
      frame_ms=$(calc %.3f "$(runs "$platform" "$b" run_wall_s | median) * 1000 / 512")
      extra_us=$(calc %.0f "$(runs "$platform" "$b" run_extra_cpu_s | median) * 1e6 / 512")
      echo "| $name | $b | $present µs $(presents "$platform" "$b" present | spread %.0f 1 "-$idle") | $frame_ms ms $(runs "$platform" "$b" run_wall_s | spread %.3f 1.953125) | +$extra_us µs $(runs "$platform" "$b" run_extra_cpu_s | spread %+.0f 1953.125) |"
    done
  }
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)
  qt_version=$(pkg-config --modversion Qt6Core 2>/dev/null || echo 6)
  report=$(cat <<END
| Window system | Qt's interface | Present and pending events, CPU per frame: median (min–max) | A run's frame, wall time (5 ms of it asleep) | A run's CPU per frame over the idle window |
|---|---|---:|---:|---:|
$(row wayland "Wayland (weston, headless)")
$(row xcb "X (Xvfb)")

Measured by \`make bench-public\` on $(date -u +%Y-%m-%d): $(nproc) cores, Qt $qt_version, load average
$load_before before and $load_after after; medians of $((2 * reps)) repetitions per build, in two
rounds that alternate the builds. *private* is the default build; *public* is built with
\`TUMBRIX_QT_PRIVATE=OFF\`. The measures are those of the Performance table below.
END
)
  echo
  echo "$report"
  write_report bench-qt-interface "Qt's private interface, measured" "$report"
  exit 0
fi

echo "bench: frame step against 128 row copies" >&2
logged frame_step "$build/bench/frame_step_bench" --benchmark_repetitions=$((2 * reps)) \
  "${gbench_args[@]}" >"$work/frame_step.json"
step_ns=$(gbench "$work/frame_step.json" BM_FrameStep cpu_time)
rows_ns=$(gbench "$work/frame_step.json" BM_RowCopies cpu_time)
core_allocs=$(gbench "$work/frame_step.json" BM_FrameStep allocs_per_frame)

for platform in xcb wayland offscreen; do
  echo "bench: present and pending events, $platform" >&2
  server_before=$(server_cpu)
  logged "present_$platform" on "$platform" "$build/bench/present_bench" \
    --benchmark_repetitions="$reps" "${gbench_args[@]}" >"$work/present_$platform.json"
  [[ $platform != xcb ]] || xcb_present_server_s=$(calc %.6f "$(server_cpu) - $server_before")
done
present_cpu() { gbench "$work/present_$1.json" BM_Frame/present cpu_time; }
idle_cpu() { gbench "$work/present_$1.json" BM_Frame/idle cpu_time; }
xcb_idle_us=$(idle_cpu xcb)
xcb_present_us=$(calc %.0f "$(present_cpu xcb) - $xcb_idle_us")
wayland_idle_us=$(idle_cpu wayland)
wayland_present_us=$(calc %.0f "$(present_cpu wayland) - $wayland_idle_us")
offscreen_idle_us=$(idle_cpu offscreen)
offscreen_present_us=$(calc %.0f "$(present_cpu offscreen) - $offscreen_idle_us")
present_frames=$(gvalues "$work/present_xcb.json" BM_Frame/present iterations | awk '{ n += $1 } END { print n }')
xcb_server_us=$(calc %.0f "$xcb_present_server_s * 1e6 / $present_frames")
# The present rows' spread: every repetition less the median of the frames without a draw.
present_spread() {
  gvalues "$work/present_$1.json" BM_Frame/present cpu_time | spread %.0f 1 "-$2"
}
xcb_allocs=$(gbench "$work/present_xcb.json" BM_Frame/present allocs_per_frame)
wayland_allocs=$(gbench "$work/present_wayland.json" BM_Frame/present allocs_per_frame)
offscreen_allocs=$(gbench "$work/present_offscreen.json" BM_Frame/present allocs_per_frame)

for platform in xcb wayland; do
  echo "bench: a whole run against bare sleeps, $platform" >&2
  server_before=$(server_cpu)
  logged "free_run_$platform" on "$platform" "$build/bench/free_run_bench" "$reps" \
    >"$work/free_run_$platform.txt"
  [[ $platform != xcb ]] || xcb_run_server_s=$(calc %.6f "$(server_cpu) - $server_before")
done
# A field of free_run_bench's output on a platform: every repetition, or their median.
free_runs() { awk -v key="$2" '$1 == key { for (i = 2; i <= NF; ++i) print $i }' "$work/free_run_$1.txt"; }
free_run() { free_runs "$@" | median; }
bare_wall=$(free_run xcb bare_wall_s)
run_wall=$(free_run xcb run_wall_s)
idle_cpu_s=$(free_run xcb idle_cpu_s)
run_extra_cpu=$(free_run xcb run_extra_cpu_s)
wayland_bare_wall=$(free_run wayland bare_wall_s)
wayland_run_wall=$(free_run wayland run_wall_s)
wayland_idle_cpu_s=$(free_run wayland idle_cpu_s)
wayland_run_extra_cpu=$(free_run wayland run_extra_cpu_s)
run_server_us=$(calc %.0f "$xcb_run_server_s * 1e6 / ($reps * 512)")

# Under Wine, on a virtual X server of its own (scripts/wine-run.sh): the same
# whole run against 512 bare Sleep(5) calls in the same process.
wine_rows=
for arch in win64 win32; do
  bits=${arch#win}
  exe=$root/build/$arch/bench/free_run_bench.exe
  [[ -f $exe ]] || continue
  if ! reason=$("$root/scripts/wine-run.sh" --can-run "$arch"); then
    wine_rows+="| Whole run of 512 frames, wall time, Wine, $bits-bit | not measured: ${reason:-Wine is missing} | | | | |"$'\n'
    continue
  fi
  echo "bench: a whole run against bare sleeps, Wine, $bits-bit" >&2
  # A Windows program ends its lines with CR LF.
  logged "free_run_$arch" "$root/scripts/with-xvfb.sh" -- "$root/scripts/wine-run.sh" "$exe" "$reps" | tr -d '\r' >"$work/free_run_$arch.txt"
  bare=$(free_run "$arch" bare_wall_s)
  wall=$(free_run "$arch" run_wall_s)
  ratio=$(calc %.3f "$wall / $bare")
  extra_us=$(calc %.0f "$(free_run "$arch" run_extra_cpu_s) * 1e6 / 512")
  idle_us=$(calc %.0f "$(free_run "$arch" idle_cpu_s) * 1e6 / 512")
  wine_rows+="| Whole run of 512 frames, wall time, Wine, $bits-bit | $(calc %.3f "$wall") s $(free_runs "$arch" run_wall_s | spread %.3f) | 512 bare Sleep(5) calls: $(calc %.3f "$bare") s | ${ratio}× | ≤ 1.03× | $(verdict "$ratio <= 1.03") |"$'\n'
  wine_rows+="| Whole run, CPU per frame over an idle window, Wine, $bits-bit | +$extra_us µs $(free_runs "$arch" run_extra_cpu_s | spread %+.0f 1953.125) | the idle window: $idle_us µs per frame | | | |"$'\n'
done

echo "bench: start-up and peak memory against a bare window" >&2
launch() { QT_QPA_PLATFORM=xcb logged "first_paint" "$build/bench/first_paint" "$1"; }
# The first launches fill the font and file caches; they are not counted.
launch "$build/tumbrix" >/dev/null
launch "$build/bench/bare_window" >/dev/null
: >"$work/tumbrix.txt"
: >"$work/bare.txt"
for i in $(seq "$launches"); do
  # Alternating which starts first spreads any drift in load over both.
  if ((i % 2)); then
    launch "$build/tumbrix" >>"$work/tumbrix.txt"
    launch "$build/bench/bare_window" >>"$work/bare.txt"
  else
    launch "$build/bench/bare_window" >>"$work/bare.txt"
    launch "$build/tumbrix" >>"$work/tumbrix.txt"
  fi
done
fields() { awk -v key="$2" '{ for (i = 1; i < NF; ++i) if ($i == key) print $(i + 1) }' "$1"; }
field() { fields "$@" | median; }
tumbrix_ms=$(field "$work/tumbrix.txt" startup_ms)
bare_ms=$(field "$work/bare.txt" startup_ms)
tumbrix_kb=$(field "$work/tumbrix.txt" maxrss_kb)
bare_kb=$(field "$work/bare.txt" maxrss_kb)

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
wine_version=$(/usr/lib/wine/wine64 --version 2>/dev/null || /usr/lib/wine/wine --version 2>/dev/null || echo Wine)
cpu_model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
qt_version=$(pkg-config --modversion Qt6Core 2>/dev/null || echo 6)

step_ratio=$(calc %.2f "$step_ns / $rows_ns")
wall_ratio=$(calc %.3f "$run_wall / $bare_wall")
wayland_wall_ratio=$(calc %.3f "$wayland_run_wall / $wayland_bare_wall")
startup_ratio=$(calc %.2f "$tumbrix_ms / $bare_ms")
memory_ratio=$(calc %.2f "$tumbrix_kb / $bare_kb")

table=$(cat <<EOF
| Measure | Tumbrix: median (min–max) | Measured against, in the same run | Ratio | Goal | |
|---|---:|---|---:|---|---|
| Frame step, CPU per frame | $(calc %.2f "$step_ns / 1000") µs $(gvalues "$work/frame_step.json" BM_FrameStep cpu_time | spread %.2f 0.001) | 128 copies of cached 768-byte rows: $(calc %.2f "$rows_ns / 1000") µs | ${step_ratio}× | ≤ 1.5× | $(verdict "$step_ratio <= 1.5") |
| Present and pending events, CPU per frame, Xvfb | $xcb_present_us µs $(present_spread xcb "$xcb_idle_us") | a frame that presents nothing: $(calc %.0f "$xcb_idle_us") µs, subtracted | | ≤ 150 µs | $(verdict "$xcb_present_us <= 150") |
| Present and pending events, CPU per frame, Wayland | $wayland_present_us µs $(present_spread wayland "$wayland_idle_us") | a frame that presents nothing: $(calc %.0f "$wayland_idle_us") µs, subtracted | | ≤ 60 µs | $(verdict "$wayland_present_us <= 60") |
| Present and pending events, CPU per frame, offscreen | $offscreen_present_us µs $(present_spread offscreen "$offscreen_idle_us") | a frame that presents nothing: $(calc %.0f "$offscreen_idle_us") µs, subtracted | | | |
| The X server's CPU per presented frame, Xvfb | $xcb_server_us µs | | | | |
| Whole run of 512 frames, wall time, Xvfb | $(calc %.3f "$run_wall") s $(free_runs xcb run_wall_s | spread %.3f) | 512 sleeps of 5 ms: $(calc %.3f "$bare_wall") s | ${wall_ratio}× | ≤ 1.03× | $(verdict "$wall_ratio <= 1.03") |
| Whole run, CPU time over an idle window, Xvfb | +$(calc %.3f "$run_extra_cpu") s $(free_runs xcb run_extra_cpu_s | spread %+.3f) | the idle window, 512 frames: $(calc %.3f "$idle_cpu_s") s | | ≤ +0.10 s | $(verdict "$run_extra_cpu <= 0.10") |
| The X server's CPU during the whole-run measures, per run frame, Xvfb | $run_server_us µs | | | | |
| Whole run of 512 frames, wall time, Wayland | $(calc %.3f "$wayland_run_wall") s $(free_runs wayland run_wall_s | spread %.3f) | 512 sleeps of 5 ms: $(calc %.3f "$wayland_bare_wall") s | ${wayland_wall_ratio}× | ≤ 1.02× | $(verdict "$wayland_wall_ratio <= 1.02") |
| Whole run, CPU time over an idle window, Wayland | +$(calc %.3f "$wayland_run_extra_cpu") s $(free_runs wayland run_extra_cpu_s | spread %+.3f) | the idle window, 512 frames: $(calc %.3f "$wayland_idle_cpu_s") s | | ≤ +0.05 s | $(verdict "$wayland_run_extra_cpu <= 0.05") |
${wine_rows}| Start-up to the first painted window | $(calc %.1f "$tumbrix_ms") ms $(fields "$work/tumbrix.txt" startup_ms | spread %.1f) | a bare Qt window: $(calc %.1f "$bare_ms") ms | ${startup_ratio}× | ≤ 1.15× | $(verdict "$startup_ratio <= 1.15") |
| Peak memory (max RSS) | $(calc %.1f "$tumbrix_kb / 1024") MiB $(fields "$work/tumbrix.txt" maxrss_kb | spread %.1f 0.0009765625) | a bare Qt window: $(calc %.1f "$bare_kb / 1024") MiB | ${memory_ratio}× | ≤ 1.10× | $(verdict "$memory_ratio <= 1.10") |
| Heap allocations per frame, core | $(calc %.0f "$core_allocs") | | | 0 | $(verdict "$core_allocs == 0") |
| Heap allocations per frame, present and events, Xvfb | $(calc %.1f "$xcb_allocs") $(gvalues "$work/present_xcb.json" BM_Frame/present allocs_per_frame | spread %.1f) | | | 0 | $(verdict "$xcb_allocs == 0") |
| Heap allocations per frame, present and events, Wayland | $(calc %.1f "$wayland_allocs") $(gvalues "$work/present_wayland.json" BM_Frame/present allocs_per_frame | spread %.1f) | | | ≤ 3 | $(verdict "$wayland_allocs <= 3") |
| Heap allocations per frame, present and events, offscreen | $(calc %.1f "$offscreen_allocs") | | | | |
EOF
)

notes=$(cat <<EOF
Measured by \`make bench\` on $(date -u +%Y-%m-%d): $(nproc) cores ($cpu_model),
Qt $qt_version, load average $load_before before and $load_after after. Medians of $reps
repetitions ($((2 * reps)) for the frame step, $launches launches for start-up and memory). CPU time
is the whole process's, every thread included (\`CLOCK_PROCESS_CPUTIME_ID\`), so it moves with
what else the machine is running. The X server's CPU time (from \`/proc\`, in ticks of
1/$ticks_per_s s) is read around the present and whole-run measures on X and divided by the
presented frames, and by the runs' frames (the bare sleeps and the idle window in between add
little).

- **Frame step** (\`bench/frame_step_bench\`): \`tumbrix::FrameStep\` over frames 0 to 511 against
  what any frame must do: 128 \`memcpy\`s of 768-byte rows from a bank of 18 rows kept in the cache.
- **Present and pending events** (\`bench/present_bench\`): on the real window, frames paced as a run
  paces them (frame step, \`TCanvas::Draw\`, \`ProcessMessages\`, 5 ms sleep), less the same frames
  without the draw. \`Draw\` converts the rows into the window's retained surface. On X that
  surface is memory shared with the server, and one small request puts the picture's rectangle
  on the window; the server marks each put done in the same memory, so the next frame waits only
  if the server is behind. On Wayland (weston 10, headless, its pixman renderer; like the X
  server's, the compositor's CPU time is not counted) the picture has a subsurface of its own:
  the rows are converted into one of its two shared buffers and committed at most once per frame
  the compositor draws, the latest frame going out when the compositor asks for the next. On the
  offscreen platform the rows are copied into the toolkit's backing store and flushed.
- **Whole run** (\`bench/free_run_bench\`): Start clicked with \`TestProbe::PostClick\`, timed until
  \`Running\` is false. The idle window is the same window handling its events at the same pace for
  512 frames; bare sleeps, idle window and run alternate. On X and on Wayland, and each Windows
  build under Wine ($wine_version), on a virtual X server of its own, at 96 dpi: there the
  program's CPU time is what Windows reports for the process (\`GetProcessTimes\`, in steps of
  10 ms: about 20 µs per frame of a run); the X server's and Wine's own server's are not counted.
- **Start-up and memory** (\`bench/first_paint\`, \`bench/bare_window.cpp\`): each program is
  started on the X server and watched from outside, by reading two of its pixels, until its picture
  area is black and a button face is drawn; the time is taken from the start of the process. After
  300 ms more it is stopped and its peak resident set read. The bare window is a plain Qt window of
  the same size, place and colour with four push buttons.
- **Allocations**: calls of malloc, calloc and realloc anywhere in the process during frames 2 to 512
  (core: during \`FrameStep\`; present: during \`Draw\` and \`ProcessMessages\`). On X nothing is
  allocated per frame, which \`tests/qt/x11_present_test.cpp\` also proves on a shown window; the
  offscreen platform, which has no screen, allocates two update regions in its own flush. On
  Wayland the Wayland client library allocates for every request it sends: a commit (attach,
  damage, frame callback, commit) and the callback's answer, on the frames that commit; the
  frames put while the compositor has not drawn the last one commit nothing and allocate nothing.
- **The goals on Wayland** are what a surface of the picture's own can reach beside the backing
  store: at most 60 µs of present and events per frame, a run within 1.02× of its bare sleeps and
  within +0.05 s of CPU over the idle window, and at most 3 allocations per frame on average.
EOF
)

report="$table"$'\n\n'"$notes"
echo
echo "$report"

write_report bench Performance "$report"
