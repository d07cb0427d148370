# Sourced first by what runs inside the VM only (the sequencer's, the sound
# card's and the touchscreen's scripts, and the benchmarks on them): they
# load and unload the kernel's modules, start udev, open the input and sound
# devices to everyone, all as root. Anywhere but in the guest that
# tests/vm/run_vm.sh boots (its kernel's command line names the results'
# folder) they stop at once, changing nothing.
if ! grep -q '\btonmira\.out=' /proc/cmdline 2>/dev/null; then
    echo "$(basename "$0"): runs inside the test VM only, where it changes the machine; start it with tests/vm/run_vm.sh" >&2
    exit 1
fi
