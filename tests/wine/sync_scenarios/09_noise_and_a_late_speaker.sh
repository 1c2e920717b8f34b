# Sourced by sync_e2e.sh, in order.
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
