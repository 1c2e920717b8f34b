#!/usr/bin/env bash
# A virtual room in a private PulseAudio daemon: each speaker reaches one microphone after a
# fixed delay, exact to the sample. The room is a mono null sink (without rewinds, which would
# reset the delays); each speaker a LADSPA sink (swh-plugins' delay_n) that plays into it; the
# microphone a source on the room's monitor, and the default source.
#   room.sh start DIR [--noise] SPEAKER@DELAY_MS|SPEAKER@none...
#     SPEAKER@none is an output that does not reach the microphone; --noise plays quiet white
#     noise into the room (about -31 dBFS) all along.
#   room.sh stop DIR
set -eu
here=$(dirname "$0")
action=$1
dir=$2
shift 2
export XDG_RUNTIME_DIR=$dir
export PULSE_SERVER="unix:$dir/pulse/native"

stop_noise() {
    if [ -f "$dir/noise.pid" ]; then
        kill "$(cat "$dir/noise.pid")" 2>/dev/null || true
        rm -f "$dir/noise.pid"
    fi
}

case "$action" in
start)
    stop_noise
    "$here/pulse.sh" start "$dir"
    pactl load-module module-null-sink sink_name=room rate=48000 channels=1 norewinds=1 \
        "sink_properties=\"device.description='Room'\"" >/dev/null
    pactl set-default-sink room
    pactl load-module module-remap-source source_name=mic master=room.monitor \
        "source_properties=\"device.description='Room Microphone'\"" >/dev/null
    pactl set-default-source mic
    number=0
    for speaker in "$@"; do
        if [ "$speaker" = --noise ]; then
            pacat --playback --device=room --format=s16le --rate=48000 --channels=1 \
                --volume=24000 </dev/urandom >/dev/null 2>&1 &
            echo $! >"$dir/noise.pid"
            continue
        fi
        number=$((number + 1))
        description=${speaker%@*}
        delay=${speaker##*@}
        name=speaker${number}_${description//[^A-Za-z0-9]/_}
        if [ "$delay" = none ]; then
            pactl load-module module-null-sink "sink_name=$name" \
                "sink_properties=\"device.description='$description'\"" >/dev/null
            continue
        fi
        seconds=$(awk -v ms="$delay" 'BEGIN { printf "%.6f", ms / 1000 }')
        pactl load-module module-ladspa-sink "sink_name=$name" master=room \
            plugin=delay_1898 label=delay_n "control=1,$seconds" \
            "sink_properties=\"device.description='$description'\"" >/dev/null
    done
    ;;
stop)
    stop_noise
    "$here/pulse.sh" stop "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR [--noise] SPEAKER@DELAY_MS|SPEAKER@none..." >&2
    exit 2
    ;;
esac
