# Sourced by sync_window_e2e.sh, in order, in the room it starts.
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
