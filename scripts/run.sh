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

# The tests' prefix set-up, in a prefix of the run's own: the tests' prefixes run windows
# unmanaged (Xvfb has no window manager). Wine's ALSA driver stays on, for a machine without a
# sound server.
source tests/wine/env.sh
export WINEPREFIX="$PWD/build/windows/run-prefix"
export WINEDEBUG=-all
export TALVOR_WINE_KEEP_ALSA=1
use_wine_dll_overrides
if [ ! -f "$WINEPREFIX/.talvor-ready" ]; then
    echo "Preparing a Wine prefix in $WINEPREFIX (once, about 15 s)..."
fi
tests/wine/prefix.sh up "$WINEPREFIX" --desktop
# Wine's own powershell.exe prints nothing; the stand-in comes first on PATH.
WINEPATH=$(windows_path "$PWD/build/windows/tools/powershell")
export WINEPATH

no_server=
if [ -n "$speakers" ]; then
    IFS=',' read -r -a names <<<"$speakers"
    pulse_dir=$PWD/build/windows/run-pulse
    trap 'wineserver -w; tests/wine/pulse.sh stop "$pulse_dir"' EXIT
    tests/wine/pulse.sh start "$pulse_dir" "${names[@]}"
    use_pulse "$pulse_dir"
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
