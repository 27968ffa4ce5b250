#!/usr/bin/env bash
# Makes the emulated Debian's root disk from Debian's archive, as root: a
# minimal bookworm (debootstrap), the packages in scripts/guest/packages
# installed in a chroot, our init as its first process, written into an ext4
# image without mounting it. The kernel and initrd it boots are copied beside.
#
#   scripts/guest/make-image.sh DIR    writes DIR/root.img, DIR/vmlinuz, DIR/initrd.img
#
# TUMBRIX_GUEST_MIRROR names another Debian mirror.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=$1
mirror=${TUMBRIX_GUEST_MIRROR:-http://deb.debian.org/debian}
root=$out/root
mkdir -p "$out"

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  rm -rf "$root"
}
trap cleanup EXIT
rm -rf "$root"

step() { echo "win32-guest: $* ($(date -u +%T))"; }

step "debootstrap bookworm into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$out/debootstrap.log" 2>&1 || {
  tail -n 20 "$out/debootstrap.log" >&2
  exit 1
}

for fs in proc sys dev dev/pts; do
  mount --bind "/$fs" "$root/$fs"
  mounted+=("$root/$fs")
done
# No service starts in the chroot.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
packages=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$here/packages")
step "installing $(wc -w <<<"$packages") packages in the chroot"
if ! chroot "$root" /bin/sh -c "dpkg --add-architecture i386 && apt-get update -q &&
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $(echo $packages) &&
  apt-get clean" >"$out/packages.log" 2>&1; then
  tail -n 20 "$out/packages.log" >&2
  exit 1
fi
rm "$root/usr/sbin/policy-rc.d"
for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}"; done
mounted=()

cp -L "$root/vmlinuz" "$out/vmlinuz"
cp -L "$root/initrd.img" "$out/initrd.img"
install -m 755 "$here/init" "$root/sbin/tumbrix-init"
# The guest's root is the disk itself; its first process is ours.
echo '/dev/vda / ext4 rw 0 1' >"$root/etc/fstab"

step "writing the root disk image"
size=$(($(du -sm "$root" | cut -f1) + 2048))
rm -f "$out/root.img"
mkfs.ext4 -q -F -L tumbrix-guest -d "$root" "$out/root.img" "${size}M"
step "image done: $out/root.img (${size} MB)"
