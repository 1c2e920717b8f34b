#!/usr/bin/env bash
# talvor-report --measure-sync under Wine, in virtual rooms (tests/wine/room.sh):
#   - the analysis: CPU time per speaker, FFT correlation against direct correlation;
#   - the wall time of a whole measurement for 1, 4 and 12 speakers (one of them 1.4 s late),
#     each in a fresh room, against the time that the help states;
#   - the accuracy: RUNS measurements of three speakers 75 and 1400 ms after the first, on
#     clocks 300 ppm slow and 150 ppm fast against it, in a room that renders in 1 ms blocks and
#     RUNS more in one that renders in Wine's 5 ms blocks: each offset's and drift's median and
#     min-max against the room's, how many lie beyond 5 ms and 10 ppm, and how many were flagged
#     instead (no figure, or none for the desk speakers that the others are measured against).
#   - the same for the rooms that real set-ups have (room_accuracy below).
#   bench/sync.sh [RUNS] [busy|rooms]   10 runs of each room by default (about 20 minutes in
#   all); busy keeps every core busy from the wall times on; rooms measures those rooms alone;
#   TALVOR_WALL_RUNS sets the wall time's runs for each number of speakers (5 by default)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-10}
busy=${2:-}
wall_runs=${TALVOR_WALL_RUNS:-5}
if [ "$busy" = rooms ]; then
    scripts/install-deps.sh
    cmake --preset windows >/dev/null 2>&1
    cmake --build --preset windows --target talvor-report powershell_standin >/dev/null
else
    scripts/install-deps.sh --benchmark
    cmake --preset windows -DTALVOR_BUILD_BENCHMARKS=ON >/dev/null 2>&1
    cmake --build --preset windows --target talvor-report powershell_standin sync_analysis >/dev/null
fi

build=$PWD/build/windows
work=$build/bench-sync
room=$work/room
mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEDEBUG=-all
source tests/wine/env.sh
use_wine_dll_overrides
tests/wine/prefix.sh up "$WINEPREFIX"
busy_loops=()
trap 'kill "${busy_loops[@]}" 2>/dev/null; tests/wine/room.sh stop "$room"; tests/wine/prefix.sh down "$WINEPREFIX"' EXIT
use_pulse "$room"
WINEPATH=$(windows_path "$build/tools/powershell")
export WINEPATH

# measure [--json] SPEAKER...: one whole measurement's wall time in ms; its table (or its JSON)
# is left in $work/out.
measure() {
    local list begin end json=()
    if [ "$1" = --json ]; then
        json=(--json)
        shift
    fi
    list=$(IFS=,; echo "$*")
    begin=$(date +%s%N)
    wine "$build/src/talvor-report.exe" --measure-sync "${json[@]}" --speakers "$list" >"$work/out" 2>/dev/null || true
    end=$(date +%s%N)
    echo $(((end - begin) / 1000000))
}

# The analysis, the wall times and the first room, unless only the rooms below are asked for.
if [ "$busy" != rooms ]; then
    echo "== the analysis"
    wine "$build/bench/sync_analysis.exe" 10 | tee "$work/analysis.txt"

    if [ "$busy" = busy ]; then
        for _ in $(seq "$(nproc)"); do
            yes >/dev/null &
            busy_loops+=($!)
        done
        echo
        echo "== from here on every core is kept busy ($(nproc) loops)"
    fi

    echo
    stated=$(wine "$build/src/talvor-report.exe" --help | tr -d '\r' | sed -n 's/.*(about \([0-9]*\) s.*/\1/p')
    echo "== the wall time of a whole measurement (report included), $wall_runs runs each;" \
        "the help states about ${stated:-?} s"
    names=()
    placed=()
    for i in $(seq 12); do
        names+=("Speaker $i")
        placed+=("Speaker $i@$((i == 12 ? 1425 : i * 25))")
    done
    for count in 1 4 12; do
        : >"$work/walls"
        for _ in $(seq "$wall_runs"); do
            tests/wine/room.sh start "$room" "${placed[@]:0:count}"
            measure "${names[@]:0:count}" >>"$work/walls"
            tests/wine/room.sh stop "$room"
        done
        sort -n "$work/walls" | awk -v n="$count" -v stated="${stated:-0}" '
            { v[NR] = $1 / 1000 } END {
                m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                printf "%2d speaker(s): median %.1f s (min-max %.1f to %.1f), %.2fx the stated time\n",
                    n, m, v[1], v[NR], stated ? m / stated : 0 }'
    done

    # The room: offsets from Desk Speakers and clocks against its.
    room_speakers=("Desk Speakers@20" "Kitchen@95/drift=-300" "Bluetooth Speaker@1420/drift=150")
    for blocks in 1 5; do
        echo
        echo "== the accuracy over $runs runs in a room of $blocks ms blocks (Kitchen 75 ms, -300 ppm;" \
            "Bluetooth Speaker 1400 ms, +150 ppm)"
        : >"$work/figures"
        for run in $(seq "$runs"); do
            # A new room each time: a drifting speaker's delay moves from its first sound on.
            tests/wine/room.sh start "$room" $([ "$blocks" = 5 ] && echo --coarse) "${room_speakers[@]}"
            measure --json "Desk Speakers" "Kitchen" "Bluetooth Speaker" >/dev/null
            tests/wine/room.sh stop "$room"
            # From the JSON: "-" where a speaker has no figure, or none against the desk speakers'
            # (without them the others are told against another speaker).
            figures=$(jq -r '
                ([.sync.speakers[]? | {(.name): .}] | add // {}) as $by
                | ($by["Desk Speakers"].status == "measured") as $desk
                | ($by["Desk Speakers"].drift_ppm != null) as $clock
                | [(if $desk then $by["Kitchen"].offset_ms else null end),
                   (if $desk then $by["Bluetooth Speaker"].offset_ms else null end),
                   (if $clock then $by["Kitchen"].drift_ppm else null end),
                   (if $clock then $by["Bluetooth Speaker"].drift_ppm else null end)]
                | map(if . == null then "-" else tostring end) | join(" ")' "$work/out" 2>/dev/null ||
                echo "- - - -")
            echo "run $run: Kitchen, Bluetooth Speaker: offsets and drifts $figures"
            echo "$figures" >>"$work/figures"
        done
        column=0
        for what in "Kitchen offset ms:75" "Bluetooth Speaker offset ms:1400" \
            "Kitchen drift ppm:-300" "Bluetooth Speaker drift ppm:150"; do
            column=$((column + 1))
            sort -g -k"$column" "$work/figures" | awk -v c="$column" -v what="${what%:*}" -v room="${what##*:}" '
                $c ~ /^-?[0-9.]+$/ { v[++n] = $c } END {
                    if (n == 0) { printf "%s: no figure\n", what; exit }
                    m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
                    printf "%s: median %.1f (min-max %.1f to %.1f; the room %s), %d of %d runs gave a figure\n",
                        what, m, v[1], v[n], room, n, NR }'
        done
        awk 'function tally(v, room, within, kind) {
                 if (v == "-") { flagged[kind]++ } else if (v - room > within || room - v > within) { off[kind]++ } }
             { tally($1, 75, 5, "offsets"); tally($2, 1400, 5, "offsets"); tally($3, -300, 10, "drifts"); tally($4, 150, 10, "drifts") }
             END { printf "offsets beyond 5 ms: %d of %d, flagged: %d; drifts beyond 10 ppm: %d of %d, flagged: %d\n",
                       off["offsets"], 2 * NR, flagged["offsets"], off["drifts"], 2 * NR, flagged["drifts"] }' "$work/figures"
    done
fi

# room_accuracy TITLE [ROOM OPTION] SPEAKER@PLACEMENT...: RUNS measurements of a room, each in a
# fresh one; for every speaker after the first (the earliest, on the reference clock): how often
# it was measured and how often on its own, its offsets from the first (median, min-max, how
# many beyond 5 ms) and its drifts against it (the same, beyond 10 ppm); and the wall times.
room_accuracy() {
    local title=$1 options=() names=() placed
    shift
    while [[ "$1" == --* ]]; do
        options+=("$1")
        shift
    done
    for placed; do
        names+=("${placed%@*}")
    done
    echo
    echo "== $title, $runs runs"
    : >"$work/rows"
    : >"$work/walls"
    for run in $(seq "$runs"); do
        tests/wine/room.sh start "$room" "${options[@]}" "$@"
        measure --json "${names[@]}" >>"$work/walls"
        tests/wine/room.sh stop "$room"
        jq -r --arg run "$run" '.sync.speakers[]? | [$run, .name, .status, (.offset_ms // "-"),
            (.drift_ppm // "-"), (.measured_alone | tostring)] | map(tostring) | join("|")' \
            "$work/out" >>"$work/rows" 2>/dev/null || true
    done
    for placed in "${@:2}"; do
        local name=${placed%@*} placement=${placed##*@} delay drift first=${1##*@}
        delay=$((${placement%%/*} - ${first%%/*}))
        drift=$(sed -n 's#.*/drift=\([-+0-9.]*\).*#\1#p' <<<"$placement" | grep . || echo 0)
        awk -F '|' -v name="$name" -v delay="$delay" -v drift="$drift" -v runs="$runs" '
            function median(v, n,   i, j, t) {
                for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
                return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
            $2 == name && $3 != "measured" { other[$3]++ }
            $2 == name && $3 == "measured" {
                measured++; alone += $6 == "true"
                if ($4 != "-") { o[++no] = $4; off5 += ($4 - delay > 5 || delay - $4 > 5) }
                if ($5 != "-") { d[++nd] = $5; off10 += ($5 - drift > 10 || drift - $5 > 10) }
            }
            END {
                printf "%s: measured in %d of %d runs (%d on its own)", name, measured, runs, alone
                for (status in other) printf ", %s in %d", status, other[status]
                if (no) { m = median(o, no); printf "; offset median %.1f ms (%.1f to %.1f; the room %s), %d beyond 5 ms", m, o[1], o[no], delay, off5 }
                if (nd) { m = median(d, nd); printf "; drift median %.1f ppm (%.1f to %.1f; the room %s), %d of %d beyond 10 ppm", m, d[1], d[nd], drift, off10, nd }
                printf "\n" }' "$work/rows"
    done
    sort -n "$work/walls" | awk '{ v[NR] = $1 / 1000 } END {
        printf "wall time: median %.1f s (%.1f to %.1f)\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR] }'
}

# Rooms that real set-ups have: a cheap USB sound card 1,000 ppm slow among speakers on clocks of
# their own; a far speaker 20 dB below the near ones; one 12 dB below eleven others; an echo
# 3 ms after the direct sound; a headset's 16 kHz microphone.
room_accuracy "a USB sound card 1,000 ppm slow at -6 dB" \
    "Desk Speakers@20" "Soundbar@30/drift=40" "USB DAC@45/drift=-1000/gain=0.5" \
    "Bluetooth Speaker@745/drift=250"
room_accuracy "a far speaker 20 dB below four near ones" \
    "Desk Speakers@20" "Soundbar@30" "Kitchen@95" "Shelf@40" "Far Speaker@60/gain=0.1"
twelve=("Speaker 1@20")
for i in $(seq 2 11); do
    twelve+=("Speaker $i@$((20 + i * 15))")
done
twelve+=("Quiet Speaker@200/gain=0.25")
room_accuracy "twelve speakers, one 12 dB below the others" "${twelve[@]}"
room_accuracy "an echo 3 ms after the direct sound" \
    "Desk Speakers@20/echo=3:1" "Kitchen@95/echo=3:1/drift=-300"
room_accuracy "a headset's 16 kHz microphone" --microphone-rate=16000 \
    "Desk Speakers@20" "Kitchen@95/drift=-300" "Bluetooth Speaker@1420/drift=150"
