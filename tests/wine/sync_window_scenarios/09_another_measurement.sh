# Sourced by sync_window_e2e.sh, in order, in the room it starts.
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
