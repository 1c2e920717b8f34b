# Sourced by sync_e2e.sh, in order.
# No sound server and no ALSA devices: no capture device, a clear line, exit 1.
XDG_RUNTIME_DIR=$work/nowhere PULSE_SERVER=$(pulse_server "$work/nowhere") \
    TALVOR_WINE_KEEP_ALSA=1 "$here/wine-run" "$report_exe" --measure-sync >"$work/out" 2>"$work/err"
status=$?
check "no capture device: exit status" 1 "$status"
# Wine's ALSA driver has its say first; the program's line is the last.
check_match "no capture device: why" \
    '^No microphone or other capture device was found, so no speaker can be heard\.' \
    "$(tail -n 1 "$work/err")"
