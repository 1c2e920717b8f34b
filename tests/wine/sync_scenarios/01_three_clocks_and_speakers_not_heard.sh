# Sourced by sync_e2e.sh, in order.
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
