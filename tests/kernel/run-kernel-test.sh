#!/usr/bin/env bash
# Runs velmtool through a real Linux kernel's SCSI stack: boots one of Debian's own kernels in
# QEMU with an initramfs that holds our programs, where the kernel's sr and sg drivers reach the
# simulated drive through the user-space SCSI backstore. The guest runs the scenarios and writes
# its results to the second serial port; this script fails on any failed check, a missing end or
# a timeout.
# Usage: run-kernel-test.sh WORK_DIR SUITE VELMTOOL SIM_TCMU MAKE_FIRMWARE
#   SUITE  the Debian suite whose current kernel boots (bookworm, bookworm-security, ...)
set -euo pipefail

if [[ $# -ne 5 ]]; then
  echo "usage: run-kernel-test.sh WORK_DIR SUITE VELMTOOL SIM_TCMU MAKE_FIRMWARE" >&2
  exit 2
fi
work=$1 suite=$2 velmtool=$3 sim_tcmu=$4 make_firmware=$5
here=$(cd "$(dirname "$0")" && pwd)
guest_seconds=360

for tool in qemu-system-x86_64 cpio gzip apt-get apt-cache dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "kernel test: $tool is missing (scripts/install-deps --kernel installs what it needs)" >&2
    exit 1
  fi
done

# The suite's kernel package, found and fetched through apt settings of this test's own (one
# suite, its own lists and cache), so that every machine boots the same kernel whatever its
# /etc/apt names. It is unpacked into the work folder, never installed.
cache="$work/cache"
apt_dir="$work/apt"
mkdir -p "$cache" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
archive=http://deb.debian.org/debian
[[ $suite == *-security ]] && archive=http://deb.debian.org/debian-security
echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive $suite main" \
  > "$apt_dir/sources.list"
apt_options=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o Dir::Etc::sourceparts=-
             -o "Dir::Etc::preferences=$apt_dir/preferences"
             -o "Dir::Etc::preferencesparts=$apt_dir/parts" -o "Dir::State::lists=$apt_dir/lists"
             -o "Dir::Cache=$apt_dir/cache" -o Dir::State::status=/dev/null
             -o APT::Architecture=amd64 -o Debug::NoLocking=1 -o Acquire::Retries=3)
package="" version=""
if apt-get "${apt_options[@]}" update >"$cache/update.log" 2>&1; then
  package=$(apt-cache "${apt_options[@]}" depends linux-image-amd64 2>/dev/null |
              awk '/Depends: linux-image-[0-9]/ {print $2; exit}' || true)
  version=$(apt-cache "${apt_options[@]}" show --no-all-versions "$package" 2>/dev/null |
              awk '/^Version:/ {print $2; exit}' || true)
fi
if [[ -z "$package" || -z "$version" ]]; then
  # Offline: the kernel fetched last time, if any.
  kept=$(find "$cache" -mindepth 1 -maxdepth 1 -type d -name 'linux-image-*' -printf '%f\n' |
           sort | tail -n 1)
  if [[ -z "$kept" ]]; then
    cat "$cache/update.log" >&2
    echo "kernel test: cannot tell which kernel package $suite holds (no network?)" >&2
    exit 1
  fi
  package=${kept%_*} version=${kept##*_}
  echo "kernel test: $suite's package lists cannot be fetched; using the kernel kept before"
fi
kernel_dir="$cache/${package}_$version"
if [[ ! -d "$kernel_dir/root/boot" ]]; then
  # A newer kernel replaces the one kept before.
  find "$cache" -mindepth 1 -maxdepth 1 -name 'linux-image-*' -exec rm -rf {} +
  mkdir -p "$kernel_dir"
  if ! (cd "$kernel_dir" &&
          apt-get "${apt_options[@]}" download "$package=$version" >"$cache/download.log" 2>&1); then
    cat "$cache/download.log" >&2
    echo "kernel test: apt-get download $package=$version from $suite failed" >&2
    rm -rf "$kernel_dir"
    exit 1
  fi
  dpkg-deb -x "$kernel_dir"/*.deb "$kernel_dir/root.partial"
  mv "$kernel_dir/root.partial" "$kernel_dir/root"
  rm -f "$kernel_dir"/*.deb
fi
vmlinuz=$(find "$kernel_dir/root/boot" -name 'vmlinuz-*' | head -n 1)
module_tree=$(find "$kernel_dir/root/lib/modules" -mindepth 2 -maxdepth 2 -name kernel | head -n 1)
kernel="$package $version ($suite)"
echo "kernel test: booting $kernel"

# The firmware files the scenarios use: the maker's edition, and an edition that needs its
# kernel part written first.
run="$work/run"
rm -rf "$run"
mkdir -p "$run/payload/fw/maker" "$run/payload/fw/ulmor"
"$make_firmware" --version 1.30 --dir "$run/payload/fw/maker" >/dev/null
"$make_firmware" --version 1.30 --primary ULMOR --dir "$run/payload/fw/ulmor" >/dev/null
"$make_firmware" --version 1.30 --kind K --primary ULMOR --dir "$run/payload/fw/ulmor" >/dev/null

"$here/build-initramfs.sh" "$run/initramfs.cpio.gz" "$module_tree" "$here/guest-init.sh" \
  "$run/payload" "$velmtool" "$sim_tcmu"

console="$run/console.log"
results="$run/results.log"
started=$(date +%s)
status=0
# TCG always: with KVM the boot hangs on the machines this runs on. On a busy host the emulated
# timer can miss the kernel's early check of it, which then panics: the check is skipped.
timeout --kill-after=10 "$guest_seconds" qemu-system-x86_64 -accel tcg -cpu max -m 512M \
  -display none -monitor none -no-reboot -kernel "$vmlinuz" -initrd "$run/initramfs.cpio.gz" \
  -append "console=ttyS0 panic=-1 no_timer_check" -serial "file:$console" -serial "file:$results" || status=$?
echo "kernel test: guest ran $(($(date +%s) - started)) s on $kernel"

tr -d '\r' < "$results" > "$results.txt" 2>/dev/null || true
cat "$results.txt"
failed=""
if [[ $status -eq 124 || $status -eq 137 ]]; then
  failed="the guest did not end within $guest_seconds s"
elif [[ $status -ne 0 ]]; then
  failed="QEMU ended with status $status"
elif ! grep -qx 'velm-kernel-test: end' "$results.txt"; then
  failed="the guest ended without finishing its scenarios"
elif ! grep -qE '^[1-9][0-9]* passed, 0 failed$' "$results.txt"; then
  failed="checks failed in the guest"
fi
if [[ -n "$failed" ]]; then
  echo "---- kernel console ----"
  tr -d '\r' < "$console" || true
  echo "kernel test: FAILED on $kernel: $failed" >&2
  exit 1
fi
echo "kernel test: passed on $kernel"
