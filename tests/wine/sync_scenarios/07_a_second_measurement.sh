# Sourced by sync_e2e.sh, in order: in the room that 06 started.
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
