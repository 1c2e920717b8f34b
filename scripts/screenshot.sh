#!/usr/bin/env bash
# Takes a screenshot of the window after one run, under a private Xvfb display, with a private
# PulseAudio daemon as the sound system and a fixture standing in for PowerShell: the test set-up.
#   scripts/screenshot.sh [--high-contrast|--high-contrast-white] [DPI [FILE]]
#     DPI: display scaling as Windows' LogPixels (96 = 100 %); FILE: docs/screenshot.png by
#     default. --high-contrast shows the window in the colours of Windows' High Contrast Black
#     theme, --high-contrast-white in High Contrast White's, which Wine cannot switch on, through
#     a test program that hands them to the window.
set -eu
cd "$(dirname "$0")/.."
program=talvor_checker
exe=build/windows/src/talvor_checker.exe
theme=
case "${1:-}" in
--high-contrast | --high-contrast-white)
    program=high_contrast_window
    exe=build/windows/tests/wine/high_contrast_window.exe
    [ "$1" = --high-contrast-white ] && theme=white
    shift
    ;;
esac
dpi=${1:-96}
output=${2:-docs/screenshot.png}
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target "$program" fixture_helper >/dev/null

work=$PWD/build/windows/screenshot-$dpi
export TALVOR_DPI=$dpi
source tests/wine/session.sh
wine_session "$work" "Living Room Speakers" "Kitchen Echo" "Desk Monitor"
mkdir -p "$work/fixture"
printf '@echo off\r\necho 13th Gen Intel(R) Core(TM) i7-13700K\r\n' >"$work/fixture/powershell.cmd"

WINEPATH="$(windows_path "$work/fixture")" wine "$exe" $theme >/dev/null 2>&1 &
# A mouse click at the button's centre, where the window has put it, once the window shows; then
# the pointer off the window once the run has ended. Output to a file: Wine's helper processes
# would hold a pipe open.
helper=build/windows/tests/wine/fixture_helper.exe
if ! wine "$helper" press 60 >"$work/status" 2>"$work/press.err"; then
    cat "$work/press.err" >&2
    exit 1
fi
echo "The run ended: $(tr -d '\r' <"$work/status")"
window=$(xdotool search --name "Talvor Pro Diagnostic" | head -n 1)
# The client area only: without a window manager Wine draws a frame of its own, whose caption
# buttons show as letters and look nothing like Windows'.
client=$(wine "$helper" client-area | tr -d '\r')
mkdir -p "$(dirname "$output")"
import -window "$window" -crop "$client" +repage "$output"
echo "$output written"
