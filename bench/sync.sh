#!/usr/bin/env bash
# talvor-report --measure-sync under Wine, in virtual rooms (tests/wine/room.sh):
#   - the analysis: CPU time per speaker, FFT correlation against direct correlation;
#   - the wall time of a whole measurement for 1, 3 and 8 speakers, and the analysis's share;
#   - the accuracy: RUNS measurements of three speakers 75 and 210 ms apart, each relative
#     delay's median and min-max against the room's.
#   bench/sync.sh [RUNS]   10 runs by default (about 4 minutes in all)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-10}
scripts/install-deps.sh
cmake --preset windows -DTALVOR_BUILD_BENCHMARKS=ON >/dev/null 2>&1
cmake --build --preset windows --target talvor-report powershell_standin sync_analysis >/dev/null

build=$PWD/build/windows
work=$build/bench-sync
room=$work/room
mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEDEBUG=-all
source tests/wine/dll-overrides.sh
export WINEDLLOVERRIDES=$talvor_wine_dll_overrides
tests/wine/prefix.sh up "$WINEPREFIX"
trap 'tests/wine/room.sh stop "$room"; tests/wine/prefix.sh down "$WINEPREFIX"' EXIT
export XDG_RUNTIME_DIR=$room PULSE_SERVER="unix:$room/pulse/native"
export WINEPATH="Z:${build//\//\\}\\tools\\powershell"

echo "== the analysis"
wine "$build/bench/sync_analysis.exe" 10 | tee "$work/analysis.txt"
analysis_ms=$(awk '/FFT correlation/ { print $4 }' "$work/analysis.txt")

# measure SPEAKER...: one whole measurement's wall time in ms; its table is left in $work/out.
measure() {
    local list begin end
    list=$(IFS=,; echo "$*")
    begin=$(date +%s%N)
    wine "$build/src/talvor-report.exe" --measure-sync --speakers "$list" >"$work/out" 2>/dev/null || true
    end=$(date +%s%N)
    echo $(((end - begin) / 1000000))
}

echo
echo "== the wall time of a whole measurement (report included), and the analysis's share"
names=()
specs=()
for i in 1 2 3 4 5 6 7 8; do
    names+=("Speaker $i")
    specs+=("Speaker $i@$((i * 25))")
done
tests/wine/room.sh start "$room" "${specs[@]}"
for count in 1 3 8; do
    wall=$(measure "${names[@]:0:count}")
    awk -v n="$count" -v w="$wall" -v a="$analysis_ms" \
        'BEGIN { printf "%d speaker(s): %6.1f s, analysis %.1f s (%.1f %%)\n", n, w / 1000, n * a / 1000, 100 * n * a / w }'
done
tests/wine/room.sh stop "$room"

echo
echo "== the accuracy over $runs runs: offsets from Desk Speakers (the room: Kitchen 75 ms, Bluetooth Speaker 210 ms)"
tests/wine/room.sh start "$room" "Desk Speakers@20" "Kitchen@95" "Bluetooth Speaker@230"
: >"$work/offsets"
for run in $(seq "$runs"); do
    measure "Desk Speakers" "Kitchen" "Bluetooth Speaker" >/dev/null
    kitchen=$(awk -F '  +' '$1 == "Kitchen" { print $3 }' "$work/out")
    bluetooth=$(awk -F '  +' '$1 == "Bluetooth Speaker" { print $3 }' "$work/out")
    echo "run $run: Kitchen $kitchen ms, Bluetooth Speaker $bluetooth ms"
    echo "$kitchen $bluetooth" >>"$work/offsets"
done
for column in 1 2; do
    sort -n -k"$column" "$work/offsets" | awk -v c="$column" -v room=$([ "$column" = 1 ] && echo 75 || echo 210) '
        { v[NR] = $c } END {
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%s: median %.1f ms (min-max %.1f-%.1f), error of the median %+.1f ms, worst %+.1f ms\n",
                c == 1 ? "Kitchen" : "Bluetooth Speaker", m, v[1], v[NR], m - room,
                (v[NR] - room > room - v[1]) ? v[NR] - room : v[1] - room }'
done
awk '{ off += ($1 - 75 > 5 || 75 - $1 > 5) + ($2 - 210 > 5 || 210 - $2 > 5) }
    END { printf "offsets more than 5 ms from the room'"'"'s: %d of %d\n", off, 2 * NR }' "$work/offsets"
