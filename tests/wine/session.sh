# Sourced by the benchmark and screenshot scripts (the CTest run sets up the same with fixtures).
#   wine_session DIR [SINK_DESCRIPTION...]
# gives the calling script a private Xvfb display, Wine prefix and PulseAudio daemon (with these
# null sinks) under DIR, and ends all three when the script exits. TALVOR_DPI sets the display
# scaling of a new prefix (96 by default).

wine_session_tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$wine_session_tools/env.sh"

wine_session() {
    local dir=$1
    shift
    wine_session_dir=$dir
    export WINEPREFIX=$dir/prefix
    use_pulse "$dir/pulse"
    export TALVOR_DISPLAY_FILE=$dir/xvfb/display
    export WINEDEBUG=-all
    use_wine_dll_overrides
    trap wine_session_end EXIT
    "$wine_session_tools/xvfb.sh" start "$dir/xvfb"
    use_test_display
    "$wine_session_tools/prefix.sh" up "$WINEPREFIX" "${TALVOR_DPI:-96}"
    "$wine_session_tools/pulse.sh" start "$XDG_RUNTIME_DIR" "$@"
}

wine_session_end() {
    [ -n "${wine_session_dir:-}" ] || return 0 # ended already
    "$wine_session_tools/prefix.sh" down "$WINEPREFIX"
    "$wine_session_tools/pulse.sh" stop "$XDG_RUNTIME_DIR"
    "$wine_session_tools/xvfb.sh" stop "$wine_session_dir/xvfb"
    wine_session_dir=
}
