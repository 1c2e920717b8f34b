#!/usr/bin/env bash
# Time that the results box takes to insert the worst text the processor query may print (64 KiB
# of emoji, or emoji between words) against plain ASCII of the same size and against the
# control's own insertion of the same text, under Wine and Xvfb. See bench/insertion.cpp.
#   bench/insertion.sh [REPETITIONS] [BYTES]   default 5 repetitions of 65536 bytes
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset windows -DTALVOR_BUILD_BENCHMARKS=ON >/dev/null 2>&1
cmake --build --preset windows --target insertion >/dev/null

build=$PWD/build/windows
source tests/wine/session.sh
wine_session "$build/bench-insertion"
wine "$build/bench/insertion.exe" "$@"
