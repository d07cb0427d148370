#!/usr/bin/env bash
# Fingers through a real input stack (run inside the VM): a touchscreen of
# our own made with uinput, tagged by systemd-udevd, read by libinput in sway
# on the guest's own display (qemu's virtio GPU through the kernel's driver,
# the DRM backend, the pixman renderer), the program on Qt's Wayland
# platform. Two fingers down on two keys: both notes reach the sequencer
# together, once each; lifted, both go off. Exit 77 where a part is missing.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/guest_only.sh"
. "$here/../harness/procs.sh"
. "$here/../harness/layout.sh"
. "$here/../harness/checks.sh"
: "${TONMIRA_BIN:?}" "${ARTIFACTS:?}"
mkdir -p "$ARTIFACTS"
skip() { echo "SKIPPED: $*"; exit 77; }
udevd=$(command -v systemd-udevd || echo /lib/systemd/systemd-udevd)
[ -x "$udevd" ] || skip "no systemd-udevd (package udev)"
/usr/bin/python3 -c 'import evdev' 2>/dev/null || skip "no python3-evdev"
command -v sway >/dev/null || skip "no sway"
[ -e /dev/dri/card0 ] || skip "the guest has no display (/dev/dri/card0)"
[ -e /dev/uinput ] || skip "no /dev/uinput"

pids=()
work=$(mktemp -d /tmp/tonmira-touch.XXXXXX) && [ -n "$work" ] || { echo "no folder for the test in /tmp"; exit 1; }
cleanup() { exec {touch_in}>&- 2>/dev/null; stop_pids "${pids[@]}"; udevadm control --exit 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT INT TERM

# The script runs chrooted under the guest's first process: udev's tools
# would otherwise refuse to act there.
export SYSTEMD_IGNORE_CHROOT=1
"$udevd" --daemon >"$ARTIFACTS/udevd.log" 2>&1
udevadm trigger --action=add
udevadm settle --timeout=30

mkfifo "$work/touch"
/usr/bin/python3 "$here/touchscreen.py" <"$work/touch" >"$work/touch.out" 2>&1 &
pids+=($!)
exec {touch_in}>"$work/touch"
wait_until 60 grep -q '^ready' "$work/touch.out" || { cat "$work/touch.out"; exit 1; }
read -r _ tw th <"$work/touch.out"
udevadm settle --timeout=30
touch_node=$(for d in /sys/class/input/event*; do
    grep -qx 'Tonmira test touchscreen' "$d/device/name" 2>/dev/null && echo "/dev/input/${d##*/}"; done)
echo "touchscreen: $touch_node, udev: $(udevadm info -q property -n "$touch_node" | grep -E '^ID_INPUT_TOUCHSCREEN=' || echo 'not a touchscreen')"
check 'udev takes our uinput device for a touchscreen' \
    eval 'udevadm info -q property -n "$touch_node" | grep -qx ID_INPUT_TOUCHSCREEN=1'

# No logind or seat daemon here: libseat's own seatd inside sway, bound to no
# virtual terminal, opens the card and the input devices as the test user.
test_user
uid=$TEST_UID gid=$TEST_GID
chmod 666 /dev/dri/card0 /dev/input/event* /dev/snd/seq
mkdir -p "${work:?}/run" "${work:?}/bin"
chmod 700 "${work:?}/run"
copy_programs "${work:?}/bin" "$TONMIRA_BIN"
chown -R "$uid:$gid" "${work:?}"
chmod 755 "${work:?}"
as_user=(setpriv --reuid "$uid" --regid "$gid" --clear-groups env -i PATH=/usr/bin:/bin
         HOME="$work" XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=wayland-1)
printf 'default_border none\n' >"$work/sway.config"
"${as_user[@]}" env WLR_BACKENDS=drm,libinput WLR_RENDERER=pixman LIBSEAT_BACKEND=builtin SEATD_VTBOUND=0 \
    sway -d -c "$work/sway.config" >"$ARTIFACTS/sway-touch.log" 2>&1 &
pids+=($!)
wait_until 60 eval 'ls "$work"/run/sway-ipc.*.sock >/dev/null 2>&1' ||
    { echo "sway did not start"; tail -n 40 "$ARTIFACTS/sway-touch.log"; exit 1; }
ipc=$(ls "$work"/run/sway-ipc.*.sock | head -n 1)
swaymsg() { "${as_user[@]}" swaymsg -s "$ipc" "$@" 2>/dev/null; }
# The output's size, once sway has it on (the socket comes before).
output_size() { swaymsg -t get_outputs -r | /usr/bin/python3 -c '
import json, sys
on = [o for o in json.load(sys.stdin) if o.get("active")]
print(on[0]["rect"]["width"], on[0]["rect"]["height"]) if on else sys.exit(1)' 2>/dev/null; }
wait_until 60 output_size >/dev/null || { echo "sway has no output"; tail -n 40 "$ARTIFACTS/sway-touch.log"; exit 1; }
read -r ow oh <<<"$(output_size)"
has_touch() { swaymsg -t get_inputs -r | grep -q '"type": "touch"'; }
check 'libinput in sway has the touchscreen' wait_until 30 has_touch
echo "output: ${ow}x${oh}"

"${as_user[@]}" env QT_QPA_PLATFORM=wayland "$work/bin/$(basename "$TONMIRA_BIN")" >"$ARTIFACTS/tonmira-touch.log" 2>&1 &
pids+=($!)
win=
WAIT_STEP=0.1 wait_until 60 eval 'win=$(swaymsg -t get_tree -r | /usr/bin/python3 "$here/../system/clients/sway_window.py" "^Velquor Tonmira\$"); [ -n "$win" ]' || { echo "the window did not appear"; cat "$ARTIFACTS/tonmira-touch.log"; exit 1; }
read -r _ _ wx wy _ _ _ _ <<<"$win"
echo "window: $win"
# What the program sends, read from its own port.
stdbuf -oL aseqdump -p Tonmira:0 >"$ARTIFACTS/touch.events" 2>&1 &
pids+=($!)
wait_until 30 grep -q '^Waiting for data' "$ARTIFACTS/touch.events" || { cat "$ARTIFACTS/touch.events"; exit 1; }

# touch_ask LINE: one line to the touchscreen, answered "ok".
touch_ask() {
    local before
    before=$(wc -l <"$work/touch.out")
    echo "$*" >&"$touch_in"
    wait_until 5 eval 'test "$(wc -l <"$work/touch.out")" -gt "$before"' && tail -n 1 "$work/touch.out" | grep -q '^ok$'
}
# at X Y: a point of the window in the touchscreen's units.
at() { echo "$(( ($wx + $1) * tw / ow )) $(( ($wy + $2) * th / oh ))"; }
notes() { grep -E 'Note (on|off)' "$ARTIFACTS/touch.events" | awk -F'[ ,]+' '{ for (i = 1; i <= NF; i++) { if ($i == "on" || $i == "off") k = $i; if ($i == "note") n = $(i + 1) } print k " " n }'; }
# p13 (middle C) and p20 (G), low on their white keys.
touch_ask down 0 $(at $(key_centre 13))
touch_ask down 1 $(at $(key_centre 20))
wait_until 10 eval 'test "$(notes | grep -c "^on")" -ge 2'
held=$(notes | tr '\n' ' ')
touch_ask up 0
touch_ask up 1
wait_until 10 eval 'test "$(notes | grep -c "^off")" -ge 2'
echo "notes: $(notes | tr '\n' ' '), the touchscreen said: $(tr '\n' ' ' <"$work/touch.out")"
check 'two fingers on p13 and p20: both notes sound together, once each' test "$held" = "on 60 on 67 "
check 'and both go off as the fingers lift, nothing more' test "$(notes | tr '\n' ' ')" = "on 60 on 67 off 60 off 67 "
checks_done
