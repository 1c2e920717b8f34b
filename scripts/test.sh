#!/usr/bin/env bash
# Builds and runs every test: the portable rules natively (with sanitizers), then the Windows
# programs cross-built with MinGW-w64 and tested under Wine against a private PulseAudio daemon,
# then fuzzes the text rules for 30 s.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh

status=0
for preset in native windows; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" || status=1
done
# A short fuzzing run of the text rules that read outside bytes.
scripts/fuzz.sh 30 || status=1
exit "$status"
