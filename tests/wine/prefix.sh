#!/usr/bin/env bash
# Sets up or tears down a Wine prefix that the Windows tests, the benchmarks and scripts/run.sh
# run in.
#   prefix.sh up PREFIX [DPI] [--desktop]
#       create it once (Windows 10, display scaling DPI, 96 by default), then keep a wineserver
#       running. --desktop: for a desktop with a window manager, which manages the windows, and
#       with no wineserver kept running after the programs end.
#   prefix.sh down PREFIX      end the wineserver and every Wine process of the prefix
set -eu
action=$1
export WINEPREFIX=$2
shift 2
dpi=96
desktop=
for option; do
    case "$option" in
    --desktop) desktop=1 ;;
    *) dpi=$option ;;
    esac
done
export WINEDEBUG=-all
source "$(dirname "$0")/env.sh"
use_wine_dll_overrides
use_test_display

setting() { # KEY NAME TYPE DATA
    wine reg add "$1" /v "$2" /t "$3" /d "$4" /f </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1
}

case "$action" in
up)
    mkdir -p "$WINEPREFIX"
    if [ ! -f "$WINEPREFIX/.talvor-ready" ]; then
        wine wineboot -i </dev/null >"$WINEPREFIX/wineboot.log" 2>&1
        wine winecfg -v win10 </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1
        # Symbola stands in for Segoe UI Emoji, so that screenshots show the emoji.
        ln -sf /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf \
            "$WINEPREFIX/drive_c/windows/Fonts/Symbola_hint.ttf"
        # Per-program Windows versions for the version-record tests.
        for version in win7 win10; do
            setting "HKCU\\Software\\Wine\\AppDefaults\\os_probe_$version.exe" Version REG_SZ \
                "$version"
        done
        # Xvfb runs no window manager: without this, every destroyed window waits about 2 s
        # for one to answer.
        [ -n "$desktop" ] || setting "HKCU\\Software\\Wine\\X11 Driver" Managed REG_SZ N
        setting "HKCU\\Control Panel\\Desktop" LogPixels REG_DWORD "$dpi"
        # The display scaling is read when the prefix's first process starts.
        wineserver -k </dev/null >/dev/null 2>&1 || true
        wineserver -w </dev/null >/dev/null 2>&1 || true
        touch "$WINEPREFIX/.talvor-ready"
    fi
    # A persistent server spares every test the cost of starting one; its descriptors go
    # nowhere so that CTest does not wait on them. It fails where a server of the prefix still
    # runs, which serves as well.
    [ -n "$desktop" ] || wineserver -p </dev/null >/dev/null 2>&1 || true
    ;;
down)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
*)
    echo "usage: $0 up PREFIX [DPI] [--desktop] | down PREFIX" >&2
    exit 2
    ;;
esac
