# Sourced by sync_e2e.sh, in order.
# A cheap USB sound card whose clock runs 1,000 ppm slow, at -6 dB, among a desk speaker, a
# soundbar 40 ppm fast and a Bluetooth speaker 725 ms later and 250 ppm fast: each of its 0.2 s
# sounds comes 0.2 ms long, and it is heard and measured as the others are.
clocks_room=("Desk Speakers@20" "Soundbar@30/drift=40" "USB DAC@45/drift=-1000/gain=0.5"
    "Bluetooth Speaker@745/drift=250")
"$here/room.sh" start "$room" "${clocks_room[@]}"
measure --measure-sync --json --speakers "Desk Speakers,Soundbar,USB DAC,Bluetooth Speaker"
flagged_on_busy_host "Desk Speakers" Soundbar "USB DAC" "Bluetooth Speaker" ||
    check "a clock 1,000 ppm slow: exit status" 0 "$status"
flagged_on_busy_host "USB DAC" || check "a clock 1,000 ppm slow: heard" measured \
    "$(field "USB DAC" status)"
check_room "${clocks_room[@]}"
"$here/room.sh" stop "$room"
