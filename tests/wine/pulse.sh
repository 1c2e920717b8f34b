#!/usr/bin/env bash
# Starts or stops a private PulseAudio daemon whose null sinks are the test machine's speakers.
#   pulse.sh start DIR [SINK_DESCRIPTION...]   DIR becomes XDG_RUNTIME_DIR; clients connect to
#                                              unix:DIR/pulse/native. A description may end in
#                                              @RATE/CHANNELS ("Six Channel@44100/6").
#   pulse.sh stop DIR
set -eu
source "$(dirname "$0")/env.sh"
action=$1
dir=$2
shift 2
use_pulse "$dir"

# Whether the process has ended; a zombie that its parent has yet to reap has.
ended() {
    local state=
    read -r _ _ state _ 2>/dev/null <"/proc/$1/stat" || return 0
    [ "$state" = Z ]
}

answers() { pactl info >/dev/null 2>&1; }

stop() {
    if [ -f "$dir/daemon.pid" ]; then
        pid=$(cat "$dir/daemon.pid")
        kill "$pid" 2>/dev/null || true
        wait_until 5 ended "$pid" || kill -9 "$pid" 2>/dev/null || true
        rm -f "$dir/daemon.pid"
    fi
}

case "$action" in
start)
    stop
    mkdir -p "$dir"
    chmod 700 "$dir"
    # Each null sink takes descriptors; the default limit of 256 stops at about 60 sinks.
    printf 'rlimit-nofile = 4096\n' >"$dir/daemon.conf"
    PULSE_CONFIG="$dir/daemon.conf" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
        -L "module-native-protocol-unix auth-anonymous=1" \
        </dev/null >"$dir/daemon.log" 2>&1 &
    echo $! >"$dir/daemon.pid"
    if ! wait_until 10 answers; then
        echo "PulseAudio did not start; its log:" >&2
        cat "$dir/daemon.log" >&2
        stop
        exit 1
    fi
    number=0
    for description in "$@"; do
        number=$((number + 1))
        # Wine keys each endpoint, and the name it keeps for it in the prefix, by the sink's
        # name: a name of its own for each description and format, so that daemons sharing a
        # prefix never hand one another their endpoints.
        name=sink${number}_${description//[^A-Za-z0-9]/_}
        format=()
        if [[ "$description" =~ ^(.*)@([0-9]+)/([0-9]+)$ ]]; then
            description=${BASH_REMATCH[1]}
            format=("rate=${BASH_REMATCH[2]}" "channels=${BASH_REMATCH[3]}")
        fi
        pactl load-module module-null-sink "sink_name=$name" "${format[@]}" \
            "sink_properties=\"device.description='$description'\"" >/dev/null
    done
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop DIR [SINK_DESCRIPTION...]" >&2
    exit 2
    ;;
esac
