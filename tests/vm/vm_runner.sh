#!/usr/bin/env bash
# The VM runner picks KVM only where a guest really runs under it. qemu is
# wrapped to imitate the machines it meets: a CPU without vmx/svm, a
# /dev/kvm that takes a guest and never runs it, a working KVM (software
# emulation standing in for it), and a guest that never prints at all.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/checks.sh"
: "${ARTIFACTS:?}"
work=$(mktemp -d /tmp/tonmira-vm-runner.XXXXXX) && [ -n "$work" ] || { echo "no folder for the test in /tmp"; exit 1; }
trap 'rm -rf "${work:?}"' EXIT
mkdir -p "$ARTIFACTS"
# One kernel for every case, where the VM test keeps it.
export TONMIRA_VM_CACHE=${TONMIRA_VM_CACHE:-$ARTIFACTS/vm-cache}

# The wrapper notes the accelerator each boot asked for, then behaves as
# WRAP_MODE says: real (qemu as asked), kvm-hangs (under KVM the guest never
# runs), kvm-works (KVM imitated by software emulation), never-runs.
cat >"$work/qemu" <<'WRAP'
#!/bin/sh
accel=
prev=
for a in "$@"; do [ "$prev" = -accel ] && accel=$a; prev=$a; done
echo "$accel" >>"$WRAP_LOG"
case "$WRAP_MODE:$accel" in
kvm-hangs:kvm | never-runs:*) exec sleep 3600 ;;
kvm-works:kvm)
    for a in "$@"; do shift; [ "$a" = kvm ] && a=tcg; set -- "$@" "$a"; done ;;
esac
exec qemu-system-x86_64 "$@"
WRAP
chmod +x "$work/qemu"
: >"$work/kvm"
echo 'flags		: fpu vme de pse tsc msr pae' >"$work/cpu-plain"
echo 'flags		: fpu vme de pse tsc msr pae vmx' >"$work/cpu-vmx"

# run CASE MODE CPUINFO: the runner with a guest that leaves a file behind.
run() {
    local name=$1
    export WRAP_MODE=$2 WRAP_LOG="$work/$name.accels" TONMIRA_VM_CPUINFO="$work/$3"
    export TONMIRA_VM_QEMU="$work/qemu" TONMIRA_VM_KVM="$work/kvm" TONMIRA_VM_FIRST_OUTPUT=${4:-15}
    : >"$WRAP_LOG"
    local start=$SECONDS
    ARTIFACTS="$ARTIFACTS/$name" "$here/run_vm.sh" sh -c 'echo ran >"$ARTIFACTS/ran"' >"$ARTIFACTS/$name.log" 2>&1
    STATUS=$? ELAPSED=$((SECONDS - start))
    ACCELS=$(tr '\n' ' ' <"$WRAP_LOG" | sed 's/ $//')
    echo "$name: status $STATUS after $ELAPSED s, booted under: $ACCELS"
}

run no-vmx real cpu-plain
check 'a CPU without vmx/svm boots under TCG at once' test "$STATUS:$ACCELS" = 0:tcg
check 'and the log says why' grep -q 'shows no vmx or svm flag' "$ARTIFACTS/no-vmx.log"
check 'the command ran in the guest' test -s "$ARTIFACTS/no-vmx/vm/ran"

run kvm-hangs kvm-hangs cpu-vmx 10
check 'a KVM that never runs the guest is left for TCG' test "$STATUS:$ACCELS" = "0:kvm tcg"
check 'and the log says so' grep -q 'does not run guests here: software emulation (TCG) instead' "$ARTIFACTS/kvm-hangs.log"
check 'the command ran in the guest' test -s "$ARTIFACTS/kvm-hangs/vm/ran"

run kvm-works kvm-works cpu-vmx
check 'a working KVM is used' test "$STATUS:$ACCELS" = 0:kvm
check 'with no fallback' bash -c "! grep -q 'software emulation' '$ARTIFACTS/kvm-works.log'"

run never-runs never-runs cpu-plain 3
check 'a guest that never prints fails' test "$STATUS" -ne 0
check 'soon, not after the whole time limit' test "$ELAPSED" -lt 60
check 'with a message that says so' grep -q 'the guest does not run on this machine' "$ARTIFACTS/never-runs.log"
checks_done
