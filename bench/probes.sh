#!/usr/bin/env bash
# Benchmarks the probes under Wine and prints each figure as a ratio to its baseline from the
# same run:
# - the audio survey with 100 sinks against the survey with 3 (linear growth would be ~34);
# - the survey of every device in detail (talvor-report --devices) against the audio survey,
#   with 3 and with 100 sinks;
# - the processor query against a bare CreateProcess-and-wait of the same command line.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --benchmark
cmake --preset windows -DTALVOR_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset windows --target probes_benchmark >/dev/null

build=$PWD/build/windows
source tests/wine/session.sh
wine_session "$build/bench-probes"

# real_time in milliseconds of the named benchmark, from its CSV line.
run_benchmark() {
    tests/wine/wine-run "$build/bench/probes_benchmark.exe" --benchmark_filter="^$1(/|\$)" \
        --benchmark_format=csv 2>/dev/null |
        awk -F, -v name="$1" '{ gsub(/"/, "", $1); split($1, part, "/") } part[1] == name { print $3 }'
}

sinks() { for i in $(seq "$1"); do printf 'Bench speaker %s\n' "$i"; done; }

mapfile -t three < <(sinks 3)
tests/wine/pulse.sh start "$XDG_RUNTIME_DIR" "${three[@]}"
survey3=$(run_benchmark survey_audio)
devices3=$(run_benchmark survey_audio_devices)
mapfile -t hundred < <(sinks 100)
tests/wine/pulse.sh start "$XDG_RUNTIME_DIR" "${hundred[@]}"
survey100=$(run_benchmark survey_audio)
devices100=$(run_benchmark survey_audio_devices)

query=$(run_benchmark processor_query)
bare=$(run_benchmark bare_create_process)

awk -v s3="$survey3" -v s100="$survey100" -v d3="$devices3" -v d100="$devices100" \
    -v q="$query" -v b="$bare" 'BEGIN {
    printf "survey_audio, 3 sinks (4 endpoints):     %8.3f ms\n", s3
    printf "survey_audio, 100 sinks (101 endpoints): %8.3f ms\n", s100
    printf "  ratio 100/3: %.2f (endpoints grew %.2fx; goal: no worse than linear)\n", s100 / s3, 101 / 4
    printf "survey_audio_devices, 3 sinks:           %8.3f ms   ratio to the survey %.2f\n", d3, d3 / s3
    printf "survey_audio_devices, 100 sinks:         %8.3f ms   ratio to the survey %.2f\n", d100, d100 / s100
    printf "processor query:                          %8.3f ms\n", q
    printf "bare CreateProcess and wait (baseline):   %8.3f ms\n", b
    printf "  ratio: %.3f (goal: at most 1.1)\n", q / b
}'
