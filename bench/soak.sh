#!/usr/bin/env bash
# Soak under Wine: 1,000 diagnostic runs in one process and 1,000 clicks on the window's button,
# with a private PulseAudio daemon (three sinks) and a fixture standing in for PowerShell. Reports
# handles, GDI objects, windows and working set after runs 1, 10, 100, 500 and 1,000, and the
# growth; a leak shows as growth that keeps pace with the runs.
#   bench/soak.sh [RUNS]   (default 1000)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-1000}
scripts/install-deps.sh
cmake --preset windows -DTALVOR_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset windows --target soak >/dev/null

build=$PWD/build/windows
work=$build/bench-soak
source tests/wine/session.sh
wine_session "$work" "Living Room Speakers" "Kitchen Echo" "Desk Monitor"
mkdir -p "$work/fixture"
printf '@echo off\r\necho 13th Gen Intel(R) Core(TM) i7-13700K\r\n' >"$work/fixture/powershell.cmd"
export WINEPATH="Z:${work//\//\\}\\fixture"

wine "$build/bench/soak.exe" runs "$runs"
echo
wine "$build/bench/soak.exe" clicks "$runs"
