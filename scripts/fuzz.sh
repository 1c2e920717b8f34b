#!/usr/bin/env bash
# Fuzzes the text rules that read outside bytes (UTF-8 check, trim, cut, processor name) with
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer.
#   scripts/fuzz.sh [SECONDS]   default 30; the corpus grows in build/fuzz/corpus
# An input that breaks an invariant is saved as build/fuzz/crash-*: add it to the table tests in
# tests/rules/text_rules_test.cpp before fixing the fault.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-30}
mkdir -p build/logs
# Quiet builds, whose output shows where they fail.
if ! cmake --preset fuzz >build/logs/configure-fuzz.log 2>&1 ||
    ! cmake --build --preset fuzz >build/logs/build-fuzz.log 2>&1; then
    tail -n 40 build/logs/configure-fuzz.log build/logs/build-fuzz.log >&2
    echo "FAILED: the fuzzer's build (the logs are in build/logs)" >&2
    exit 1
fi
mkdir -p build/fuzz/corpus
build/fuzz/tests/fuzz/text_rules_fuzzer -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build/fuzz/ build/fuzz/corpus tests/fuzz/seeds 2>build/fuzz/fuzz.log ||
    { tail -n 40 build/fuzz/fuzz.log >&2; exit 1; }
grep -E "^stat::number_of_executed_units" build/fuzz/fuzz.log |
    awk -v s="$seconds" '{ printf "fuzzing: %d inputs in %d s, no invariant broken\n", $2, s }'
