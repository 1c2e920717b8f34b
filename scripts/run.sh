#!/usr/bin/env bash
# Builds the Windows programs and runs Talvor Pro Diagnostic under Wine, in a Wine prefix of its
# own under build/ (Windows 10), with a stand-in for PowerShell that answers the processor query
# from Wine's WMI: the window on the current display, or, with no display, the console companion
# that prints the same report.
set -eu
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
Usage: scripts/run.sh [--virtual-speakers "NAME,NAME,..."] [--help]

Builds Talvor Pro Diagnostic and runs it under Wine: the window on the current display, or the
console report (talvor-report.exe) where there is no display.

  --virtual-speakers "Desk Speakers,Kitchen,Loopback Cable"
        run against a private PulseAudio server with one output device per name, started for
        this run and stopped afterwards; without it Wine uses this machine's sound server
  -h, --help
        show this help
USAGE
}

speakers=
while [ $# -gt 0 ]; do
    case "$1" in
    --virtual-speakers)
        [ $# -ge 2 ] || { usage >&2; exit 2; }
        speakers=$2
        shift 2
        ;;
    --virtual-speakers=*)
        speakers=${1#*=}
        shift
        ;;
    -h | --help)
        usage
        exit 0
        ;;
    *)
        usage >&2
        exit 2
        ;;
    esac
done

scripts/install-deps.sh
logs=$PWD/build/logs
mkdir -p "$logs"
echo "Building the Windows programs (log: $logs/run-build.log)..."
if ! { cmake --preset windows && cmake --build --preset windows \
    --target talvor_checker talvor-report powershell_standin; } >"$logs/run-build.log" 2>&1; then
    tail -n 30 "$logs/run-build.log" >&2
    echo "The build failed; the whole log is in $logs/run-build.log." >&2
    exit 1
fi

# The tests' prefixes run windows unmanaged (Xvfb has no window manager) and give test programs
# Windows versions of their own, so the run keeps a prefix of its own.
export WINEPREFIX="$PWD/build/windows/run-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$WINEPREFIX/.talvor-ready" ]; then
    echo "Preparing a Wine prefix in $WINEPREFIX (once, about 15 s)..."
    wine wineboot -i >/dev/null 2>&1
    # A free emoji font in place of Segoe UI Emoji.
    ln -sf /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf \
        "$WINEPREFIX/drive_c/windows/Fonts/Symbola_hint.ttf"
    touch "$WINEPREFIX/.talvor-ready"
fi
if [ ! -f "$WINEPREFIX/.talvor-win10" ]; then
    wine winecfg -v win10 >/dev/null 2>&1 # Wine's newest; a new prefix says Windows 7
    touch "$WINEPREFIX/.talvor-win10"
fi
# Wine's own powershell.exe prints nothing; the stand-in comes first on PATH.
standin=$PWD/build/windows/tools/powershell
export WINEPATH="Z:${standin//\//\\}"

no_server=
if [ -n "$speakers" ]; then
    IFS=',' read -r -a names <<<"$speakers"
    pulse_dir=$PWD/build/windows/run-pulse
    trap 'wineserver -w; tests/wine/pulse.sh stop "$pulse_dir"' EXIT
    tests/wine/pulse.sh start "$pulse_dir" "${names[@]}"
    export XDG_RUNTIME_DIR=$pulse_dir
    export PULSE_SERVER="unix:$pulse_dir/pulse/native"
    echo "Virtual speakers: ${names[*]}"
elif ! pactl info >/dev/null 2>&1; then
    no_server=1
fi

set +e
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    log=$logs/run-window.log
    wine build/windows/src/talvor_checker.exe >"$log" 2>&1
    status=$?
    [ "$status" -eq 0 ] ||
        echo "The window ended with status $status; Wine's output is in $log." >&2
else
    echo "No display: running the console report instead of the window."
    wine build/windows/src/talvor-report.exe 2>&1 | grep -v '^ALSA lib '
    status=${PIPESTATUS[0]}
fi
wineserver -w
if [ -n "$no_server" ]; then
    echo "No sound server was found, so Wine shows no audio devices. To try the program anyway:" \
        "scripts/run.sh --virtual-speakers \"Desk Speakers,Kitchen,Loopback Cable\""
fi
exit "$status"
