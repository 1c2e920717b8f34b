#!/usr/bin/env bash
# talvor-sync.exe used as a person would, in a virtual room (room.sh): MEASURE SPEAKERS clicked
# through the input queue, the result read from the window's controls and compared with the
# room's delays and drifts, as sync_e2e.sh does for the console; Stop (Esc) and closing the
# window part-way, with no stream of the program left in the sound server; the window answering
# all through; a microphone that cannot measure; another measurement holding the speakers; the
# keyboard alone from start to result.
# The scenarios are in sync_window_scenarios/, one a file.
#   sync_window_e2e.sh SYNC_EXE DRIVER_EXE POWERSHELL_STANDIN_DIR FIXTURE_HELPER_EXE
set -u
sync_exe=$1
driver_exe=$2
standin_dir=$3
fixture_helper=$4
here=$(dirname "$0")
work=$(mktemp -d)
room=$work/room
trap '"$here/room.sh" stop "$room"; rm -rf "$work"' EXIT
source "$here/checks.sh"
source "$here/env.sh"
source "$here/room_checks.sh"
use_test_display
use_wine_dll_overrides
export WINEDEBUG=-all

# drive ARGUMENT...: the driver in the room; leaves out and status.
drive() {
    in_room env WINEPATH="$(windows_path "$standin_dir")" "$here/wine-run" "$driver_exe" "$@" \
        >"$work/out" 2>"$work/err"
    status=$?
    out=$(tr -d '\r' <"$work/out")
}
# The program's streams in the sound server: Wine's clients are named after the program.
program_streams() {
    local clients
    clients=$(in_room pactl list short clients | awk '/talvor-sync/ { print $1 }')
    [ -n "$clients" ] || return 0
    in_room pactl list short sink-inputs | awk -v c="$clients" 'BEGIN { n = split(c, a, "\n"); for (i = 1; i <= n; i++) ids[a[i]] = 1 } ($3 in ids)'
    in_room pactl list short source-outputs | awk -v c="$clients" 'BEGIN { n = split(c, a, "\n"); for (i = 1; i <= n; i++) ids[a[i]] = 1 } ($3 in ids)'
}

# line KEY: the driver's line that KEY opens.
line() { grep -m 1 "^$1:" <<<"$out"; }
# speakers_chosen: the speakers checked when the measurement started, in alphabetical order.
speakers_chosen() { line speakers | sed 's/^speakers: //' | tr , '\n' | sort | paste -sd ,; }
room_sorted=$(tr , '\n' <<<"Desk Speakers,Kitchen,Bluetooth Speaker" | sort | paste -sd ,)

# kept_result: the JSON of the window's last result, as it keeps it for its user (Save… writes
# the same), where it kept one.
kept_result() { cat "$WINEPREFIX"/drive_c/users/*/AppData/Local/Talvor/last-speaker-sync.json 2>/dev/null; }
forget_result() { rm -f "$WINEPREFIX"/drive_c/users/*/AppData/Local/Talvor/last-speaker-sync.json; }
# disturbed: whether a speaker of the window's last result was disturbed.
disturbed() { jq -e '[.sync.speakers[]? | select(.status == "disturbed")] | length > 0' <<<"$json" >/dev/null 2>&1; }
# check_window_room SPEAKER@DELAY[/drift=PPM]...: each speaker's offset (within 10 ms) and drift
# (within 10 ppm, against the earliest one with a figure) in the window's result. A drift may be
# unknown (the result says why), as in the console's tests.
check_window_room() {
    local placed name delay earliest="" reference="" shown
    for placed; do
        delay=$(room_field "$placed" delay)
        [ -z "$earliest" ] || [ "$delay" -lt "$earliest" ] && earliest=$delay
    done
    for placed; do
        name=${placed%@*} delay=$(room_field "$placed" delay)
        check "$name measured" measured "$(field "$name" status)"
        check_near "$name offset (ms)" $((delay - earliest)) 10 "$(field "$name" offset_ms)"
        shown=$(field "$name" drift_ppm)
        if [ "$shown" != - ]; then
            [ -z "$reference" ] && reference=$(room_field "$placed" drift)
            check_near "$name drift (ppm)" \
                "$(awk -v a="$(room_field "$placed" drift)" -v b="$reference" 'BEGIN { print a - b }')" \
                10 "$shown"
        fi
    done
}

heard_room=("Desk Speakers@20" "Kitchen@95/drift=-300" "Bluetooth Speaker@1420/drift=150")
# Garden is an output that reaches no microphone: it is played again on its own.
"$here/room.sh" start "$room" "${heard_room[@]}" "Garden@none"
in_room pactl load-module module-remap-source source_name=stereomix master=room.monitor \
    "source_properties=\"device.description='Stereo Mix'\"" >/dev/null

room_speakers="Desk Speakers,Kitchen,Bluetooth Speaker"
# measure ARGUMENT...: drive measure, and where a speaker was disturbed, once more, as its user
# would. Leaves busy set where the host took more than stolen_limit meanwhile and a speaker is
# still disturbed: then only what the window says of it is checked, not the room's figures.
# measure_in_window ARGUMENT...: drive measure, with the result it keeps in `json`.
measure_in_window() {
    forget_result
    drive measure "$(windows_path "$sync_exe")" "$room_speakers" "$@"
    json=$(kept_result)
}
measure() {
    local before
    before=$(stolen_ticks)
    measure_in_window "$@"
    if disturbed; then
        echo "note: measured again, as it asked"
        before=$(stolen_ticks)
        measure_in_window "$@"
    fi
    stolen=$(($(stolen_ticks) - before))
    busy=
    if disturbed && [ "$stolen" -gt "$stolen_limit" ]; then
        busy=1
        echo "note: the host took $((stolen * 10)) ms of the cores during the measurement; its" \
            "speakers are flagged disturbed, and the room's figures are not checked"
    fi
}

# One scenario per file, in order.
for scenario in "$here"/sync_window_scenarios/*.sh; do
    source "$scenario"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
