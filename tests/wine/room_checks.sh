# Sourced by the end-to-end scripts that measure in a virtual room (room.sh), after checks.sh
# and env.sh, with `room` naming the room's folder: running in the room, what the machine's host
# took meanwhile, and the figures of a measurement's JSON (held in `json`) against the room's.

# in_room COMMAND...: runs a command against the room's sound server.
in_room() { XDG_RUNTIME_DIR=$room PULSE_SERVER=$(pulse_server "$room") "$@"; }

# The cores' time that the machine's host took from it, in hundredths of a second of either
# core: virtual machines lose their cores now and then, for tens of milliseconds at a time, and
# Wine's streams underflow meanwhile (a measurement from which the host took 4.4 s had every
# speaker disturbed, 107 underflows).
stolen_ticks() { awk '$1 == "cpu" { print $9 }' /proc/stat; }
# More taken during a measurement than this (a second: a tenth of one core over its 10 s or so)
# makes the machine a busy one: what could not be measured then is flagged, which the checks
# accept, as with both cores busy.
stolen_limit=100

# room_field SPEAKER@PLACEMENT FIELD: a speaker's delay (ms) or drift (ppm, 0 where none is
# given), as room.sh reads them.
room_field() {
    local placement=${1##*@}
    case $2 in
    delay) echo "${placement%%/*}" ;;
    drift) sed -n 's#.*/drift=\([-+0-9.]*\).*#\1#p' <<<"$placement" | grep . || echo 0 ;;
    esac
}

# field SPEAKER KEY: a value of the speaker's in the measurement's JSON; "-" where it is null or
# there is none.
field() {
    jq -r --arg name "$1" --arg key "$2" \
        '[.sync.speakers[]? | select(.name == $name)][0][$key] // "-" | tostring' \
        <<<"$json" 2>/dev/null || echo -
}
# show_figures: each speaker's figures, for a failed check.
show_figures() {
    jq -c '.sync.speakers[]? | {name, status, offset_ms, drift_ppm, reason}' <<<"$json" \
        2>/dev/null || echo "$json"
}

# check_near WHAT EXPECTED TOLERANCE GOT: a figure within the tolerance of what the room gives.
check_near() {
    if [ -n "$4" ] && [ "$4" != - ] &&
        awk -v a="$4" -v b="$2" -v t="$3" 'BEGIN { exit !(a - b <= t && b - a <= t) }'; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $1: expected $2 within $3, got '$4'; the figures:"
        show_figures
        [ -z "${err:-}" ] || echo "$err"
    fi
}
