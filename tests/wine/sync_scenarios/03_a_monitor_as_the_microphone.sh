# Sourced by sync_e2e.sh, in order: in the room that 01 started.
# A microphone that hears one speaker directly (its monitor) hears it wherever it comes in the
# order, and only it. Names are typed in any case, and a name given alone may hold a comma.
measure --measure-sync --json --speakers "desk speakers,BLUETOOTH SPEAKER" --speakers Kitchen \
    --microphone "monitor of kitchen"
check "a monitor as the microphone: who was not heard" "not_heard not_heard" \
    "$(field "Desk Speakers" status) $(field "Bluetooth Speaker" status)"
if ! flagged_on_busy_host Kitchen; then
    check "a monitor as the microphone: what it hears measured" measured "$(field Kitchen status)"
    check_near "a monitor as the microphone: no offset to itself" 0 0 "$(field Kitchen offset_ms)"
fi
