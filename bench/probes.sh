#!/usr/bin/env bash
# Benchmarks the probes under Wine. Every figure is a median (min-max):
# - the first audio survey of a process (what one run of talvor-report pays), over fresh
#   processes, and the warm survey, after a warm-up, over repetitions; each with 3 and with 100
#   sinks, in a Wine prefix of its own that never saw any other sink (Wine loads every endpoint
#   that a prefix ever saw, so a prefix that once saw 100 sinks makes every later survey slow);
# - the survey of every device in detail (talvor-report --devices), the same way;
# - the processor query against a bare CreateProcess-and-wait of the same command line.
# Takes about 7 minutes, most of it in first surveys with 100 sinks (about 4 s each).
#   bench/probes.sh [COLD_PROCESSES]   default 7
set -eu
cd "$(dirname "$0")/.."
cold_processes=${1:-7}
scripts/install-deps.sh --benchmark
cmake --preset windows -DTALVOR_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset windows --target probes_benchmark >/dev/null

build=$PWD/build/windows
benchmark=$build/bench/probes_benchmark.exe
source tests/wine/session.sh
# The single prefix of earlier versions of this script saw both sets of sinks.
rm -rf "$build/bench-probes"

# "median min max" of the numbers on standard input.
spread() {
    sort -g | awk '{ v[NR] = $1 }
        END { printf "%s %s %s", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR] }'
}

# "median min max" in milliseconds of a warm benchmark, from its repetitions' aggregates.
warm() {
    tests/wine/wine-run "$benchmark" --benchmark_filter="^$1(/|\$)" --benchmark_format=csv \
        2>/dev/null | awk -F, 'NR > 1 { agg = $1; gsub(/"/, "", agg); sub(/.*_/, "", agg); v[agg] = $3 }
        END { printf "%s %s %s", v["median"], v["min"], v["max"] }'
}

# "median min max" in milliseconds of the first call of a probe, each in a process of its own.
cold() {
    for _ in $(seq "$cold_processes"); do
        tests/wine/wine-run "$benchmark" --cold="$1"
    done | tr -d '\r' | spread
}

declare -A figure
for sinks in 3 100; do
    names=()
    for i in $(seq "$sinks"); do names+=("Bench speaker $i"); done
    wine_session "$build/bench-probes-$sinks" "${names[@]}"
    # Unmeasured: the session's services start and the prefix learns the endpoints.
    tests/wine/wine-run "$benchmark" --cold=survey_audio_devices >/dev/null
    figure[cold_survey_$sinks]=$(cold survey_audio)
    figure[cold_devices_$sinks]=$(cold survey_audio_devices)
    figure[survey_$sinks]=$(warm survey_audio)
    figure[devices_$sinks]=$(warm survey_audio_devices)
    if [ "$sinks" -eq 3 ]; then
        figure[query]=$(warm processor_query)
        figure[bare]=$(warm bare_create_process)
    fi
    wine_session_end
done

show() { # LABEL KEY
    read -r median min max <<<"${figure[$2]}"
    printf '  %-44s %9.2f ms  (%.2f-%.2f)\n' "$1" "$median" "$min" "$max"
}
median() { read -r m _ <<<"${figure[$1]}" && echo "$m"; }
ratio() { awk -v a="$(median "$1")" -v b="$(median "$2")" 'BEGIN { printf "%.2f", a / b }'; }

echo "median (min-max); first calls over $cold_processes fresh processes, warm calls over 7" \
    "repetitions after a 0.5 s warm-up"
for sinks in 3 100; do
    echo "$sinks sinks ($((sinks + 1)) output endpoints, Wine's default one included):"
    show "survey_audio, first call of a process" "cold_survey_$sinks"
    show "survey_audio, warm" "survey_$sinks"
    show "survey_audio_devices, first call of a process" "cold_devices_$sinks"
    show "survey_audio_devices, warm" "devices_$sinks"
done
echo "ratios of the medians:"
echo "  warm survey, 100 sinks / 3 sinks: $(ratio survey_100 survey_3)" \
    "(the endpoints grew 25.25x; goal: no worse than linear)"
echo "  first survey, 100 sinks / 3 sinks: $(ratio cold_survey_100 cold_survey_3)"
echo "  devices / survey, warm: $(ratio devices_3 survey_3) with 3 sinks," \
    "$(ratio devices_100 survey_100) with 100"
echo "  devices / survey, first call: $(ratio cold_devices_3 cold_survey_3) with 3 sinks," \
    "$(ratio cold_devices_100 cold_survey_100) with 100"
echo "processor query (3 sinks' session):"
show "processor query" query
show "bare CreateProcess and wait (baseline)" bare
echo "  ratio of the medians: $(ratio query bare) (goal: at most 1.1)"
