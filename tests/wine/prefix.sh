#!/usr/bin/env bash
# Sets up or tears down the Wine prefix that the Windows tests run in.
#   prefix.sh up PREFIX    create it once (Windows 10), then keep a wineserver running
#   prefix.sh down PREFIX  end the wineserver and every Wine process of the prefix
set -eu
action=$1
export WINEPREFIX=$2
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv=d"
if [ -n "${TALVOR_DISPLAY_FILE:-}" ]; then
    DISPLAY=$(cat "$TALVOR_DISPLAY_FILE")
    export DISPLAY
fi

case "$action" in
up)
    mkdir -p "$WINEPREFIX"
    # A persistent server spares every test the cost of starting one; its descriptors go
    # nowhere so that CTest does not wait on them.
    wineserver -p </dev/null >/dev/null 2>&1
    if [ ! -f "$WINEPREFIX/.talvor-ready" ]; then
        wine wineboot -i </dev/null >"$WINEPREFIX/wineboot.log" 2>&1
        wine winecfg -v win10 </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1
        # Symbola stands in for Segoe UI Emoji, so that screenshots show the emoji.
        ln -sf /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf \
            "$WINEPREFIX/drive_c/windows/Fonts/Symbola_hint.ttf"
        # Per-program Windows versions for the version-record tests.
        for version in win7 win10; do
            wine reg add "HKCU\\Software\\Wine\\AppDefaults\\os_probe_$version.exe" \
                /v Version /d "$version" /f </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1
        done
        touch "$WINEPREFIX/.talvor-ready"
    fi
    ;;
down)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
*)
    echo "usage: $0 up|down PREFIX" >&2
    exit 2
    ;;
esac
