# Sourced by sync_e2e.sh, in order: in the room that 01 started.
# Names that name no active device are usage errors, found before any sound.
measure --measure-sync --speakers "Kitchen,Cellar"
check "unknown speaker: exit status" 2 "$status"
check_match "unknown speaker: the active outputs listed" \
    '^talvor-report: no active output is named "Cellar"\.( Did you mean [^?]+\?)? The active outputs are: .*"Kitchen"' "$err"
check "unknown speaker: nothing measured" "" "$out"
check_match "outputs of one name: told apart by a number each" '"Twin \(1\)".*"Twin \(2\)"' "$err"
measure --measure-sync --speakers "Kitchn"
check "a misspelt speaker: exit status" 2 "$status"
check_match "a misspelt speaker: the name it was meant to be" \
    '^talvor-report: no active output is named "Kitchn"\. Did you mean "Kitchen"\? The active' "$err"
long_name=$(printf 'Attic%.0s' $(seq 2000))
measure --measure-sync --speakers "$long_name"
check "a 10,000-character name: exit status" 2 "$status"
check_match "a 10,000-character name: cut in the error line" \
    '^talvor-report: no active output is named "(Attic)+[^"]*…"\.( Did you mean [^?]+\?)? The active' "$err"
check "a 10,000-character name: a short line" 1 "$([ "${#err}" -lt 600 ] && echo 1)"
measure --measure-sync --speakers "Kitchen,,Desk Speakers"
check "an empty name: exit status" 2 "$status"
check "an empty name: what is wrong, first" \
    "talvor-report: --speakers has an empty name; separate names with single commas." \
    "$(head -n 1 <<<"$err" | tr -d '\r')"
measure --measure-sync --microphone "Attic Microphone"
check "unknown microphone: exit status" 2 "$status"
check_match "unknown microphone: the capture devices listed" \
    'no active capture device is named "Attic Microphone"\.( Did you mean [^?]+\?)? The active capture devices are: .*"Room Microphone"' "$err"
# A capture of what the PC plays is refused before any sound, with the console's way to choose
# another.
loopback=$(in_room pactl load-module module-remap-source source_name=stereomix \
    master=room.monitor "source_properties=\"device.description='Stereo Mix'\"")
measure --measure-sync --json --microphone "Stereo Mix"
in_room pactl unload-module "$loopback"
check "a loopback as the microphone: exit status" 1 "$status"
check_match "a loopback as the microphone: refused, and how to name another" \
    '^The measurement failed: "Stereo Mix" records what the PC plays, not the room: .* Name another microphone with --microphone\.$' \
    "$(tr -d '\r' <<<"$err")"
check "a loopback as the microphone: the JSON says nothing was measured, and why" \
    "failed null $(tr -d '\r' <<<"$err")" \
    "$(jq -r '"\(.status) \(.sync) \(.sync_error)"' <<<"$out" 2>&1)"
