# Sourced by sync_window_e2e.sh, in order, in the room it starts.
# A microphone that records what the PC plays is listed, with its reason, and cannot measure.
drive refused "$(windows_path "$sync_exe")"
check "refused: driver's status" 0 "$status"
check_match "refused: the refused one chosen by hand" '^chosen: Stereo Mix \(cannot measure\)' "$(line chosen)"
check_match "refused: its reason" \
    '^note: "Stereo Mix" records what the PC plays, not the room: .* Choose another microphone\.$' \
    "$(line note)"
check_match "refused: the button may not measure" 'measure enabled: no' "$out"
first=$(sed -n 's/^first: //p' <<<"$out")
check "refused: back to the first, which can" "back: $first, measure enabled: yes" \
    "$(grep '^back:' <<<"$out")"
