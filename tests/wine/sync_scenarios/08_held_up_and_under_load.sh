# Sourced by sync_e2e.sh, in order.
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
