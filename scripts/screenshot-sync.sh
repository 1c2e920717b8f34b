#!/usr/bin/env bash
# Takes a screenshot of the speaker sync window after a measurement in a virtual room, under a
# private Xvfb display: three speakers, one of them Bluetooth-late, two of them drifting.
#   scripts/screenshot-sync.sh [--high-contrast|--high-contrast-white] [DPI [FILE]]
#     DPI: display scaling as Windows' LogPixels (96 = 100 %); FILE: docs/sync-window.png by
#     default. --high-contrast shows the window in High Contrast Black's colours (White's with
#     --high-contrast-white), which Wine cannot switch on, through a test program.
set -eu
cd "$(dirname "$0")/.."
targets=(talvor-sync sync_window_driver fixture_helper powershell_standin)
exe=build/windows/src/talvor-sync.exe
arguments=
case "${1:-}" in
--high-contrast | --high-contrast-white)
    targets+=(high_contrast_window)
    exe=build/windows/tests/wine/high_contrast_window.exe
    arguments=sync
    [ "$1" = --high-contrast-white ] && arguments="sync white"
    shift
    ;;
esac
dpi=${1:-96}
output=${2:-docs/sync-window.png}
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target "${targets[@]}" >/dev/null

here=tests/wine
source "$here/env.sh"
work=$PWD/build/windows/screenshot-sync-$dpi
rm -rf "$work"
mkdir -p "$work"
room=$work/room
export WINEPREFIX=$work/prefix TALVOR_DISPLAY_FILE=$work/xvfb/display WINEDEBUG=-all
use_wine_dll_overrides
end() {
    "$here/room.sh" stop "$room" || true
    "$here/prefix.sh" down "$WINEPREFIX" || true
    "$here/xvfb.sh" stop "$work/xvfb" || true
}
trap end EXIT
"$here/xvfb.sh" start "$work/xvfb"
use_test_display
"$here/prefix.sh" up "$WINEPREFIX" "$dpi"
"$here/room.sh" start "$room" "Desk Speakers@20" "Kitchen@95/drift=-300" \
    "Bluetooth Speaker@740/drift=150" "Garden@none"
in_room() { XDG_RUNTIME_DIR=$room PULSE_SERVER=$(pulse_server "$room") "$@"; }

marker=$work/marker
# A host that takes the cores away holds the sounds up, and the window rightly says so: such a
# run is measured again, up to three times, for a screenshot of figures.
for attempt in 1 2 3; do
    rm -f "$marker"
    in_room env WINEPATH="$(windows_path "$PWD/build/windows/tools/powershell")" "$here/wine-run" \
        build/windows/tests/wine/sync_window_driver.exe show \
        "$(windows_path "$PWD/$exe")${arguments:+|$arguments}" \
        "Desk Speakers,Kitchen,Bluetooth Speaker,Garden" "$(windows_path "$marker")" \
        >"$work/driver.out" 2>&1 &
    driver=$!
    wait_until 120 test -e "$marker" || { cat "$work/driver.out"; exit 1; }
    grep -q '^Measured' "$marker" && break
    echo "attempt $attempt: $(cat "$marker")"
    rm -f "$marker"
    wait "$driver" || true
done
window=$(xdotool search --name "Talvor Speaker Sync" | head -n 1)
# The client area only: without a window manager Wine draws a frame of its own.
client=$(wine build/windows/tests/wine/fixture_helper.exe client-area sync | tr -d '\r')
mkdir -p "$(dirname "$output")"
import -window "$window" -crop "$client" +repage "$output"
echo "status: $(cat "$marker")"
rm -f "$marker"
wait "$driver" || true
echo "$output written"
