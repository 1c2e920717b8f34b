# Sourced by sync_e2e.sh, in order.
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
