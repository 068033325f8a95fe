#!/usr/bin/env bash
# Builds the guest's initramfs: static busybox, the kernel modules that make up the SCSI stack
# and its user-space backstore, our programs with the shared libraries they load, the guest
# script as /init, and a folder of files the scenarios use.
# Usage: build-initramfs.sh OUTPUT.cpio.gz MODULE_TREE INIT_SCRIPT PAYLOAD_DIR PROGRAM...
#   MODULE_TREE  the kernel's lib/modules/<release>/kernel folder
#   PAYLOAD_DIR  copied to /opt/velm/ in the guest; PROGRAMs go to /opt/velm/bin/
set -euo pipefail

if [[ $# -lt 5 ]]; then
  echo "usage: build-initramfs.sh OUTPUT MODULE_TREE INIT_SCRIPT PAYLOAD_DIR PROGRAM..." >&2
  exit 2
fi
output=$1 module_tree=$2 init_script=$3 payload=$4
shift 4

# The modules in the order they must be loaded, each after what it needs.
modules=(drivers/scsi/scsi_common drivers/scsi/scsi_mod drivers/cdrom/cdrom drivers/scsi/sr_mod
         drivers/scsi/sg fs/configfs/configfs crypto/crct10dif_common crypto/crct10dif_generic
         lib/crc-t10dif drivers/target/target_core_mod drivers/uio/uio
         drivers/target/target_core_user drivers/target/loopback/tcm_loop)

busybox=$(command -v busybox || true)
if [[ -z "$busybox" ]] || ldd "$busybox" >/dev/null 2>&1; then
  echo "build-initramfs: a static busybox is needed (Debian package busybox-static)" >&2
  exit 1
fi

staging=$(mktemp -d "$(dirname "$output")/initramfs.XXXXXX")
trap 'rm -rf "$staging"' EXIT
chmod 755 "$staging"
mkdir -p "$staging"/{bin,sbin,usr/bin,usr/sbin,dev,proc,sys,tmp,etc,lib/modules,opt/velm/bin}
cp "$busybox" "$staging/bin/busybox"
install -m 755 "$init_script" "$staging/init"

# A kernel may build some of them in (newer ones build the CRC code in): those are left out.
builtin="$module_tree/../modules.builtin"
loaded=()
for module in "${modules[@]}"; do
  if [[ -f "$builtin" ]] && grep -qx "kernel/$module.ko" "$builtin"; then
    continue
  fi
  found=("$module_tree/$module".ko*)
  if [[ ! -f "${found[0]}" ]]; then
    echo "build-initramfs: no module $module under $module_tree" >&2
    exit 1
  fi
  # Newer kernels ship their modules xz-compressed; the guest's insmod takes them plain.
  case "${found[0]}" in
    *.ko.xz) "$busybox" xzcat "${found[0]}" > "$staging/lib/modules/${module##*/}.ko" ;;
    *) cp "${found[0]}" "$staging/lib/modules/${module##*/}.ko" ;;
  esac
  loaded+=("${module##*/}")
done
printf '%s\n' "${loaded[@]}" > "$staging/lib/modules/order"

# Each program, stripped, and every shared library it loads (the loader included) at the path
# the program looks for it.
for program in "$@"; do
  strip -o "$staging/opt/velm/bin/$(basename "$program")" "$program" 2>/dev/null ||
    cp "$program" "$staging/opt/velm/bin/"
  ldd "$program" | grep -o '/[^ ]*' | while read -r library; do
    [[ -e "$staging$library" ]] || cp -L --parents "$library" "$staging"
  done
done
cp -r "$payload"/. "$staging/opt/velm/"

echo "root:x:0:0:root:/root:/bin/sh" > "$staging/etc/passwd"
echo "root:x:0:" > "$staging/etc/group"
(cd "$staging" && find . | cpio -o -H newc --quiet) | gzip -1 > "$output"
