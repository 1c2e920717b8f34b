#!/usr/bin/env bash
# talvor-report.exe --measure-sync end to end, in virtual rooms of its own: private PulseAudio
# daemons in which each speaker reaches the microphone after a known delay, on a clock that may
# drift (room.sh). Under Wine each stream's start lands anywhere within a few ms of its clock;
# the middle four of six rounds bring each relative delay within 5 ms of the room's, and where one
# stream's sounds land tells its clock within 10 ppm (bench/sync.sh measures how close).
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

# Three speakers, one of them 1.4 s late, on three clocks (0, -300 and +150 ppm); one that does
# not reach the microphone, whose name holds a comma, and one too late to be heard within 3 s.
# Kitchen named twice is measured once. Kitchen is heard better by way of a wall: its echo 30 ms
# later is twice as loud, and its direct sound is what counts. Two outputs share a name, and are
# not measured.
heard_room=("Desk Speakers@20" "Kitchen@95/echo=30:2/drift=-300" "Bluetooth Speaker@1420/drift=150")
"$here/room.sh" start "$room" "${heard_room[@]}" "Garden, Patio@none" "Attic@3500" "Twin@none" \
    "Twin@none"
measure --measure-sync --json \
    --speakers 'Desk Speakers,Kitchen,Bluetooth Speaker,"Garden, Patio",Kitchen,Attic'
check "a speaker not heard: exit status" 1 "$status"
check_match "one line before the first sound" \
    '^Playing short test sounds on 5 speakers at once for about [0-9]+ s' "$err"
check_room "${heard_room[@]}"
for speaker in "Garden, Patio" Attic; do
    check "$speaker not heard, and why" \
        "not_heard|-|not heard within 3 s of its sound; check that it is on, unmuted and turned up (or it is over 3 s late)" \
        "$(field "$speaker" status)|$(field "$speaker" offset_ms)|$(field "$speaker" reason)"
done
check "Kitchen named twice, measured once" 1 \
    "$(jq '[.sync.speakers[] | select(.name == "Kitchen")] | length' <<<"$out")"
if ! flagged_on_busy_host "Desk Speakers" "Bluetooth Speaker"; then
    check_near "how far the earliest and the latest lie apart, those not heard left out" 1400 \
        "$offset_tolerance" "$(sync_value earliest_to_latest_ms)"
    check_near "the delay to add to the earliest" 1400 "$offset_tolerance" \
        "$(field "Desk Speakers" add_ms)"
fi
# 450 ppm apart: 10 ms in 22.2 s, 21.3-23.3 s with each drift within its 10 ppm (where the two
# that make it were measured).
if [ "$(field Kitchen drift_ppm)" != - ] && [ "$(field "Bluetooth Speaker" drift_ppm)" != - ]; then
    check_near "how long the clocks keep together (s)" 22.2 1.1 "$(sync_value ten_ms_apart_after_s)"
fi

# Names that name no active device are usage errors, found before any sound.
measure --measure-sync --speakers "Kitchen,Cellar"
check "unknown speaker: exit status" 2 "$status"
check_match "unknown speaker: the active outputs listed" \
    '^talvor-report: no active output is named "Cellar"\.( Did you mean [^?]+\?)? The active outputs are: .*"Kitchen"' "$err"
check "unknown speaker: nothing measured" "" "$out"
check_match "outputs of one name: told apart by a number each" '"Twin \(1\)".*"Twin \(2\)"' "$err"
measure --measure-sync --speakers "Kitchn"
check "a misspelt speaker: exit status" 2 "$status"
check_match "a misspelt speaker: the name it was meant to be" \
    '^talvor-report: no active output is named "Kitchn"\. Did you mean "Kitchen"\? The active' "$err"
long_name=$(printf 'Attic%.0s' $(seq 2000))
measure --measure-sync --speakers "$long_name"
check "a 10,000-character name: exit status" 2 "$status"
check_match "a 10,000-character name: cut in the error line" \
    '^talvor-report: no active output is named "(Attic)+[^"]*…"\.( Did you mean [^?]+\?)? The active' "$err"
check "a 10,000-character name: a short line" 1 "$([ "${#err}" -lt 600 ] && echo 1)"
measure --measure-sync --speakers "Kitchen,,Desk Speakers"
check "an empty name: exit status" 2 "$status"
check "an empty name: what is wrong, first" \
    "talvor-report: --speakers has an empty name; separate names with single commas." \
    "$(head -n 1 <<<"$err" | tr -d '\r')"
measure --measure-sync --microphone "Attic Microphone"
check "unknown microphone: exit status" 2 "$status"
check_match "unknown microphone: the capture devices listed" \
    'no active capture device is named "Attic Microphone"\.( Did you mean [^?]+\?)? The active capture devices are: .*"Room Microphone"' "$err"
# A capture of what the PC plays is refused before any sound, with the console's way to choose.
loopback=$(in_room pactl load-module module-remap-source source_name=stereomix \
    master=room.monitor "source_properties=\"device.description='Stereo Mix'\"")
measure --measure-sync --microphone "Stereo Mix"
in_room pactl unload-module "$loopback"
check "a loopback as the microphone: exit status" 1 "$status"
check_match "a loopback as the microphone: refused, and how to name another" \
    '^"Stereo Mix" records what the PC plays, not the room: .* Name another microphone with --microphone\.$' \
    "$(tr -d '\r' <<<"$err")"

# A microphone that hears one speaker directly (its monitor) hears it wherever it comes in the
# order, and only it. Names are typed in any case, and a name given alone may hold a comma.
measure --measure-sync --json --speakers "desk speakers,BLUETOOTH SPEAKER" --speakers Kitchen \
    --microphone "monitor of kitchen"
check "a monitor as the microphone: who was not heard" "not_heard not_heard" \
    "$(field "Desk Speakers" status) $(field "Bluetooth Speaker" status)"
if ! flagged_on_busy_host Kitchen; then
    check "a monitor as the microphone: what it hears measured" measured "$(field Kitchen status)"
    check_near "a monitor as the microphone: no offset to itself" 0 0 "$(field Kitchen offset_ms)"
fi

# Nothing heard in a quiet room: the microphone is suspected. The room's microphone has no noise
# of its own, so it recorded exact silence, as a real one does only when muted or blocked. The
# whole argument names the one device whose name holds a comma.
measure --measure-sync --speakers "Garden, Patio"
check "nothing heard: exit status" 1 "$status"
check_match "nothing heard: the hint, with the table" \
    'No speaker was heard: the microphone "[^"]*" recorded only silence, as one that is muted or blocked does' "$out"
check_match "nothing heard: no distance to tell" \
    'Earliest to latest speaker: none, no speaker was heard' "$out"
"$here/room.sh" stop "$room"

# A speaker unplugged during the run: its own error, and the others still measured. It goes a
# second after the microphone begins to record, while the first round plays. Where the others
# were disturbed, the run asks to be measured again, and is, with Attic plugged in again.
# A client's recording: the microphone's own link to the room has no client.
recording() { [ -n "$(in_room pactl list short source-outputs | awk '$3 != "-"')" ]; }
unplug_when_recording() {
    wait_for "unplugged: the measurement records" 30 recording || return
    sleep 1
    in_room pactl unload-module "$attic"
}
measure_unplugging() {
    "$here/room.sh" start "$room" "Desk Speakers@20" "Kitchen@95" "Attic@50"
    attic=$(in_room pactl list short modules | awk '/Attic/ { print $1 }')
    unplug_when_recording &
    unplugging=$!
    measure_once --measure-sync --json --speakers "Desk Speakers,Kitchen,Attic"
    wait "$unplugging"
}
measure_unplugging
if asks_to_measure_again; then
    echo "note: measured again, as it asked: unplugged"
    "$here/room.sh" stop "$room"
    measure_unplugging
fi
check "unplugged: exit status" 1 "$status"
check_match "unplugged: its own error" \
    '^failed\|Could not play on "Attic": The device (was unplugged|could not be opened)' \
    "$(field Attic status)|$(field Attic error)"
if ! flagged_on_busy_host "Desk Speakers" Kitchen; then
    check "unplugged: the others measured" "measured measured" \
        "$(field "Desk Speakers" status) $(field Kitchen status)"
    check_near "unplugged: Kitchen's offset" 75 "$offset_tolerance" "$(field Kitchen offset_ms)"
fi
"$here/room.sh" stop "$room"

# Ctrl+C typed in a terminal, as a person stops the measurement: it ends at once, long before the
# rounds it was about to play, and says so. `script` gives Wine a terminal of its own, whose
# console turns the keystroke into CTRL_C_EVENT.
"$here/room.sh" start "$room" "Desk Speakers@20" "Kitchen@95" "Bluetooth Speaker@230"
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
terminal=$work/terminal
# `script` runs the command through $SHELL; exec leaves the program alone in the terminal, since
# a shell that stays (dash does) dies of the key's SIGINT before the program has answered it.
command=exec\ $(printf '%q ' env "WINEPATH=$(windows_path "$standin_dir")" wine "$report_exe" \
    --measure-sync --json --speakers "Desk Speakers,Kitchen,Bluetooth Speaker")
# The keyboard: Ctrl+C half a second after the announcement, then nothing until the program ends.
type_ctrl_c() {
    wait_for_announcement "$terminal" || return
    sleep 0.5
    date +%s%N >"$work/pressed"
    printf '\003'
    wait_for "Ctrl+C: the program says it stopped within 15 s" 15 \
        grep -qs 'The measurement was stopped' "$terminal"
}
type_ctrl_c | in_room script --quiet --flush --return --command "$command" "$terminal" >/dev/null
status=$?
ended=$(date +%s%N)
check "Ctrl+C: exit status" 1 "$status"
check_match "Ctrl+C: the program says it stopped" \
    'The measurement was stopped before it finished, so there are no figures' "$(cat "$terminal")"
check_match "Ctrl+C: the JSON says so" \
    '"sync_error": "The measurement was stopped before it finished' "$(cat "$terminal")"
elapsed_ms=$(((ended - $(cat "$work/pressed" 2>/dev/null || echo "$ended")) / 1000000))
check "Ctrl+C: ended within 3 s of the key (took $elapsed_ms ms)" 1 \
    "$([ -f "$work/pressed" ] && [ "$elapsed_ms" -lt 3000 ] && echo 1)"

# A second measurement while one runs: it would hear the other's sounds, so it says so at once.
start_measuring first --measure-sync --json --speakers Kitchen
first=$!
wait_for_announcement "$work/first.err"
measure --measure-sync --speakers "Desk Speakers"
check "a second measurement: exit status" 1 "$status"
check_match "a second measurement: why" \
    '^The measurement failed: Another sync measurement is running on this PC' "$err"
wait "$first"
status=$?
out=$(cat "$work/first.out")
json=$out
# The refused one is a process start beside the first one's sounds, which may hold a round of
# it up on a slow machine: then it is flagged (exit 1), never given a wrong figure or an error.
case "$(field Kitchen status)" in
measured) check "the first measurement: unhindered" 0 "$status" ;;
disturbed)
    echo "note: the first measurement was disturbed beside the refused one, and says so"
    check "the first measurement: flagged where held up" 1 "$status"
    ;;
*)
    failed=$((failed + 1))
    echo "FAILED: the first measurement: Kitchen neither measured nor disturbed; the figures:"
    show_figures
    ;;
esac
"$here/room.sh" stop "$room"

# Held up and under load: a measurement whose program stops for 1.2 s part-way (its streams run
# dry, the microphone's buffer overflows), and one with both cores kept busy. Every figure is
# right or flagged (disturbed, unsure, not heard), and the exit status says which.
# check_right_or_flagged WHAT SPEAKER@PLACEMENT...: offsets from the earliest speaker with a
# figure.
check_right_or_flagged() {
    local what=$1 placed name delay earliest="" wrong="" flagged=0 offset
    shift
    for placed; do
        delay=$(room_field "$placed" delay)
        [ "$(field "${placed%@*}" status)" = measured ] &&
            { [ -z "$earliest" ] || [ "$delay" -lt "$earliest" ]; } &&
            earliest=$delay
    done
    for placed; do
        name=${placed%@*}
        delay=$(room_field "$placed" delay)
        if [ "$(field "$name" status)" != measured ]; then
            flagged=1
            continue
        fi
        offset=$(field "$name" offset_ms)
        awk -v a="$offset" -v b=$((delay - earliest)) -v t="$offset_tolerance" \
            'BEGIN { exit !(a - b <= t && b - a <= t) }' ||
            wrong+="$name at $offset ms where the room has $((delay - earliest)) ms; "
    done
    check "$what: every figure right or flagged" "" "$wrong"
    check "$what: the exit status says whether every speaker has a figure" "$flagged" "$status"
    [ -z "$wrong" ] || show_figures
}
steady_room=("Desk Speakers@20" "Kitchen@95" "Bluetooth Speaker@700")
"$here/room.sh" start "$room" "${steady_room[@]}"
start_measuring held --measure-sync --json --speakers "Desk Speakers,Kitchen,Bluetooth Speaker"
held=$!
if wait_for_announcement "$work/held.err"; then
    sleep 2
    # The program as Wine runs it (its own path first), started by this script: another test
    # run's program is left alone.
    target=$(own_process "$held" "^$report_exe --measure-sync")
    check "held up: the program found among this run's processes" 1 "$(wc -w <<<"$target")"
    kill -STOP $target
    sleep 1.2
    kill -CONT $target
fi
wait "$held"
status=$?
out=$(cat "$work/held.out")
json=$out
check_right_or_flagged "held up 1.2 s" "${steady_room[@]}"
yes >/dev/null &
busy=$!
yes >/dev/null &
busy="$busy $!"
measure_once --measure-sync --json --speakers "Desk Speakers,Kitchen,Bluetooth Speaker"
kill $busy
check_right_or_flagged "both cores busy" "${steady_room[@]}"
"$here/room.sh" stop "$room"

# Background noise in the room, a speaker almost 3 s late, and the JSON.
noisy_room=("Desk Speakers@20" "Kitchen@95/drift=-300" "Far Speaker@2950")
"$here/room.sh" start "$room" --noise "${noisy_room[@]}" "Garden@none"
measure --measure-sync --json --speakers "Desk Speakers,Kitchen,Far Speaker"
flagged_on_busy_host "Desk Speakers" Kitchen "Far Speaker" || check "in noise: exit status" 0 "$status"
check_room "${noisy_room[@]}"
check_match "the JSON names the microphone" '"microphone": [{] *"id": "[^"]+", *"name": "PulseAudio"' \
    "$(tr -d '\r\n' <<<"$out")"
if ! flagged_on_busy_host "Desk Speakers" "Far Speaker"; then
    check_near "the JSON's earliest to latest" 2930 "$offset_tolerance" \
        "$(sync_value earliest_to_latest_ms)"
    check_near "the JSON's delay to add" 2930 "$offset_tolerance" "$(field "Desk Speakers" add_ms)"
fi
# 300 ppm apart: 10 ms in 33.3 s, 31.3-35.7 s with each drift within its 10 ppm (where both
# clocks were measured).
if [ "$(field "Desk Speakers" drift_ppm)" != - ] && [ "$(field Kitchen drift_ppm)" != - ]; then
    check_near "the JSON's time until 10 ms apart (s)" 33.5 2.5 "$(sync_value ten_ms_apart_after_s)"
fi
# Nothing heard over the noise: the noise is named, not the microphone.
measure --measure-sync --speakers Garden
check "nothing heard in noise: exit status" 1 "$status"
check_match "nothing heard in noise: the hint, with the table" 'No speaker was heard over the noise' "$out"
"$here/room.sh" stop "$room"

# A cheap USB sound card whose clock runs 1,000 ppm slow, at -6 dB, among a desk speaker, a
# soundbar 40 ppm fast and a Bluetooth speaker 725 ms later and 250 ppm fast: each of its 0.2 s
# sounds comes 0.2 ms long, and it is heard and measured as the others are.
clocks_room=("Desk Speakers@20" "Soundbar@30/drift=40" "USB DAC@45/drift=-1000/gain=0.5"
    "Bluetooth Speaker@745/drift=250")
"$here/room.sh" start "$room" "${clocks_room[@]}"
measure --measure-sync --json --speakers "Desk Speakers,Soundbar,USB DAC,Bluetooth Speaker"
flagged_on_busy_host "Desk Speakers" Soundbar "USB DAC" "Bluetooth Speaker" ||
    check "a clock 1,000 ppm slow: exit status" 0 "$status"
flagged_on_busy_host "USB DAC" || check "a clock 1,000 ppm slow: heard" measured \
    "$(field "USB DAC" status)"
check_room "${clocks_room[@]}"
"$here/room.sh" stop "$room"

# A far speaker 20 dB below four near ones: their sounds drown it out while all play, and it is
# played again on its own and measured so, which the table says.
far_room=("Desk Speakers@20" "Soundbar@30" "Kitchen@95" "Shelf@40" "Far Speaker@60/gain=0.1")
"$here/room.sh" start "$room" "${far_room[@]}"
measure --measure-sync --json --speakers "Desk Speakers,Soundbar,Kitchen,Shelf,Far Speaker"
flagged_on_busy_host "Desk Speakers" Soundbar Kitchen Shelf "Far Speaker" ||
    check "20 dB below the others: exit status" 0 "$status"
if ! flagged_on_busy_host "Far Speaker"; then
    check "20 dB below the others: heard, on its own" "measured true" \
        "$(field "Far Speaker" status) $(field "Far Speaker" measured_alone)"
fi
check "20 dB below the others: the near ones measured with the others" "Far Speaker" \
    "$(jq -r '[.sync.speakers[]? | select(.measured_alone) | .name] | join(",")' <<<"$out")"
check_room "${far_room[@]}"
"$here/room.sh" stop "$room"

# An echo as loud as the sound 3 ms after it, where both speakers' drifts are still measured;
# and a headset's 16 kHz microphone, which carries the test sounds only up to 7.2 kHz.
for room_case in "echo" "16 kHz"; do
    case $room_case in
    echo)
        options=()
        case_room=("Desk Speakers@20/echo=3:1" "Kitchen@95/echo=3:1/drift=-300")
        ;;
    *)
        options=(--microphone-rate=16000)
        case_room=("Desk Speakers@20" "Kitchen@95/drift=-300" "Bluetooth Speaker@1420/drift=150")
        ;;
    esac
    "$here/room.sh" start "$room" "${options[@]}" "${case_room[@]}"
    measure --measure-sync --json --speakers "$(printf '%s\n' "${case_room[@]%@*}" | paste -sd ,)"
    flagged_on_busy_host "${case_room[@]%@*}" || check "$room_case: exit status" 0 "$status"
    check_room "${case_room[@]}"
    "$here/room.sh" stop "$room"
done

# No sound server and no ALSA devices: no capture device, a clear line, exit 1.
XDG_RUNTIME_DIR=$work/nowhere PULSE_SERVER=$(pulse_server "$work/nowhere") \
    TALVOR_WINE_KEEP_ALSA=1 "$here/wine-run" "$report_exe" --measure-sync >"$work/out" 2>"$work/err"
status=$?
check "no capture device: exit status" 1 "$status"
# Wine's ALSA driver has its say first; the program's line is the last.
check_match "no capture device: why" \
    '^No microphone or other capture device was found, so no speaker can be heard\.' \
    "$(tail -n 1 "$work/err")"

echo "sync end to end: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
