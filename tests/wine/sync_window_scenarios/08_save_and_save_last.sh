# Sourced by sync_window_e2e.sh, in order, in the room it starts.
# Save…: the dialog, a path typed into it, and the console's JSON in the file.
drive save "$(windows_path "$sync_exe")" "$room_speakers" "$(windows_path "$work/saved.json")"
check "save: driver's status" 0 "$status"
check_match "save: said in the window" '^saved: Saved as ".*saved\.json"\.' "$(line saved)"
check "save: the JSON of --json, with the room's speakers" "complete 3" \
    "$(jq -r '"\(.status) \(.sync.speakers | length)"' "$work/saved.json" 2>&1)"
# The result is kept for its user as soon as it is made, as Save… writes it.
kept=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/Talvor/last-speaker-sync.json 2>/dev/null |
    head -n 1)
check "save: the result kept in the user's local application data, as saved" "same" \
    "$([ -n "$kept" ] && cmp -s "$kept" "$work/saved.json" && echo same)"
# The window's verdict, above its timeline, is the console's: one text made in one place.
check "save: the window's verdict is the JSON's" \
    "verdict: $(jq -r '.sync.verdict | rtrimstr("\n") | gsub("\n"; " ")' "$work/saved.json" 2>&1)" \
    "$(line verdict)"

# After a restart the kept result is offered again, by keyboard: Save last result… writes it.
drive save-last "$(windows_path "$sync_exe")" "$(windows_path "$work/saved-last.json")"
check "save last: driver's status" 0 "$status"
check_match "save last: said in the window" '^saved: Saved as ".*saved-last\.json"\.' \
    "$(line saved)"
check "save last: the result kept, as it was saved" "same" \
    "$(cmp -s "$work/saved.json" "$work/saved-last.json" && echo same)"
