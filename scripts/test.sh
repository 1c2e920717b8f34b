#!/usr/bin/env bash
# Builds and runs every test: the portable rules natively (with sanitizers), then the Windows
# programs cross-built with MinGW-w64 and tested under Wine against a private PulseAudio daemon.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh

status=0
for preset in native windows; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" || status=1
done
exit "$status"
