#!/usr/bin/env bash
# A virtual room in a private PulseAudio daemon: each speaker reaches one microphone after a
# delay, exact to the sample. The room is a mono null sink (without rewinds, which would reset
# the delays); each speaker a LADSPA sink of the project's own (room_speaker.c, built here: a
# delay, a gain, a clock drift and an echo) that plays into it; the microphone a source on the
# room's monitor, and the default source.
# A null sink renders in blocks as long as the lowest latency its streams ask for (5 ms for
# Wine's), and a new stream starts at the next block: the room would place every sound on a 5 ms
# grid, which no real room does. One stream of the room's own, silence or the noise, asks for
# 4 ms and so keeps the blocks at 1 ms (the sink takes a quarter of what a stream asks for), at
# about 20 % of one core. A second such stream loads the daemon enough that the microphone's
# timeline drifts from the system's clock (about 1 ms a second).
#   room.sh start DIR [--microphone-rate=HZ] [--noise|--coarse]
#                 SPEAKER@DELAY_MS[/drift=PPM][/echo=MS:GAIN][/gain=GAIN]...
#     SPEAKER@none is an output that does not reach the microphone; drift=+150 a speaker whose
#     clock runs 150 ppm fast from its first sound on; echo=40:2 an echo 40 ms after the direct
#     sound and twice as loud; gain=0.5 half as loud. --noise plays quiet white noise into the
#     room (about -31 dBFS) all along. --coarse leaves the room without a stream of its own, so
#     that it renders in the 5 ms blocks that Wine's streams ask for. --microphone-rate=16000
#     records as a headset's microphone does.
#   room.sh stop DIR
set -eu
here=$(dirname "$0")
source "$here/env.sh"
action=$1
dir=$2
shift 2
use_pulse "$dir"

# The room's own stream, which keeps its blocks short and may carry noise.
stop_player() {
    if [ -f "$dir/player.pid" ]; then
        kill "$(cat "$dir/player.pid")" 2>/dev/null || true
        rm -f "$dir/player.pid"
    fi
}

# play_into_room VOLUME SOURCE: plays raw mono 16-bit samples from SOURCE until stopped.
play_into_room() {
    pacat --playback --device=room --format=s16le --rate=48000 --channels=1 \
        --volume="$1" --latency-msec=4 <"$2" >/dev/null 2>&1 &
    echo $! >"$dir/player.pid"
}

case "$action" in
start)
    stop_player
    # The speakers' plugin, for the daemon to find on its LADSPA path.
    mkdir -p "$dir/ladspa"
    ${CC:-cc} -std=c11 -O2 -shared -fPIC -o "$dir/ladspa/room_speaker.so" "$here/room_speaker.c" -lm
    export LADSPA_PATH=$dir/ladspa
    "$here/pulse.sh" start "$dir"
    pactl load-module module-null-sink sink_name=room rate=48000 channels=1 norewinds=1 \
        "sink_properties=\"device.description='Room'\"" >/dev/null
    pactl set-default-sink room
    microphone_rate=()
    if [[ "${1:-}" == --microphone-rate=* ]]; then
        microphone_rate=("rate=${1#--microphone-rate=}")
        shift
    fi
    pactl load-module module-remap-source source_name=mic master=room.monitor \
        "${microphone_rate[@]}" \
        "source_properties=\"device.description='Room Microphone'\"" >/dev/null
    pactl set-default-source mic
    case "${1:-}" in
    --noise)
        play_into_room 24000 /dev/urandom
        shift
        ;;
    --coarse) shift ;;
    *) play_into_room 65536 /dev/zero ;;
    esac
    number=0
    for speaker in "$@"; do
        number=$((number + 1))
        description=${speaker%@*}
        placement=${speaker##*@}
        delay=${placement%%/*}
        name=speaker${number}_${description//[^A-Za-z0-9]/_}
        if [ "$delay" = none ]; then
            pactl load-module module-null-sink "sink_name=$name" \
                "sink_properties=\"device.description='$description'\"" >/dev/null
            continue
        fi
        gain=1 drift=0 echo_ms=0 echo_gain=0
        IFS=/ read -ra options <<<"${placement#"$delay"}"
        for option in "${options[@]}"; do
            case "$option" in
            '') ;;
            drift=*) drift=${option#drift=} ;;
            gain=*) gain=${option#gain=} ;;
            echo=*:*) echo_ms=${option#echo=} echo_ms=${echo_ms%:*} echo_gain=${option##*:} ;;
            *)
                echo "room.sh: unknown speaker option '$option' in '$speaker'" >&2
                exit 2
                ;;
            esac
        done
        controls=$(awk -v ms="$delay" -v gain="$gain" -v drift="$drift" -v echo_ms="$echo_ms" \
            -v echo_gain="$echo_gain" \
            'BEGIN { printf "%.6f,%s,%s,%.6f,%s", ms / 1000, gain, drift + 0, echo_ms / 1000, echo_gain }')
        pactl load-module module-ladspa-sink "sink_name=$name" master=room \
            plugin=room_speaker label=room_speaker "control=$controls" \
            "sink_properties=\"device.description='$description'\"" >/dev/null
    done
    ;;
stop)
    stop_player
    "$here/pulse.sh" stop "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR [--noise|--coarse] SPEAKER@DELAY_MS[/OPTION...]|SPEAKER@none..." >&2
    exit 2
    ;;
esac
