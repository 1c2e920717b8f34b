#!/usr/bin/env bash
# Start-up and memory of talvor_checker.exe against a minimal Win32 window program built with the
# same toolchain, under Wine and Xvfb. launch_timer.exe, one Wine process that stays alive
# throughout (so Wine's desktop process never restarts), starts the two in pairs, back to back
# with the order alternating, and times each from process creation until its window is visible;
# the result is the median (min-max) of the per-pair ratios.
#   bench/startup.sh [PAIRS] [--load] [--control]
# default 15 pairs; --load keeps one core busy meanwhile; --control first times the baseline
# against itself, which shows how far from 1.00 the ratios stray on this machine by chance.
set -eu
cd "$(dirname "$0")/.."
pairs=15
load=
control=
for argument in "$@"; do
    case "$argument" in
    --load) load=1 ;;
    --control) control=1 ;;
    *) pairs=$argument ;;
    esac
done
scripts/install-deps.sh
cmake --preset windows -DTALVOR_BUILD_BENCHMARKS=ON >/dev/null 2>&1
cmake --build --preset windows --target talvor_checker minimal_window launch_timer >/dev/null

build=$PWD/build/windows
work=$build/bench-startup
source tests/wine/session.sh
wine_session "$work"

if [ -n "$load" ]; then
    (while :; do :; done) &
    busy=$!
    trap 'kill $busy; wine_session_end' EXIT
    echo "one core kept busy during the measurement"
fi
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
baseline=$(windows_path "$build/bench/minimal_window.exe")
if [ -n "$control" ]; then
    echo "control: the baseline against itself"
    wine "$build/bench/launch_timer.exe" "$pairs" "$baseline" "$baseline"
    echo
fi
wine "$build/bench/launch_timer.exe" "$pairs" "$baseline" \
    "$(windows_path "$build/src/talvor_checker.exe")"
size=$(stat -c %s "$build/src/talvor_checker.exe")
awk -v s="$size" 'BEGIN { printf "talvor_checker.exe size: %d bytes (%.0f KiB)\n", s, s / 1024 }'
