#!/usr/bin/env bash
# Start-up and memory of the programs against baselines built with the same toolchain and flags,
# under Wine and Xvfb. launch_timer.exe, one Wine process that stays alive throughout (so Wine's
# desktop process never restarts), starts two programs in pairs, back to back with the order
# alternating; each figure is the median of the per-pair ratios with a 95 % bootstrap interval
# and min-max.
#   - the floor (the window's six widgets as standard controls) against a bare window, and
#     talvor_checker.exe against the floor: until the window is visible, until its first paint
#     is done (WaitForInputIdle), peak working set;
#   - talvor-report.exe --help against a minimal console program: until it ends, peak working
#     set; with --against OLD_REPORT_EXE also a whole run of talvor-report.exe against that one;
#   - talvor-sync.exe against talvor_checker.exe: until the window is visible, until idle, peak
#     working set (with its devices listed: the private daemon's two speakers);
#   - with --against-checker OLD_CHECKER_EXE, talvor_checker.exe against that one (another
#     build, such as an older commit's), to find what a change costs.
#   bench/startup.sh [PAIRS] [--load] [--control] [--sync-only] [--against OLD_REPORT_EXE]
#                    [--against-checker OLD_CHECKER_EXE]
# --sync-only times talvor-sync.exe against talvor_checker.exe alone.
# default 120 pairs (about 12 minutes in all); --load keeps one core busy meanwhile; --control
# first times the bare window against itself, which shows how far from 1.00 the ratios stray on
# this machine by chance.
set -eu
cd "$(dirname "$0")/.."
pairs=120
load=
control=
against=
against_checker=
sync_only=
while [ $# -gt 0 ]; do
    case "$1" in
    --load) load=1 ;;
    --control) control=1 ;;
    --sync-only) sync_only=1 ;;
    --against)
        against=$(realpath "$2")
        shift
        ;;
    --against-checker)
        against_checker=$(realpath "$2")
        shift
        ;;
    *) pairs=$1 ;;
    esac
    shift
done
scripts/install-deps.sh
cmake --preset windows -DTALVOR_BUILD_BENCHMARKS=ON >/dev/null 2>&1
cmake --build --preset windows --target talvor_checker talvor-report talvor-sync powershell_standin \
    minimal_window floor_window minimal_console launch_timer >/dev/null

build=$PWD/build/windows
work=$build/bench-startup
source tests/wine/session.sh
wine_session "$work" "Desk Speakers" "Kitchen"

if [ -n "$load" ]; then
    (while :; do :; done) &
    busy=$!
    trap 'kill $busy; wine_session_end' EXIT
    echo "one core kept busy during the measurement"
fi
timer() { wine "$build/bench/launch_timer.exe" "$@"; }
bare=$(windows_path "$build/bench/minimal_window.exe")
floor=$(windows_path "$build/bench/floor_window.exe")
checker=$(windows_path "$build/src/talvor_checker.exe")
report=$(windows_path "$build/src/talvor-report.exe")
sync=$(windows_path "$build/src/talvor-sync.exe")
echo "== talvor-sync.exe (program) against talvor_checker.exe (baseline)"
timer "$pairs" "$checker" "$sync"
echo
[ -z "$sync_only" ] || exit 0
if [ -n "$control" ]; then
    echo "== control: the bare window against itself"
    timer "$pairs" "$bare" "$bare"
    echo
fi
if [ -n "$against_checker" ]; then
    echo "== talvor_checker.exe (program) against $against_checker (baseline)"
    timer "$pairs" "$(windows_path "$against_checker")" "$checker"
    echo
fi
echo "== the floor (program) against a bare window (baseline)"
timer "$pairs" "$bare" "$floor"
echo
echo "== talvor_checker.exe (program) against the floor (baseline)"
timer "$pairs" "$floor" "$checker"
echo
echo "== talvor-report.exe --help (program) against a minimal console program (baseline)"
timer --console "$pairs" "$(windows_path "$build/bench/minimal_console.exe")" "$report" --help
if [ -n "$against" ]; then
    echo
    echo "== a whole run: talvor-report.exe (program) against $against (baseline)"
    # The processor query answered by the development stand-in, as scripts/run.sh does.
    WINEPATH="$(windows_path "$build/tools/powershell")" \
        timer --console "$pairs" "$(windows_path "$against")" "$report"
fi
echo
for program in talvor_checker.exe talvor-sync.exe talvor-report.exe; do
    size=$(stat -c %s "$build/src/$program")
    awk -v p="$program" -v s="$size" 'BEGIN { printf "%s size: %d bytes (%.0f KiB)\n", p, s, s / 1024 }'
done
