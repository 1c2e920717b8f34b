#!/usr/bin/env bash
# talvor-sync.exe used as a person would, in a virtual room (room.sh): MEASURE SPEAKERS clicked
# through the input queue, the result read from the window's controls and compared with the
# room's delays and drifts, as sync_e2e.sh does for the console; Stop (Esc) and closing the
# window part-way, with no stream of the program left in the sound server; the window answering
# all through; a microphone that cannot measure; another measurement holding the speakers; the
# keyboard alone from start to result.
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

# Clicks on the other speakers' check boxes and on MEASURE SPEAKERS, and the result read from
# the window.
measure
check "measured: the room's speakers chosen" "$room_sorted" "$(speakers_chosen)"
check "measured: ready once the devices are listed" "ready: Ready to measure" "$(line ready)"
check_match "measured: the plan line" \
    'plan: Plays short test sounds on 3 speakers for about [0-9]+ s\. Put the microphone where you listen, and turn each speaker to the volume you listen at\.' "$out"
check "measured: driver's status" 0 "$status"
if [ -z "$busy" ]; then
    check_match "measured: the status line" '^status: Measured: all 3 speakers were heard\.' \
        "$(line status)"
    check_window_room "${heard_room[@]}"
    check_match "measured: the timeline tells each row" \
        'timeline: Timeline, 0 to 2000 ms after the earliest speaker\. .*Desk Speakers: heard 0\.0 ms' \
        "$out"
    check_match "measured: the drift line" 'Clock drift: ' "$out"
fi
# The window answers all through the measurement, which runs on a thread of its own; turning
# to the result builds its page in one message, 16-53 ms under Wine, within what a person
# takes for at once.
longest=$(sed -n 's/^longest answer: \([0-9]*\) ms/\1/p' <<<"$out")
turning=$(sed -n 's/^longest answer otherwise: \([0-9]*\) ms/\1/p' <<<"$out")
echo "note: the window answered within ${longest:-?} ms all through the measurement," \
    "and within ${turning:-?} ms as it started and turned to the result"
check "measured: the window answers within 50 ms all through" 1 \
    "$([ -n "$longest" ] && [ "$longest" -le 50 ] && echo 1)"
check "measured: the window turns to its result within 200 ms" 1 \
    "$([ -n "$turning" ] && [ "$turning" -le 200 ] && echo 1)"
check "measured: the window closes and the program ends" 1 \
    "$(grep -c '^exit status: 0' <<<"$out")"

# An output that nothing hears is played again on its own: the progress bar goes on forward
# (it went back to 61 % as the rounds were played again), and the verdict names it, above the
# timeline as under the table.
drive measure "$(windows_path "$sync_exe")" "Desk Speakers,Garden" --leave-out
check "not heard: driver's status" 0 "$status"
check "not heard: the progress bar never went back" "progress went back: none" \
    "$(line "progress went back")"
check_match "not heard: the verdict names it" 'Not heard: "Garden"\. Its row says what to check' \
    "$(line verdict)"
check_match "not heard: the status named it as it played again" \
    'status shown: Playing test sounds again on "Garden"\. Keep the room quiet\.' \
    "$(grep '^status shown:' <<<"$out")"
# The time left comes from the schedule: it grows as the rounds are added.
seconds_left() { sed -nE 's/.* About ([0-9]+) s left\.$/\1/p' | "$1" -n 1; }
left_before=$(grep '^status shown: Playing test sounds on' <<<"$out" | seconds_left tail)
left_again=$(grep '^status shown: Playing test sounds again' <<<"$out" | seconds_left head)
check "not heard: the time left grew as rounds were added" "grew" \
    "$( ((${left_again:-0} > ${left_before:-99})) && echo grew || echo "${left_before:-none} s left, then ${left_again:-none}")"
not_heard_microphone=$(line microphone)
# Back on the set-up, one click leaves out the output not heard.
check "not heard: leaving it out offered" "leave out offered: yes" "$(line 'leave out offered')"
check "not heard: left out with one click" "checked after: Desk Speakers" "$(line 'checked after')"
check "not heard: said so" 'left out: Left out "Garden", not heard in the last measurement.' \
    "$(line 'left out')"
check "not heard: no more to leave out" "leave out offered after: no" \
    "$(line 'leave out offered after')"

# A fresh window shows the last measurement's choices: its speakers, no other, and its
# microphone.
drive choices "$(windows_path "$sync_exe")"
check "remembered: the last measurement's speakers" "Desk Speakers,Garden" "$(speakers_chosen)"
check "remembered: its microphone" "$not_heard_microphone" "$(line microphone)"

# Identify speakers: a chime on each checked speaker in turn, the status line naming it; then
# ready to measure. Pressed again, the chimes stop at once.
drive identify "$(windows_path "$sync_exe")" "Desk Speakers,Kitchen"
check "identify: driver's status" 0 "$status"
check_match "identify: each speaker named in turn, then ready" \
    'status shown: The chime plays on "[^"]+" \(1 of 2\)\. status shown: The chime plays on "[^"]+" \(2 of 2\)\. status shown: Each checked speaker played its chime\. Ready to measure\.' \
    "$(grep '^status shown:' <<<"$out" | paste -sd ' ')"
check "identify: ready to measure again" "button after: Identify speakers, measure enabled: yes" \
    "$(line 'button after')"
drive identify "$(windows_path "$sync_exe")" "Desk Speakers,Kitchen" stop
check "identify, stopped: driver's status" 0 "$status"
check "identify, stopped: the button stops, and nothing measures meanwhile" \
    "button while playing: Stop the chimes, measure enabled: no" "$(line 'button while playing')"
check_match "identify, stopped: said so" 'status shown: The chimes stopped\. Ready to measure\.' \
    "$out"
took=$(sed -n 's/^stopped after: \([0-9]*\) ms/\1/p' <<<"$out")
check "identify, stopped: within 0.5 s" 1 "$([ -n "$took" ] && [ "$took" -le 500 ] && echo 1)"

# The keyboard alone: Enter measures, Tab reaches Copy, Space copies the table.
measure --keyboard
check "keyboard: driver's status" 0 "$status"
check "keyboard: the room's speakers chosen" "$room_sorted" "$(speakers_chosen)"
[ -n "$busy" ] || check_match "keyboard: measured" '^status: Measured' "$(line status)"
check "keyboard: the focus moved to STOP as it started (not left on a disabled check box)" \
    "focus while measuring: $(grep -o 'the button is [0-9]*' <<<"$out" | grep -o '[0-9]*') (enabled)" \
    "$(line "focus while measuring" | sed 's/ (the button is [0-9]*)$//')"
check "keyboard: the progress bar never went back" "progress went back: none" \
    "$(line "progress went back")"
check_match "keyboard: Tab reaches Copy" 'copy focused: yes' "$out"
check_match "keyboard: Space on Copy puts the table on the clipboard" \
    'clipboard holds the table: yes' "$out"

# stop_part_way esc|close: the driver's stop, with the program's streams in the sound server
# written down at the moment it has stopped (or its process has ended).
stopped_streams() {
    wait_until 30 test -e "$work/marker" || return
    program_streams >"$work/streams"
    rm -f "$work/marker"
}
stop_part_way() {
    rm -f "$work/streams"
    stopped_streams &
    watcher=$!
    drive stop "$(windows_path "$sync_exe")" "$room_speakers" "$1" "$(windows_path "$work/marker")"
    wait "$watcher"
}
# The machine's report, read after the sounds, with a processor query that never answers (a
# cold PC's PowerShell behind a virus scanner takes up to 30 s).
hanging_query=$work/hanging-query
mkdir -p "$hanging_query"
printf '@"%s" hang "%s"\r\n' "$(windows_path "$fixture_helper")" \
    "$(windows_path "$work/query.pid")" >"$hanging_query/powershell.cmd"
# query_left: whether the hanging query still runs: the only process whose command line names
# this run's own folder (Wine reuses Windows process IDs at once, so they cannot tell).
query_left() { pgrep -f "hang .*$(basename "$work").query\.pid" >/dev/null; }

# Esc part-way: every stream ends within half a second, and nothing is left in the server.
stop_part_way esc
check "stop: driver's status" 0 "$status"
stopped_ms=$(sed -n 's/^stopped after: \([0-9]*\) ms/\1/p' <<<"$out")
echo "note: stopped ${stopped_ms:-?} ms after Esc"
check "stop: ended within 0.5 s of Esc" 1 "$([ -n "$stopped_ms" ] && [ "$stopped_ms" -le 500 ] && echo 1)"
check_match "stop: the status says so" '^status: Stopped before it finished' \
    "$(grep '^status:' <<<"$out")"
check "stop: no stream of the program left" "" "$(cat "$work/streams" 2>/dev/null)"

# Started with Enter from the microphone's list or a check box, the first measurement of a
# window stops with Esc as well: the focus has moved to STOP (left on the list, Esc did not stop
# it, and the sounds went on).
for from in list box; do
    stop_part_way "esc-from-$from"
    [ "$status" -eq 0 ] || echo "the driver said: $out"
    grep '^note: ' <<<"$out"
    check "stop from the $from: driver's status" 0 "$status"
    took=$(sed -n 's/^stopped after: \([0-9]*\) ms/\1/p' <<<"$out")
    check "stop from the $from: ended within 0.5 s of Esc" 1 \
        "$([ -n "$took" ] && [ "$took" -le 500 ] && echo 1)"
    check "stop from the $from: no stream of the program left" "" \
        "$(cat "$work/streams" 2>/dev/null)"
done

# Alt+F4 part-way: the process ends, nothing left playing or recording.
stop_part_way close
check "close: driver's status" 0 "$status"
ended_ms=$(sed -n 's/^ended after: \([0-9]*\) ms/\1/p' <<<"$out")
echo "note: the process ended ${ended_ms:-?} ms after Alt+F4"
check "close: the process ended within 1 s" 1 "$([ -n "$ended_ms" ] && [ "$ended_ms" -le 1000 ] && echo 1)"
check "close: no stream of the program left" "" "$(cat "$work/streams" 2>/dev/null)"

# Esc and Alt+F4 while the machine's report is read: the query is ended, the figures kept (Esc),
# and neither waits for it.
for how in esc close; do
    rm -f "$work/query.pid"
    standin_dir_before=$standin_dir
    standin_dir=$hanging_query
    stop_part_way "$how-in-report"
    [ "$status" -eq 0 ] || echo "the driver said: $out"
    standin_dir=$standin_dir_before
    check "$how in the report: driver's status" 0 "$status"
    if [ "$how" = esc ]; then
        took=$(sed -n 's/^stopped after: \([0-9]*\) ms/\1/p' <<<"$out")
        echo "note: stopped ${took:-?} ms after Esc while the report was read"
        check "esc in the report: ended within 0.5 s" 1 "$([ -n "$took" ] && [ "$took" -le 500 ] && echo 1)"
        # The figures kept, whatever they are (a busy machine may have flagged every round).
        check_match "esc in the report: the result kept, the report skipped" \
            '^status: .* The machine.s report was skipped' "$(grep '^status:' <<<"$out")"
    else
        took=$(sed -n 's/^ended after: \([0-9]*\) ms/\1/p' <<<"$out")
        echo "note: the process ended ${took:-?} ms after Alt+F4 while the report was read"
        check "close in the report: the process ended within 1 s" 1 \
            "$([ -n "$took" ] && [ "$took" -le 1000 ] && echo 1)"
    fi
    check "$how in the report: the query had started" 1 "$([ -s "$work/query.pid" ] && echo 1)"
    check "$how in the report: the query is ended" "" "$(query_left && echo "still running")"
done

# A microphone that records what the PC plays is listed, with its reason, and cannot measure.
drive refused "$(windows_path "$sync_exe")"
check "refused: driver's status" 0 "$status"
check_match "refused: the refused one chosen by hand" '^chosen: Stereo Mix \(cannot measure\)' "$(line chosen)"
check_match "refused: its reason" \
    '^note: "Stereo Mix" records what the PC plays, not the room: .* Choose another microphone\.$' \
    "$(line note)"
check_match "refused: the button may not measure" 'measure enabled: no' "$out"
first=$(sed -n 's/^first: //p' <<<"$out")
check "refused: back to the first, which can" "back: $first, measure enabled: yes" \
    "$(grep '^back:' <<<"$out")"

# Save…: the dialog, a path typed into it, and the console's JSON in the file.
drive save "$(windows_path "$sync_exe")" "$room_speakers" "$(windows_path "$work/saved.json")"
check "save: driver's status" 0 "$status"
check_match "save: said in the window" '^saved: Saved as ".*saved\.json"\.' "$(line saved)"
check "save: the JSON of --json, with the room's speakers" "complete 3" \
    "$(jq -r '"\(.status) \(.sync.speakers | length)"' "$work/saved.json" 2>&1)"
# The result is kept for its user as soon as it is made, as Save… writes it.
kept=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/Talvor/last-speaker-sync.json 2>/dev/null |
    head -n 1)
check "save: the result kept in the user's local application data, as saved" "same" \
    "$([ -n "$kept" ] && cmp -s "$kept" "$work/saved.json" && echo same)"
# The window's verdict, above its timeline, is the console's: one text made in one place.
check "save: the window's verdict is the JSON's" \
    "verdict: $(jq -r '.sync.verdict | rtrimstr("\n") | gsub("\n"; " ")' "$work/saved.json" 2>&1)" \
    "$(line verdict)"

# After a restart the kept result is offered again, by keyboard: Save last result… writes it.
drive save-last "$(windows_path "$sync_exe")" "$(windows_path "$work/saved-last.json")"
check "save last: driver's status" 0 "$status"
check_match "save last: said in the window" '^saved: Saved as ".*saved-last\.json"\.' \
    "$(line saved)"
check "save last: the result kept, as it was saved" "same" \
    "$(cmp -s "$work/saved.json" "$work/saved-last.json" && echo same)"

# Another measurement holds the speakers: the window says so and is ready again.
in_room "$here/wine-run" "$fixture_helper" hold-lock denied \
    "$(windows_path "$work/lock.pid")" >/dev/null 2>&1 &
holder=$!
wait_until 30 test -s "$work/lock.pid" || echo "note: the helper did not take the lock's name"
drive measure "$(windows_path "$sync_exe")" "$room_speakers"
rm -f "$work/lock.pid"
wait "$holder"
check "another measurement: driver's status" 0 "$status"
check_match "another measurement: said in the window" \
    '^status: The measurement failed: Another sync measurement is running on this PC' "$(line status)"
check "another measurement: ready again" "button: MEASURE SPEAKERS" "$(line button)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
