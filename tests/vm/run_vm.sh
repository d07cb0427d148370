#!/usr/bin/env bash
# Boots Debian's own kernel under qemu with a small initramfs of busybox and
# the modules of a kernel ALSA sequencer, shares this machine's root file
# system read-only, and runs COMMAND inside the guest, in this directory,
# with the environment variables named in TONMIRA_VM_PASS; ARTIFACTS there is
# a folder that comes back to $ARTIFACTS/vm. The guest's serial console is
# this script's output; the command's exit status comes back through a
# writable share.
#   tests/vm/run_vm.sh COMMAND [ARGS...]
# KVM is used only where a guest really runs under it: where /dev/kvm can be
# opened and the CPU shows vmx or svm, the guest boots under KVM, and if it
# prints nothing within TONMIRA_VM_FIRST_OUTPUT seconds (some machines have a
# /dev/kvm that takes a guest and never runs it) it boots again under
# software emulation (TCG). A guest that prints nothing under TCG either is
# ended with a message. TONMIRA_VM_QEMU, TONMIRA_VM_KVM and TONMIRA_VM_CPUINFO
# name the qemu program, the KVM device and the CPU description to use.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${TONMIRA_VM_CACHE:=${ARTIFACTS:-/tmp}/vm-cache}"
mkdir -p "$TONMIRA_VM_CACHE"

# The kernel: the package that linux-image-amd64 currently depends on,
# unpacked (not installed: that would rebuild initramfs images on the host).
kernel_package() { apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[^ ]*\)$/\1/p' | head -n 1; }
pkg=$(kernel_package)
if [ -z "$pkg" ]; then apt-get update -qq >/dev/null 2>&1 || true; pkg=$(kernel_package); fi
[ -n "$pkg" ] || { echo "vm: no kernel package is known to apt (apt-cache depends linux-image-amd64)"; exit 1; }
version=${pkg#linux-image-}
kdir="$TONMIRA_VM_CACHE/$pkg"
# Up to Debian 13 the image package holds the kernel and its modules; later
# releases split them into packages of their own (linux-binary-VERSION,
# linux-modules-VERSION) that the image depends on: those are unpacked too.
kernel_parts() {
    local p parts=("$pkg") i=0
    while [ $i -lt ${#parts[@]} ]; do
        for p in $(apt-cache depends "${parts[$i]}" 2>/dev/null |
                   sed -n "s/^ *Depends: \(linux-[a-z]*-${version//./\\.}\)\$/\1/p"); do
            [[ " ${parts[*]} " == *" $p "* ]] || parts+=("$p")
        done
        i=$((i + 1))
    done
    echo "${parts[@]}"
}
# VM tests may run side by side: one of them unpacks the kernel, the others
# wait for it.
exec 8>"$TONMIRA_VM_CACHE/.lock"
flock 8
if [ ! -e "$kdir/.unpacked" ]; then
    rm -rf "$kdir" "$TONMIRA_VM_CACHE"/*.deb
    parts=$(kernel_parts)
    (cd "$TONMIRA_VM_CACHE" && { apt-get download $parts >/dev/null 2>&1 ||
        { apt-get update -qq >/dev/null 2>&1; apt-get download $parts >/dev/null; }; })
    for part in $parts; do dpkg-deb -x "$TONMIRA_VM_CACHE/${part}"_*.deb "$kdir"; done
    rm -f "$TONMIRA_VM_CACHE"/*.deb
    touch "$kdir/.unpacked"
fi
exec 8>&-
# The kernel itself: under boot up to Debian 13, beside its modules after.
vmlinuz=
for f in "$kdir/boot/vmlinuz-$version" "$kdir/usr/lib/modules/$version/vmlinuz"; do
    [ -e "$f" ] && { vmlinuz=$f; break; }
done
[ -n "$vmlinuz" ] || { echo "vm: $pkg and what it depends on hold no kernel (boot/vmlinuz-$version or usr/lib/modules/$version/vmlinuz)"; exit 1; }
# Debian 12's kernel keeps its modules under lib/modules, plain; Debian 13's
# under usr/lib/modules, compressed.
moddir=
for d in "$kdir/lib/modules/$version" "$kdir/usr/lib/modules/$version"; do
    [ -d "$d/kernel" ] && { moddir=$d; break; }
done
[ -n "$moddir" ] || { echo "vm: $pkg and what it depends on hold no modules under lib/modules or usr/lib/modules"; exit 1; }

# The modules and everything they need, each after what it depends on.
declare -A seen=()
order=()
add_module() {
    local name=${1//_/-} file dep
    [ -n "${seen[$name]:-}" ] && return 0
    seen[$name]=1
    file=$(find "$moddir/kernel" \( -name "$name.ko*" -o -name "${name//-/_}.ko*" \) \
           -regex '.*\.ko\(\.xz\|\.zst\|\.gz\)?' | head -n 1)
    if [ -z "$file" ]; then
        grep -qE "/${name//-/[-_]}\.ko\$" "$moddir/modules.builtin" 2>/dev/null && return 0
        echo "vm: module $name not found in $pkg"; exit 1
    fi
    for dep in $(/sbin/modinfo -F depends "$file" | tr ',' ' '); do add_module "$dep"; done
    order+=("$name:$file")
}
# TONMIRA_VM_MODULES: more modules a test needs in the guest, by name, each
# with its parameters after a colon if it takes any
# ("snd-aloop:pcm_substreams=1,id=Loopback"); TONMIRA_VM_QEMU_ARGS below:
# more devices for it.
for m in virtio_pci 9pnet_virtio 9p overlay snd-seq snd-seq-dummy snd-virmidi ${TONMIRA_VM_MODULES:-}; do add_module "${m%%:*}"; done

work=$(mktemp -d "${TMPDIR:-/tmp}/tonmira-vm.XXXXXX") && [ -n "$work" ] ||
    { echo "vm: no folder for the guest in ${TMPDIR:-/tmp}"; exit 1; }
trap 'rm -rf "${work:?}"' EXIT
initrd="$work/initrd"
mkdir -p "$initrd"/{bin,modules,proc,sys,dev,host,rw,root}
cp /bin/busybox "$initrd/bin/busybox"
file /bin/busybox | grep -q 'statically linked' || { echo "vm: /bin/busybox is not the static one (busybox-static)"; exit 1; }
cp "$here/guest_init.sh" "$initrd/init"
chmod +x "$initrd/init"
# The guest's busybox loads plain modules only: compressed ones go in
# unpacked.
for entry in "${order[@]}"; do
    file=${entry#*:} target="$initrd/modules/${entry%%:*}.ko"
    case "$file" in
    *.ko) cp "$file" "$target" ;;
    *.ko.xz) /bin/busybox xzcat "$file" >"$target" ;;
    *.ko.gz) gzip -dc "$file" >"$target" ;;
    *.ko.zst) zstd -qdc "$file" >"$target" ;;
    esac
    echo "${entry%%:*}" >>"$initrd/modules.list"
done
for m in ${TONMIRA_VM_MODULES:-}; do
    [ "$m" = "${m#*:}" ] || echo "${m#*:}" | tr ',' ' ' >"$initrd/modules/$(echo "${m%%:*}" | tr _ -).options"
done
(cd "$initrd" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$work/initrd.gz"

# Results come back here; the environment goes in.
out="$work/out"
mkdir -p "$out"
mkdir -p "$out/artifacts"
{
    for name in ${TONMIRA_VM_PASS:-}; do printf 'export %s=%q\n' "$name" "${!name}"; done
    printf 'export ARTIFACTS=%q\n' "$out/artifacts"
    printf 'cd %q\n' "$PWD"
    printf 'TONMIRA_VM_COMMAND=%q\n' "$(printf '%q ' "$@")"
} >"$out/env"

qemu=${TONMIRA_VM_QEMU:-qemu-system-x86_64}
kvm_device=${TONMIRA_VM_KVM:-/dev/kvm}
first_output=${TONMIRA_VM_FIRST_OUTPUT:-15}
# boot ACCEL: runs the guest; status 200 if it printed nothing in time.
boot() {
    local accel=$1 console="$work/console-$1" qpid tpid waited=0
    : >"$console"
    echo "vm: booting $pkg ($accel), 2 CPUs"
    # earlyprintk: the kernel's set-up code prints at once, the first sign
    # that the guest runs at all.
    timeout "${TONMIRA_VM_TIMEOUT:-900}" "$qemu" -accel "$accel" -m 2048 -smp 2 \
        -display none -monitor none -serial stdio -no-reboot \
        -kernel "$vmlinuz" -initrd "$work/initrd.gz" \
        -append "console=ttyS0 earlyprintk=ttyS0 panic=-1 loglevel=4 tonmira.out=$out" \
        -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
        -virtfs local,path="$out",mount_tag=results,security_model=none,multidevs=remap \
        ${TONMIRA_VM_QEMU_ARGS:-} </dev/null >"$console" 2>"$console.err" &
    qpid=$!
    tail -n +1 -f --pid="$qpid" "$console" &
    tpid=$!
    while [ ! -s "$console" ] && kill -0 "$qpid" 2>/dev/null && [ "$waited" -lt $((first_output * 10)) ]; do
        sleep 0.1; waited=$((waited + 1))
    done
    if [ ! -s "$console" ] && kill -0 "$qpid" 2>/dev/null; then
        kill "$qpid" 2>/dev/null; wait "$qpid" 2>/dev/null; wait "$tpid" 2>/dev/null
        cat "$console.err"
        echo "vm: the guest printed nothing in $first_output s under $accel: ended"
        return 200
    fi
    local status=0
    wait "$qpid" || status=$?
    wait "$tpid" 2>/dev/null
    cat "$console.err"
    return "$status"
}

accel=tcg
if [ -r "$kvm_device" ] && [ -w "$kvm_device" ]; then
    if grep -qwE 'vmx|svm' "${TONMIRA_VM_CPUINFO:-/proc/cpuinfo}"; then
        accel=kvm
    else
        echo "vm: $kvm_device is there but the CPU shows no vmx or svm flag: software emulation (TCG)"
    fi
fi
start=$(date +%s.%N)
status=0
boot "$accel" || status=$?
if [ "$status" = 200 ] && [ "$accel" = kvm ]; then
    echo "vm: $kvm_device does not run guests here: software emulation (TCG) instead"
    accel=tcg
    status=0
    boot tcg || status=$?
fi
if [ "$status" = 200 ]; then
    echo "vm: no guest output under $accel within $first_output s: the guest does not run on this machine"
    exit 1
fi
end=$(date +%s.%N)
echo "vm: qemu ended with status $status after $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s"
if [ -n "${ARTIFACTS:-}" ]; then mkdir -p "$ARTIFACTS/vm" && cp -r "$out/artifacts/." "$ARTIFACTS/vm/"; fi
[ -s "$out/status" ] || { echo "vm: the guest left no status (it hung or could not start the script)"; exit 1; }
exit "$(cat "$out/status")"
