# The loopback sound card in the VM and what plays it, shared by the sound
# card's test and its benchmark (sourced after tests/harness/lib.sh, in a
# session with no audio server). Sets the guest up as a desktop has it when
# sourced: the card the user's, udev, a session bus.
. "$(dirname "${BASH_SOURCE[0]}")/guest_only.sh"

# The virtual MIDI ports would be outputs before the built-in synthesizer.
rmmod snd_virmidi snd_seq_virmidi 2>/dev/null
# The loopback card is the user's card (VirMIDI's, the first, had no sound).
export ALSA_CARD=Loopback
# The session's own ALSA default (no card, so that a test on a machine
# never opens its card) goes: here the card is the test's.
rm -f "$HOME/.asoundrc"
unset JACK_DEFAULT_SERVER
# udev marks the card initialised, as on a desktop (the servers' own
# detection waits for that).
export SYSTEMD_IGNORE_CHROOT=1
/lib/systemd/systemd-udevd --daemon >"$ARTIFACTS/udevd.log" 2>&1
udevadm trigger --subsystem-match=sound --action=add
udevadm settle -t 20
echo "card: $(udevadm info --query=property /sys/class/sound/card1 2>/dev/null | grep -E '^(SOUND_INITIALIZED|ID_PATH)=' | tr '\n' ' ')"
# logind's folders, which WirePlumber watches for the active seat (it ends
# where it cannot).
mkdir -p /run/systemd/seats /run/systemd/users /run/systemd/sessions /run/systemd/machines
# A session bus, as a desktop has (WirePlumber needs one).
dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" >"$ARTIFACTS/dbus.log" 2>&1 &
started+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
wait_until 10 test -S "$XDG_RUNTIME_DIR/bus" || echo "the session bus did not start"

# --- The card.
status_file=/proc/asound/Loopback/pcm0p/sub0/status
card_owner() { sed -n 's/^owner_pid *: *//p' "$status_file"; }
card_closed() { grep -q '^closed' "$status_file"; }
# held_by PID: whether process PID holds the card: has its playback device
# open (the thread that opened it, the owner the card names, may be gone);
# played_by PID: and plays it.
card_node=/dev/snd/pcmC$(readlink /proc/asound/Loopback | tr -dc 0-9)D0p
held_by() { find "/proc/$1/fd" -lname "$card_node" 2>/dev/null | grep -q .; }
played_by() { held_by "$1" && grep -q 'RUNNING' "$status_file"; }

# A server's tools, each given five seconds (a server that hangs holds them).
pw_nodes() { timeout 5 pw-cli ls Node 2>/dev/null; }

# --- The servers: start_PATH starts it (and again after stop_server) and
# sets SERVER_PID, the process that holds the card; PATH_there says when it
# is ready; the program's output on it is PATH_output.
# CARD_LIKE: hardware (by default) runs the servers as on a desktop's own
# card, vm as they set themselves up in a virtual machine: PipeWire's VM
# rule (vm.overrides: a graph of at least 1024 frames), WirePlumber's
# (vm.node.defaults: 8192 frames of headroom and periods of 256) and
# PulseAudio's sink without timer-based scheduling (a fixed 100 ms buffer).
CARD_LIKE=${CARD_LIKE:-hardware}
# hardware: the VM rules emptied in the guest's own configuration
# (PipeWire's drop-ins there update the packaged context.properties;
# WirePlumber's files there run after the packaged ones of the same folder).
card_like_pipewire() {
    local config=${XDG_CONFIG_HOME:-$HOME/.config}
    rm -f "$config/wireplumber/main.lua.d/51-tonmira-card.lua" "$config/pipewire/pipewire.conf.d/51-tonmira-card.conf"
    [ "$CARD_LIKE" = hardware ] || return 0
    mkdir -p "$config/wireplumber/main.lua.d" "$config/pipewire/pipewire.conf.d"
    echo 'alsa_monitor.properties["vm.node.defaults"] = {}' >"$config/wireplumber/main.lua.d/51-tonmira-card.lua"
    echo 'context.properties = { vm.overrides = { } }' >"$config/pipewire/pipewire.conf.d/51-tonmira-card.conf"
}
# hardware: PulseAudio asks for timer-based scheduling, and is not told it
# runs in a VM (it decides that from the CPU's hypervisor flag, which no
# setting overrides): a preloaded pa_running_in_vm() that answers no.
card_like_pulseaudio() {
    CARD_PRELOAD=
    [ "$CARD_LIKE" = hardware ] || return 0
    CARD_PRELOAD=$TONMIRA_SESSION_DIR/pa-not-in-vm.so
    [ -s "$CARD_PRELOAD" ] || echo 'int pa_running_in_vm(void) { return 0; }' |
        cc -shared -fPIC -x c -o "$CARD_PRELOAD" - || CARD_PRELOAD=
}
start_pipewire() {
    card_like_pipewire
    export PIPEWIRE_RUNTIME_DIR=$XDG_RUNTIME_DIR
    rm -f "$XDG_RUNTIME_DIR"/pipewire-0*
    PIPEWIRE_DEBUG=${PIPEWIRE_DEBUG:-3} pipewire >>"$ARTIFACTS/pipewire.log" 2>&1 &
    SERVER_PID=$!; started+=($!)
    wait_until 20 test -S "$XDG_RUNTIME_DIR/pipewire-0" || return 1
    WIREPLUMBER_DEBUG=${WIREPLUMBER_DEBUG:-2} wireplumber >>"$ARTIFACTS/wireplumber.log" 2>&1 &
    HELPER_PID=$!; started+=($!)
}
pipewire_there() { pw_nodes | grep -q 'node.name = "alsa_output\.'; }
pipewire_output() { pw_nodes | grep -q 'node.name = "tonmira"'; }
start_pulseaudio() {
    unset PULSE_SERVER
    card_like_pulseaudio
    local tsched=0
    [ "$CARD_LIKE" != hardware ] || tsched=1
    cat >"$TONMIRA_SESSION_DIR/card.pa" <<PA
load-module module-alsa-sink device=hw:Loopback,0 sink_name=card tsched=$tsched
set-default-sink card
load-module module-native-protocol-unix
PA
    ${CARD_PRELOAD:+env LD_PRELOAD="$CARD_PRELOAD"} pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --system=false \
        -F "$TONMIRA_SESSION_DIR/card.pa" --log-target=file:"$ARTIFACTS/pulse.log" &
    SERVER_PID=$!; started+=($!)
    HELPER_PID=
}
# card_like_took PATH: whether the server plays the card as CARD_LIKE asked
# (the node's headroom and the graph's smallest quantum; the sink's
# buffer); prints what it found.
card_like_took() {
    local found
    case $1 in
    pipewire)
        found=$(timeout 5 pw-dump 2>/dev/null | grep -o '"api.alsa.headroom": *[0-9]*' | head -1)
        found=${found##* }; found=${found:-0}
        local floor
        floor=$(timeout 5 pw-metadata -n settings 2>/dev/null | sed -n "s/.*key:'clock.min-quantum' value:'\([0-9]*\)'.*/\1/p")
        echo "pipewire: the card's headroom $found frames, the graph's floor ${floor:-?} frames"
        if [ "$CARD_LIKE" = hardware ]; then [ "$found" = 0 ] && [ "${floor:-1024}" -lt 1024 ]
        else [ "$found" = 8192 ] && [ "$floor" = 1024 ]; fi ;;
    pulseaudio)
        # Timer-based scheduling takes a buffer of 2 s, the sink's latency
        # then set by its streams; without, 4 × 25 ms, fixed.
        found=$(timeout 5 pactl list sinks 2>/dev/null | sed -n 's/^\s*device.buffering.buffer_size = "\([0-9]*\)"/\1/p' | head -1)
        echo "pulseaudio: the sink's buffer ${found:-?} bytes"
        [ -n "$found" ] || return 1
        if [ "$CARD_LIKE" = hardware ]; then [ "$found" -ge 96000 ]; else [ "$found" -lt 96000 ]; fi ;;
    *) true ;;
    esac
}
pulseaudio_there() { timeout 5 pactl list short sinks 2>/dev/null | grep -q card; }
pulseaudio_output() { tonmira_stream_there; }
start_alsa() { SERVER_PID=$TONMIRA_PID HELPER_PID=; }
alsa_there() { true; }
alsa_output() { played_by "$TONMIRA_PID"; }
start_jack() {
    # JACK 2 unpacked over the guest's copy of the root, where this
    # machine has another (the loader finds the libraries by their names).
    if [ -n "${TONMIRA_JACK_DEBS:-}" ] && ! jackd --version 2>/dev/null | grep -q jackdmp; then
        for deb in "$TONMIRA_JACK_DEBS"/*.deb; do dpkg-deb -x "$deb" /; done
    fi
    export JACK_NO_AUDIO_RESERVATION=1
    # -t: a client answers the server within 5 s, not 0.5 s: under
    # emulation it takes longer than that, and the server drops it. -o 2:
    # a stereo card (the loopback card takes up to 32 channels). -S and
    # 3 × 512 frames: under emulation a client rarely finishes within the
    # cycle, and in JACK's asynchronous mode what it is late with is never
    # played.
    jackd -S -t 5000 -d alsa -P hw:Loopback,0 -o 2 -r 48000 -p ${JACK_PERIOD:-512} -n 3 >>"$ARTIFACTS/jackd.log" 2>&1 &
    SERVER_PID=$!; started+=($!)
    HELPER_PID=
}
jack_there() { timeout 5 jack_lsp 2>/dev/null | grep -q '^system:playback_1$'; }
jack_output() { timeout 5 jack_lsp -c 2>/dev/null | grep -q '^   system:playback'; }
# After a path: clients find no PulseAudio server (as in a session without
# one) rather than start one of their own.
end_path() { export PULSE_SERVER="unix:$TONMIRA_SESSION_DIR/no-such-socket"; }
stop_server() {
    [ -n "$SERVER_PID" ] || return 0
    kill -9 "$SERVER_PID" ${HELPER_PID:+"$HELPER_PID"} 2>/dev/null
    wait "$SERVER_PID" ${HELPER_PID:+"$HELPER_PID"} 2>/dev/null
    wait_until 10 card_closed
}

