#!/usr/bin/env bash
# Start-up and memory of talvor_checker.exe against a minimal Win32 window program built with the
# same toolchain, in one run under Wine and Xvfb: the median time from launch until the window
# is shown and the median peak resident memory, each as a ratio to the baseline.
#   bench/startup.sh [RUNS]   (default 15 runs of each program)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-15}
scripts/install-deps.sh
cmake --preset windows -DTALVOR_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset windows --target talvor_checker minimal_window >/dev/null

build=$PWD/build/windows
work=$build/bench-startup
source tests/wine/session.sh
wine_session "$work"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# measure EXE TITLE: prints "milliseconds-until-shown peak-resident-KiB".
measure() {
    local exe=$1 title=$2 start shown window pid peak
    # The previous instance's window must be gone, or it would be taken for this one's.
    while xdotool search --name "$title" >/dev/null 2>&1; do sleep 0.05; done
    start=$(now_ms)
    wine "$exe" >/dev/null 2>&1 &
    until window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1) &&
        [ -n "$window" ]; do
        if [ $(($(now_ms) - start)) -gt 30000 ]; then
            echo "$exe showed no window within 30 s" >&2
            return 1
        fi
        sleep 0.005 # leave the cores to the program being measured
    done
    shown=$(now_ms)
    sleep 1 # let it settle before reading its peak memory
    pid=$(xdotool getwindowpid "$window")
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    kill "$pid"
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    echo "$((shown - start)) $peak"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure "$build/bench/minimal_window.exe" "Minimal Window" >/dev/null # warm the caches
measure "$build/src/talvor_checker.exe" "Talvor Pro Diagnostic" >/dev/null
: >"$work/baseline" && : >"$work/checker"
for _ in $(seq "$runs"); do
    measure "$build/bench/minimal_window.exe" "Minimal Window" >>"$work/baseline"
    measure "$build/src/talvor_checker.exe" "Talvor Pro Diagnostic" >>"$work/checker"
done

base_time=$(cut -d' ' -f1 "$work/baseline" | median)
base_peak=$(cut -d' ' -f2 "$work/baseline" | median)
time=$(cut -d' ' -f1 "$work/checker" | median)
peak=$(cut -d' ' -f2 "$work/checker" | median)
size=$(stat -c %s "$build/src/talvor_checker.exe")
awk -v bt="$base_time" -v bp="$base_peak" -v t="$time" -v p="$peak" -v s="$size" -v n="$runs" 'BEGIN {
    printf "runs of each program:            %d\n", n
    printf "until shown, minimal window:     %6d ms\n", bt
    printf "until shown, talvor_checker:     %6d ms   ratio %.2f (goal: at most 1.2)\n", t, t / bt
    printf "peak resident, minimal window:   %6d KiB\n", bp
    printf "peak resident, talvor_checker:   %6d KiB  ratio %.2f (goal: at most 1.2)\n", p, p / bp
    printf "talvor_checker.exe size:         %6d bytes (%.2f MB; goal: under 2 MB)\n", s, s / 1048576
}'
