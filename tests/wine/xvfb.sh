#!/usr/bin/env bash
# Starts or stops a private Xvfb display for the window tests.
#   xvfb.sh start DIR   the display's name is written to DIR/display (":N")
#   xvfb.sh stop DIR
set -eu
source "$(dirname "$0")/env.sh"
action=$1
dir=$2

stop() {
    if [ -f "$dir/xvfb.pid" ]; then
        kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
        rm -f "$dir/xvfb.pid" "$dir/display"
    fi
}

case "$action" in
start)
    stop
    mkdir -p "$dir"
    rm -f "$dir/display.number"
    # -displayfd picks a free display and reports its number when the server is ready.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display.number" \
        </dev/null >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    if ! wait_until 10 test -s "$dir/display.number"; then
        echo "Xvfb did not start; its log:" >&2
        cat "$dir/xvfb.log" >&2
        stop
        exit 1
    fi
    echo ":$(head -n 1 "$dir/display.number")" >"$dir/display"
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
