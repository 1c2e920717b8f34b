#!/usr/bin/env bash
# Takes docs/screenshot.png: the window after one run, under a private Xvfb display, with a
# private PulseAudio daemon as the sound system and a fixture standing in for PowerShell.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target talvor_checker >/dev/null

work=$PWD/build/windows/screenshot
mkdir -p "$work/fixture"
export WINEPREFIX=$work/prefix
export XDG_RUNTIME_DIR=$work/pulse
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
export TALVOR_DISPLAY_FILE=$work/xvfb/display
cleanup() {
    tests/wine/prefix.sh down "$WINEPREFIX"
    tests/wine/pulse.sh stop "$XDG_RUNTIME_DIR"
    tests/wine/xvfb.sh stop "$work/xvfb"
}
trap cleanup EXIT

tests/wine/xvfb.sh start "$work/xvfb"
export DISPLAY=$(cat "$TALVOR_DISPLAY_FILE")
tests/wine/prefix.sh up "$WINEPREFIX"
tests/wine/pulse.sh start "$XDG_RUNTIME_DIR" "Living Room Speakers" "Kitchen Echo" "Desk Monitor"
printf '@echo off\r\necho 13th Gen Intel(R) Core(TM) i7-13700K\r\n' >"$work/fixture/powershell.cmd"

WINEPATH="Z:${work//\//\\}\\fixture" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv=d" \
    wine build/windows/src/talvor_checker.exe >/dev/null 2>&1 &
window=$(xdotool search --sync --name "Talvor Pro Diagnostic" | head -n 1)
sleep 1
# The button's centre: 300, 505 in the 600 x 550 client area at 96 DPI.
xdotool mousemove --window "$window" 300 505 click 1
sleep 3
xdotool mousemove 900 700 # off the button, so it shows without hover
sleep 0.5
mkdir -p docs
import -window "$window" docs/screenshot.png
echo "docs/screenshot.png written"
