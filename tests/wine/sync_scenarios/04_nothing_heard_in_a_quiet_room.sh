# Sourced by sync_e2e.sh, in order: in the room that 01 started.
# Nothing heard in a quiet room: the microphone is suspected. The room's microphone has no noise
# of its own, so it recorded exact silence, as a real one does only when muted or blocked. The
# whole argument names the one device whose name holds a comma.
measure --measure-sync --speakers "Garden, Patio"
check "nothing heard: exit status" 1 "$status"
check_match "nothing heard: the hint, with the table" \
    'No speaker was heard: the microphone "[^"]*" recorded only silence, as one that is muted or blocked does' "$out"
check_match "nothing heard: no distance to tell" \
    'Earliest to latest speaker: none, no speaker was heard' "$out"
"$here/room.sh" stop "$room"
