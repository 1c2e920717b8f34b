#!/usr/bin/env bash
# Builds the Windows programs and runs Talvor Pro Diagnostic under Wine, in a Wine prefix of its
# own under build/, with this machine's own sound server (if any): the window on the current
# display, or, with no display, the console companion that prints the same report.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target talvor_checker talvor-report >/dev/null

export WINEPREFIX="$PWD/build/windows/run-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/.talvor-ready" ]; then
    echo "Preparing a Wine prefix in $WINEPREFIX (once)..."
    wine wineboot -i >/dev/null 2>&1
    # A free emoji font in place of Segoe UI Emoji.
    ln -sf /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf \
        "$WINEPREFIX/drive_c/windows/Fonts/Symbola_hint.ttf"
    touch "$WINEPREFIX/.talvor-ready"
fi

set +e
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    wine build/windows/src/talvor_checker.exe >/dev/null 2>&1
    status=$?
else
    echo "No display: running the console report instead of the window."
    wine build/windows/src/talvor-report.exe 2>&1 | grep -v '^ALSA lib '
    status=${PIPESTATUS[0]}
fi
wineserver -w
exit "$status"
