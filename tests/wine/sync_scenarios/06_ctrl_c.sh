# Sourced by sync_e2e.sh, in order.
# Ctrl+C typed in a terminal, as a person stops the measurement: it ends at once, long before the
# rounds it was about to play, and says so. `script` gives Wine a terminal of its own, whose
# console turns the keystroke into CTRL_C_EVENT.
"$here/room.sh" start "$room" "Desk Speakers@20" "Kitchen@95" "Bluetooth Speaker@230"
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
