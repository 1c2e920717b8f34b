# Sourced by sync_window_e2e.sh, in order, in the room it starts.
# stop_part_way esc|close: the driver's stop, with the program's streams in the sound server
# written down at the moment it has stopped (or its process has ended).
stopped_streams() {
    wait_until 30 test -e "$work/marker" || return
    program_streams >"$work/streams"
    rm -f "$work/marker"
}
stop_part_way() {
    rm -f "$work/streams"
    stopped_streams &
    watcher=$!
    drive stop "$(windows_path "$sync_exe")" "$room_speakers" "$1" "$(windows_path "$work/marker")"
    wait "$watcher"
}
# The machine's report, read after the sounds, with a processor query that never answers (a
# cold PC's PowerShell behind a virus scanner takes up to 30 s).
hanging_query=$work/hanging-query
mkdir -p "$hanging_query"
printf '@"%s" hang "%s"\r\n' "$(windows_path "$fixture_helper")" \
    "$(windows_path "$work/query.pid")" >"$hanging_query/powershell.cmd"
# query_left: whether the hanging query still runs: the only process whose command line names
# this run's own folder (Wine reuses Windows process IDs at once, so they cannot tell).
query_left() { pgrep -f "hang .*$(basename "$work").query\.pid" >/dev/null; }

# Esc part-way: every stream ends within half a second, and nothing is left in the server.
stop_part_way esc
check "stop: driver's status" 0 "$status"
stopped_ms=$(sed -n 's/^stopped after: \([0-9]*\) ms/\1/p' <<<"$out")
echo "note: stopped ${stopped_ms:-?} ms after Esc"
check "stop: ended within 0.5 s of Esc" 1 "$([ -n "$stopped_ms" ] && [ "$stopped_ms" -le 500 ] && echo 1)"
check_match "stop: the status says so" '^status: Stopped before it finished' \
    "$(grep '^status:' <<<"$out")"
check "stop: no stream of the program left" "" "$(cat "$work/streams" 2>/dev/null)"

# Started with Enter from the microphone's list or a check box, the first measurement of a
# window stops with Esc as well: the focus has moved to STOP (left on the list, Esc did not stop
# it, and the sounds went on).
for from in list box; do
    stop_part_way "esc-from-$from"
    [ "$status" -eq 0 ] || echo "the driver said: $out"
    grep '^note: ' <<<"$out"
    check "stop from the $from: driver's status" 0 "$status"
    took=$(sed -n 's/^stopped after: \([0-9]*\) ms/\1/p' <<<"$out")
    check "stop from the $from: ended within 0.5 s of Esc" 1 \
        "$([ -n "$took" ] && [ "$took" -le 500 ] && echo 1)"
    check "stop from the $from: no stream of the program left" "" \
        "$(cat "$work/streams" 2>/dev/null)"
done

# Alt+F4 part-way: the process ends, nothing left playing or recording.
stop_part_way close
check "close: driver's status" 0 "$status"
ended_ms=$(sed -n 's/^ended after: \([0-9]*\) ms/\1/p' <<<"$out")
echo "note: the process ended ${ended_ms:-?} ms after Alt+F4"
check "close: the process ended within 1 s" 1 "$([ -n "$ended_ms" ] && [ "$ended_ms" -le 1000 ] && echo 1)"
check "close: no stream of the program left" "" "$(cat "$work/streams" 2>/dev/null)"

# Esc and Alt+F4 while the machine's report is read: the query is ended, the figures kept (Esc),
# and neither waits for it.
for how in esc close; do
    rm -f "$work/query.pid"
    standin_dir_before=$standin_dir
    standin_dir=$hanging_query
    stop_part_way "$how-in-report"
    [ "$status" -eq 0 ] || echo "the driver said: $out"
    standin_dir=$standin_dir_before
    check "$how in the report: driver's status" 0 "$status"
    if [ "$how" = esc ]; then
        took=$(sed -n 's/^stopped after: \([0-9]*\) ms/\1/p' <<<"$out")
        echo "note: stopped ${took:-?} ms after Esc while the report was read"
        check "esc in the report: ended within 0.5 s" 1 "$([ -n "$took" ] && [ "$took" -le 500 ] && echo 1)"
        # The figures kept, whatever they are (a busy machine may have flagged every round).
        check_match "esc in the report: the result kept, the report skipped" \
            '^status: .* The machine.s report was skipped' "$(grep '^status:' <<<"$out")"
    else
        took=$(sed -n 's/^ended after: \([0-9]*\) ms/\1/p' <<<"$out")
        echo "note: the process ended ${took:-?} ms after Alt+F4 while the report was read"
        check "close in the report: the process ended within 1 s" 1 \
            "$([ -n "$took" ] && [ "$took" -le 1000 ] && echo 1)"
    fi
    check "$how in the report: the query had started" 1 "$([ -s "$work/query.pid" ] && echo 1)"
    check "$how in the report: the query is ended" "" "$(query_left && echo "still running")"
done
