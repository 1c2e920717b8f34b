# Sourced by sync_window_e2e.sh, in order, in the room it starts.
# The keyboard alone: Enter measures, Tab reaches Copy, Space copies the table.
measure --keyboard
check "keyboard: driver's status" 0 "$status"
check "keyboard: the room's speakers chosen" "$room_sorted" "$(speakers_chosen)"
[ -n "$busy" ] || check_match "keyboard: measured" '^status: Measured' "$(line status)"
check "keyboard: the focus moved to STOP as it started (not left on a disabled check box)" \
    "focus while measuring: $(grep -o 'the button is [0-9]*' <<<"$out" | grep -o '[0-9]*') (enabled)" \
    "$(line "focus while measuring" | sed 's/ (the button is [0-9]*)$//')"
check "keyboard: the progress bar never went back" "progress went back: none" \
    "$(line "progress went back")"
check_match "keyboard: Tab reaches Copy" 'copy focused: yes' "$out"
check_match "keyboard: Space on Copy puts the table on the clipboard" \
    'clipboard holds the table: yes' "$out"
