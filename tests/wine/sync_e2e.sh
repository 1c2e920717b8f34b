#!/usr/bin/env bash
# talvor-report.exe --measure-sync end to end, in virtual rooms of its own: private PulseAudio
# daemons in which each speaker reaches the microphone after a known delay, on a clock that may
# drift (room.sh). Under Wine each stream's start lands anywhere within a few ms of its clock;
# the middle four of six rounds bring each relative delay within 5 ms of the room's, and where one
# stream's sounds land tells its clock within 10 ppm (bench/sync.sh measures how close).
# The scenarios are in sync_scenarios/, one a file.
#   sync_e2e.sh REPORT_EXE POWERSHELL_STANDIN_DIR
set -u
report_exe=$1
standin_dir=$2
here=$(dirname "$0")
work=$(mktemp -d)
room=$work/room
trap '"$here/room.sh" stop "$room"; rm -rf "$work"' EXIT
source "$here/checks.sh"
source "$here/env.sh"
source "$here/room_checks.sh"
# Also the Wine processes started here without wine-run.
use_test_display
use_wine_dll_overrides
export WINEDEBUG=-all

# wait_for WHAT SECONDS COMMAND...: wait_until, where not coming in time fails the test.
wait_for() {
    local what=$1
    shift
    wait_until "$@" && return
    failed=$((failed + 1))
    echo "FAILED: $what"
    return 1
}

# measure_once ARGUMENT...: runs the report in the current room; leaves out, err, status and
# stolen (what the host took meanwhile).
measure_once() {
    local before
    before=$(stolen_ticks)
    in_room env WINEPATH="$(windows_path "$standin_dir")" "$here/wine-run" "$report_exe" "$@" \
        >"$work/out" 2>"$work/err"
    status=$?
    stolen=$(($(stolen_ticks) - before))
    out=$(cat "$work/out")
    err=$(cat "$work/err")
    json=$out
}

# asks_to_measure_again: whether the last measurement asks its user to measure again: a speaker
# disturbed, or two speakers measured or more and fewer than two of their clocks (the table says
# so; the JSON gives the figures).
asks_to_measure_again() {
    grep -Eq '  disturbed  |"status": "disturbed"|were disturbed\); measure again' <<<"$out" ||
        { [ "${out:0:1}" = "{" ] && jq -e '[.sync.speakers[]? | select(.status == "measured")] |
            length >= 2 and (map(select(.drift_ppm != null)) | length) < 2' \
            >/dev/null 2>&1 <<<"$out"; }
}

# measure ARGUMENT...: measure_once, and where it asks to be measured again, once more, as its
# user would. Every check is of the last.
measure() {
    measure_once "$@"
    if asks_to_measure_again; then
        echo "note: measured again, as it asked: $*"
        measure_once "$@"
    fi
}

# sync_value KEY: a value of the last measurement's `sync` object; "-" where null.
sync_value() {
    jq -r --arg key "$1" '.sync[$key] // "-" | tostring' <<<"$json" 2>/dev/null || echo -
}
# The room is declared once, and what the measurement should find follows from it: each speaker
# NAME@DELAY_MS[/drift=PPM][/echo=...] is heard DELAY_MS - the earliest's later than the earliest,
# and its clock runs PPM - the reference's faster, the reference being the earliest speaker with
# a drift figure. Offsets within 5 ms, drifts within 10 ppm. A drift may be flagged instead (null:
# a stream held up between its drift sounds, twice), but two at least are measured. The offsets
# come within 5 ms in all but one of 60 (bench/sync.sh); the tests allow 10 so that such
# a run does not fail them.
offset_tolerance=10
drift_tolerance=10
# busy_host: whether the last measurement still asks to be measured again, the host having
# taken more than stolen_limit from the machine meanwhile; says so.
busy_host() {
    asks_to_measure_again && [ "$stolen" -gt "$stolen_limit" ] || return
    echo "note: the host took $((stolen * 10)) ms of the cores during the measurement; what it" \
        "could not measure is flagged, and only its figures are checked"
}

# flagged_on_busy_host SPEAKER...: whether one of them is flagged (disturbed or unsure) on a busy
# host (busy_host).
flagged_on_busy_host() {
    local name
    for name; do
        case "$(field "$name" status)" in
        disturbed | unsure) busy_host && return 0 ;;
        esac
    done
    return 1
}

# check_room SPEAKER@PLACEMENT...: checks every speaker's offset and drift in the JSON. On a busy
# host (busy_host) those flagged are left out.
check_room() {
    local placed name earliest="" reference="" reference_delay="" figures=0 shown lenient=""
    busy_host && lenient=1
    for placed; do
        [ -n "$lenient" ] && [ "$(field "${placed%@*}" status)" != measured ] && continue
        if [ -z "$earliest" ] || [ "$(room_field "$placed" delay)" -lt "$earliest" ]; then
            earliest=$(room_field "$placed" delay)
        fi
        if [ "$(field "${placed%@*}" drift_ppm)" != - ] &&
            { [ -z "$reference_delay" ] || [ "$(room_field "$placed" delay)" -lt "$reference_delay" ]; }; then
            reference_delay=$(room_field "$placed" delay) reference=$(room_field "$placed" drift)
        fi
    done
    for placed; do
        name=${placed%@*}
        [ -n "$lenient" ] && [ "$(field "$name" status)" != measured ] && continue
        check_near "$name offset (ms)" $(($(room_field "$placed" delay) - earliest)) \
            "$offset_tolerance" "$(field "$name" offset_ms)"
        shown=$(field "$name" drift_ppm)
        [ "$shown" = - ] && continue
        figures=$((figures + 1))
        check_near "$name drift (ppm)" \
            "$(awk -v a="$(room_field "$placed" drift)" -v b="$reference" 'BEGIN { print a - b }')" \
            "$drift_tolerance" "$shown"
    done
    if [ "$figures" -ge 2 ] || [ -n "$lenient" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: drift figures for two speakers at least: got $figures; the figures:"
        show_figures
    fi
}

# start_measuring NAME ARGUMENT...: starts the report in the current room, writing straight to
# NAME.out and NAME.err in the work folder (wine-run would hold its output back until it ends);
# its process is $!.
start_measuring() {
    local name=$1
    shift
    in_room env WINEPATH="$(windows_path "$standin_dir")" wine "$report_exe" "$@" </dev/null \
        >"$work/$name.out" 2>"$work/$name.err" &
}
# own_process PID PATTERN: the processes that PID started, or PID itself, whose command line
# matches PATTERN.
own_process() {
    local root=$1 pattern=$2 pid up
    for pid in $(pgrep -f "$pattern"); do
        up=$pid
        while [ -n "$up" ] && [ "$up" -gt 1 ] && [ "$up" != "$root" ]; do
            up=$(ps -o ppid= -p "$up" | tr -d ' ')
        done
        if [ "$up" = "$root" ]; then
            echo "$pid"
        fi
    done
}
# wait_for_announcement FILE: until the line said before the first sound is in FILE (30 s at
# most, or the test fails).
wait_for_announcement() {
    wait_for "the announcement in $(basename "$1")" 30 grep -qs 'Playing short test sounds' "$1"
}

# One scenario per file, in order; each checks what the last one left only where it says so.
for scenario in "$here"/sync_scenarios/*.sh; do
    source "$scenario"
done

echo "sync end to end: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
