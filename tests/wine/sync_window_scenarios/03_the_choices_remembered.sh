# Sourced by sync_window_e2e.sh, in order, in the room it starts: after 02, whose choices it finds.
# A fresh window shows the last measurement's choices: its speakers, no other, and its
# microphone.
drive choices "$(windows_path "$sync_exe")"
check "remembered: the last measurement's speakers" "Desk Speakers,Garden" "$(speakers_chosen)"
check "remembered: its microphone" "$not_heard_microphone" "$(line microphone)"
