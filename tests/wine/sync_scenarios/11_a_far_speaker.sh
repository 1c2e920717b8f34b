# Sourced by sync_e2e.sh, in order.
# A far speaker 20 dB below four near ones: their sounds drown it out while all play, and it is
# played again on its own and measured so, which the table says.
far_room=("Desk Speakers@20" "Soundbar@30" "Kitchen@95" "Shelf@40" "Far Speaker@60/gain=0.1")
"$here/room.sh" start "$room" "${far_room[@]}"
measure --measure-sync --json --speakers "Desk Speakers,Soundbar,Kitchen,Shelf,Far Speaker"
flagged_on_busy_host "Desk Speakers" Soundbar Kitchen Shelf "Far Speaker" ||
    check "20 dB below the others: exit status" 0 "$status"
if ! flagged_on_busy_host "Far Speaker"; then
    check "20 dB below the others: heard, on its own" "measured true" \
        "$(field "Far Speaker" status) $(field "Far Speaker" measured_alone)"
fi
check "20 dB below the others: the near ones measured with the others" "Far Speaker" \
    "$(jq -r '[.sync.speakers[]? | select(.measured_alone) | .name] | join(",")' <<<"$out")"
check_room "${far_room[@]}"
"$here/room.sh" stop "$room"
