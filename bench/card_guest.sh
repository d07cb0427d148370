#!/usr/bin/env bash
# Key to sound through the loopback sound card, path by path (inside the VM,
# in a session with no audio server; bench/card.sh boots it): bench_card's
# row for each, the built-in synthesizer beside a reference client at the
# same buffer size, played the same way in the same run.
. "$(dirname "$0")/../tests/harness/lib.sh"
. "$(dirname "$0")/../tests/harness/cardlib.sh"
: "${BENCH_CARD:?}"
presses=${CARD_PRESSES:-30}
held=${CARD_HELD:-20}
echo
echo "| path (reference) | presses | Tonmira: median | p10 | p90 | max | reference: median | p10 | p90 | max |"
echo "|---|---|---|---|---|---|---|---|---|---|"
# PipeWire and PulseAudio twice: as on a desktop's own card (CARD_LIKE=
# hardware), then as they set themselves up in a VM (CARD_LIKE=vm; CARD_LIKES
# names the ones to run). The
# first key after CARD_REST's silences, and the CPU awake and resting, on
# the hardware-like rows.
held_rows=() sounding_rows=() rest_rows=() setups=()
runs=()
for path in ${SOUND_PATHS:-pipewire pulseaudio alsa jack}; do
    case $path in
    pipewire|pulseaudio) for like in ${CARD_LIKES:-hardware vm}; do runs+=("$path:$like"); done ;;
    *) runs+=("$path:hardware") ;;
    esac
done
for run in "${runs[@]}"; do
    path=${run%%:*} CARD_LIKE=${run#*:}
    if [ "$path" != alsa ]; then
        "start_$path" && wait_until 60 "${path}_there" || { echo "| $path | the server did not come up |"; stop_server; continue; }
        setups+=("$(card_like_took "$path") ($CARD_LIKE-like$(card_like_took "$path" >/dev/null || echo ': NOT as asked'))")
    fi
    like=
    case $path in pipewire|pulseaudio) like=", as in a VM"; [ "$CARD_LIKE" = vm ] || like=", as on hardware" ;; esac
    case $path in
    # ref: the reference for key to sound; sine: the one for held notes,
    # at about 2 × 128 frames.
    pipewire) label="PipeWire's ALSA sink$like (pw-cat, 256 frames)"
        ref=(--wav pw-cat --playback --latency=256 --rate=48000 --channels=2 --format=s16 -)
        sine="pw-cat --playback --latency=128 %s" ;;
    pulseaudio) label="PulseAudio's ALSA sink$like (pacat, 256 frames)"
        ref=(--raw pacat --raw --format=s16le --rate=48000 --channels=2 --latency=1024)
        sine="paplay --latency-msec=5 %s" ;;
    alsa) label="no server, ALSA's default device (aplay, 2 × 128 frames)"
        ref=(--raw aplay -q -D default -t raw -f S16_LE -r 48000 -c 2 --period-size=128 --buffer-size=256 -)
        sine="aplay -q -D default --period-size=128 --buffer-size=256 %s" ;;
    jack) label="JACK, 3 × 512 frames, synchronous (no reference)"; ref=(); sine="" ;;
    esac
    held_args=()
    [ "$held" -eq 0 ] || held_args=(--held "$held" "$sine")
    rest=
    [ "$CARD_LIKE" != hardware ] || [ "$path" = jack ] || rest=${CARD_REST-20 120}
    out=$(CARD_REST=$rest CARD_SERVER_PID=$SERVER_PID "$BENCH_CARD" "$label" "$presses" "${held_args[@]}" "${ref[@]}" 2>>"$ARTIFACTS/bench_card.log")
    echo "${out%%$'\n'*}"
    sounding_rows+=("$(sed -n 2p <<<"$out")")
    [ "$held" -eq 0 ] || held_rows+=("$(sed -n 3p <<<"$out")")
    [ -z "$rest" ] || rest_rows+=("$(grep ' after [0-9]* s: ' <<<"$out")")
    [ "$path" = alsa ] || stop_server
    end_path
done
echo
echo "| while a quieter note sounds | presses | Tonmira: median | p10 | p90 | max |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${sounding_rows[@]}"
if [ "$held" -gt 0 ]; then
    echo
    echo "| held 2 s organ notes with a gap of silence | Tonmira at 128 frames | reference, a sine at about 2 × 128 frames |"
    echo "|---|---|---|"
    printf '%s\n' "${held_rows[@]}"
fi
if [ "${#rest_rows[@]}" -gt 0 ]; then
    echo
    echo "| the rest (the stream rests after 10 s) | first key after 20 s | after 120 s | CPU awake, a short key every 4 s, for a minute | CPU resting, a minute |"
    echo "|---|---|---|---|---|"
    printf '%s\n' "${rest_rows[@]}"
fi
echo
printf '| setup: %s |\n' "${setups[@]}"
