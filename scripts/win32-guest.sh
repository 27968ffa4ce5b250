#!/usr/bin/env bash
# The 32-bit Windows build's tests on a machine whose kernel refuses 32-bit
# x86 code: inside an emulated Debian 12 (QEMU, translating), whose own
# kernel runs it. Runs as root.
#
#   scripts/win32-guest.sh        (make test-win32-emulated)
#
# 1. builds the 32-bit program and its test programs in build/win32-guest (as
#    if this machine could run them: they are run elsewhere);
# 2. makes the guest's disk once, from Debian's archive, and keeps it until
#    scripts/guest/packages, make-image.sh or init change (build/guest/, or
#    TUMBRIX_GUEST_CACHE); the Wine prefixes the tests copy are made at its
#    first boot and kept in an overlay of their own, made again when
#    scripts/wine-run.sh changes;
# 3. boots it once with the project on a disk of its own, at the same path,
#    where CTest runs the win32 preset's tests; CTest's log and JUnit file
#    come back on a third disk, and are printed here.
#
# The guest has no network. Its processes run at the lowest priority. The
# status is non-zero if a test failed or the guest did not finish.
# TUMBRIX_GUEST_ACCEL=kvm uses KVM instead, where it works (a /dev/kvm can be
# there and hang the guest at its first instructions, nested in a VM);
# TUMBRIX_GUEST_TIMEOUT bounds the test boot (seconds, 5400).
# TUMBRIX_GUEST_TESTS=REGEX runs only the tests it matches there (the others
# are listed as left out); TUMBRIX_GUEST_CI=1 runs those CI has time for.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
guest=$repo/scripts/guest
cache=${TUMBRIX_GUEST_CACHE:-$repo/build/guest}
build=$repo/build/win32-guest
timeout=${TUMBRIX_GUEST_TIMEOUT:-5400}

# Left out in the guest, each with why; everything else in the preset runs.
# The click storm's four shards of 50 sequences each take two minutes there:
# one shard at each density keeps every kind of sequence in the run.
exclude_regex='Shards/GuiClickStorm\..*/[123]$'
exclude_reason='one shard of the click storm runs in the emulated guest, at each density; the other three run where the kernel runs 32-bit code'

# A shorter run (TUMBRIX_GUEST_CI=1), for a machine with less time to give: the unit tests, the Win32 backend's own (forms, each density,
# Active Accessibility), the real program clicked through and its display
# lost. The window suite, the conformance suite, the storms and the installer
# run in a full run, which takes about twice as long.
ci_tests='^(PatternBank|FrameStep|RunLoop|Table/RunLoopPresses|PatternSheet|ClickStorm|CommandLineTest|'
ci_tests+='BitmapFace|DpiScaleTest|PageEventTest|Win32FormTest|DpiScaleOnWindowsTest|[0-9]+dpi\.DpiTest|'
ci_tests+='PictureForScreenReaders|win32\.executable|e2e\.click_through|e2e\.lost_display)'
[[ ${TUMBRIX_GUEST_CI:-} != 1 ]] || TUMBRIX_GUEST_TESTS=${TUMBRIX_GUEST_TESTS:-$ci_tests}

if [[ $(id -u) -ne 0 ]]; then
  echo "win32-guest: making the guest's disk needs root (debootstrap, chroot)" >&2
  exit 1
fi

times=()
timed() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  times+=("$(printf '%-32s %5d s' "$name" $((SECONDS - start)))")
}

# The build, configured as a machine that runs 32-bit code would configure
# it. Where the kernel refuses such code, the build's check of that (which
# runs glibc's 32-bit loader) is answered yes in a mount namespace of its
# own, for the configure and build alone.
build_programs() {
  local steps="cmake --preset win32 -B '$build' -DBUILD_TESTING=ON \
-DCMAKE_COMPILE_WARNING_AS_ERROR=${TUMBRIX_WERROR:-OFF} >/dev/null && cmake --build '$build'"
  if "$repo/scripts/wine-run.sh" --can-run win32 >/dev/null 2>&1; then
    nice -n 19 sh -c "$steps"
  else
    nice -n 19 unshare --mount sh -c "mount --bind /bin/true /lib/ld-linux.so.2 && $steps"
  fi
}

key_of() { cat "$@" | sha256sum | cut -c1-16; }
image=$cache/$(key_of "$guest/packages" "$guest/make-image.sh" "$guest/init")
prefixes=$image/prefixes-$(key_of "$repo/scripts/wine-run.sh" "$guest/job.sh").qcow2

# Boots the guest on DISK (the root, copied on write) for JOB, with the
# project on its own disk and a disk for the results, which it unpacks into
# RESULTS. The guest's console is written to LOG.
boot() {
  local disk=$1 job=$2 results=$3 log=$4 bound=$5 work accel status=0
  work=$(mktemp -d)
  # The project at its own path: sources, and the build as build/win32 too
  # (scripts/wine-run.sh finds the Wine desktop launcher there).
  mkdir -p "$work/project/build"
  tar -C "$repo" -c --exclude=./build --exclude=./.git --exclude=node_modules . | tar -C "$work/project" -x
  tar -C "$repo/build" -c --exclude='*.obj' win32-guest | tar -C "$work/project/build" -x
  ln -s win32-guest "$work/project/build/win32"
  printf 'TUMBRIX_GUEST_%s=%q\n' EXCLUDE "$exclude_regex" EXCLUDE_REASON "$exclude_reason" \
    TESTS "${TUMBRIX_GUEST_TESTS:-}" >"$work/project/build/guest-run.env"
  # The packages are dated from the commit, which the copy has no history of.
  echo "export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct)}" \
    >>"$work/project/build/guest-run.env"
  # Room for the tests' Wine prefixes: each shared Wine server, and each run
  # of the program, has a copy of its own (some 400 MB). The file is sparse:
  # only what is written takes space here.
  mkfs.ext4 -q -F -d "$work/project" "$work/project.img" "$(($(du -sm "$work/project" | cut -f1) + 12288))M"
  truncate -s 256M "$work/results.img"
  # Translated, on a CPU without SMAP: with it, QEMU 7.2's translator crashes
  # the guest's kernel at every Wine process's start.
  accel=(-accel tcg -cpu max,-smap)
  [[ ${TUMBRIX_GUEST_ACCEL:-tcg} != kvm ]] || accel=(-accel kvm -cpu host)
  echo "win32-guest: booting for '$job' (${accel[1]}; console also in $log)"
  # The guest's console, as it goes: the tests' progress, live.
  timeout --kill-after=30 "$bound" nice -n 19 qemu-system-x86_64 "${accel[@]}" -m 4096 -smp 2 -nic none \
    -display none -monitor none -serial stdio -no-reboot \
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
    -append "root=/dev/vda rw console=ttyS0 quiet init=/sbin/tumbrix-init tumbrix.job=$job tumbrix.repo=$repo" \
    -drive "file=$disk,if=virtio,cache=unsafe" \
    -drive "file=$work/project.img,format=raw,if=virtio,cache=unsafe" \
    -drive "file=$work/results.img,format=raw,if=virtio,cache=unsafe" </dev/null | tee "$log" ||
    status=${PIPESTATUS[0]}
  rm -rf "$results" && mkdir -p "$results"
  tar -C "$results" -xf "$work/results.img" 2>/dev/null || true
  rm -rf "$work"
  if ((status == 124 || status == 137)); then
    echo "win32-guest: the guest did not finish within $bound s" >&2
    return 1
  fi
  [[ -f $results/status ]] || {
    echo "win32-guest: the guest wrote no results; its console:" >&2
    tail -n 40 "$log" >&2
    return 1
  }
}

make_image() {
  mkdir -p "$image"
  nice -n 19 "$guest/make-image.sh" "$image"
}

make_prefixes() {
  local overlay=$prefixes.new
  # Prefixes made for an older wine-run.sh, or left half made, go.
  rm -f "$image"/prefixes-*.qcow2 "$image"/prefixes-*.qcow2.new
  qemu-img create -q -f qcow2 -b "$image/root.img" -F raw "$overlay"
  boot "$overlay" setup "$image/setup" "$image/setup-console.log" 1800
  cat "$image/setup/setup.log"
  [[ $(cat "$image/setup/status") == 0 ]] || {
    # Wine gives up on its first start in a prefix after five minutes: the
    # guest got too little of a busy machine's CPU.
    echo "win32-guest: making the Wine prefixes failed; where wine-run.sh says no more than that," \
      "Wine's own five-minute wait for its first start ran out: the machine is too busy to give" \
      "the guest CPU" >&2
    return 1
  }
  mv "$overlay" "$prefixes"
}

run_tests() {
  local overlay=$cache/run.qcow2
  # The tests write onto a throwaway layer: the kept disk stays as it was.
  qemu-img create -q -f qcow2 -b "$prefixes" -F qcow2 "$overlay"
  boot "$overlay" test "$cache/results" "$cache/test-console.log" "$timeout" || {
    rm -f "$overlay"
    return 1
  }
  rm -f "$overlay"
}

timed "build the 32-bit test programs" build_programs
if [[ ! -f $image/root.img ]]; then
  rm -rf "$cache" # older images, and whatever a stopped run left
  timed "make the guest's disk" make_image
fi
[[ -f $prefixes ]] || timed "make the Wine prefixes (a boot)" make_prefixes
status=0
timed "boot and run the tests" run_tests || status=1
results=$cache/results
if [[ -f $results/ctest.log ]]; then
  echo "win32-guest: the guest's CTest ran its tests in $(cat "$results/seconds") s; its log is" \
    "$results/ctest.log, its JUnit file $results/junit.xml. Its summary:"
  sed -n '/tests passed, /,$p' "$results/ctest.log"
  if [[ -s $results/left-out.txt ]]; then
    echo "Skipped: left out of the guest's run (test, then why):"
    sed 's/^/  /' "$results/left-out.txt"
  fi
  [[ $(cat "$results/status" 2>/dev/null) == 0 ]] || status=1
else
  status=1
fi
printf '  %s\n' "${times[@]}"
exit "$status"
