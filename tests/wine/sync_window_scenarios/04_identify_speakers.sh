# Sourced by sync_window_e2e.sh, in order, in the room it starts.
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
