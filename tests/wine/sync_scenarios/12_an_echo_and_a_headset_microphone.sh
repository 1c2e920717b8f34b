# Sourced by sync_e2e.sh, in order.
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
