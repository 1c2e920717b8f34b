#!/usr/bin/env bash
# Builds the Windows programs and runs the diagnostic under Wine, with this machine's own sound
# server (if any) and a Wine prefix of its own under build/.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target talvor-report >/dev/null

export WINEPREFIX="$PWD/build/windows/run-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Preparing a Wine prefix in $WINEPREFIX (once)..."
    wine wineboot -i >/dev/null 2>&1
fi
set +e
wine build/windows/src/talvor-report.exe 2>&1 | grep -v '^ALSA lib '
status=${PIPESTATUS[0]}
wineserver -w
exit "$status"
