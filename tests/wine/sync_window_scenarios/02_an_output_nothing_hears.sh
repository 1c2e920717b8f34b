# Sourced by sync_window_e2e.sh, in order, in the room it starts.
# An output that nothing hears is played again on its own: the progress bar goes on forward
# (it went back to 61 % as the rounds were played again), and the verdict names it, above the
# timeline as under the table.
drive measure "$(windows_path "$sync_exe")" "Desk Speakers,Garden" --leave-out
check "not heard: driver's status" 0 "$status"
check "not heard: the progress bar never went back" "progress went back: none" \
    "$(line "progress went back")"
check_match "not heard: the verdict names it" 'Not heard: "Garden"\. Its row says what to check' \
    "$(line verdict)"
check_match "not heard: the status named it as it played again" \
    'status shown: Playing test sounds again on "Garden"\. Keep the room quiet\.' \
    "$(grep '^status shown:' <<<"$out")"
# The time left comes from the schedule: it grows as the rounds are added.
seconds_left() { sed -nE 's/.* About ([0-9]+) s left\.$/\1/p' | "$1" -n 1; }
left_before=$(grep '^status shown: Playing test sounds on' <<<"$out" | seconds_left tail)
left_again=$(grep '^status shown: Playing test sounds again' <<<"$out" | seconds_left head)
check "not heard: the time left grew as rounds were added" "grew" \
    "$( ((${left_again:-0} > ${left_before:-99})) && echo grew || echo "${left_before:-none} s left, then ${left_again:-none}")"
not_heard_microphone=$(line microphone)
# Back on the set-up, one click leaves out the output not heard.
check "not heard: leaving it out offered" "leave out offered: yes" "$(line 'leave out offered')"
check "not heard: left out with one click" "checked after: Desk Speakers" "$(line 'checked after')"
check "not heard: said so" 'left out: Left out "Garden", not heard in the last measurement.' \
    "$(line 'left out')"
check "not heard: no more to leave out" "leave out offered after: no" \
    "$(line 'leave out offered after')"
