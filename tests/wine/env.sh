# Sourced by every script that runs Wine for the tests, the benchmarks, the screenshots and
# scripts/run.sh: what they all share, said once.

# The DLL overrides that every Wine session runs with. No Mono or Gecko installer and no menu
# builder: it writes the prefix's programs into the user's desktop menus and costs each session
# start about 0.8 s of CPU. No debugger either: it would wait for a terminal after a crash, so a
# crashing test would hang until CTest's timeout instead of failing.
talvor_wine_dll_overrides_keeping_alsa="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
# The same without ALSA beside PulseAudio, for a session with a private sound server: the machine's
# own sound cards would show as more devices.
talvor_wine_dll_overrides="$talvor_wine_dll_overrides_keeping_alsa;winealsa.drv=d"

# use_wine_dll_overrides: the calling shell and its children run Wine with the overrides; with
# TALVOR_WINE_KEEP_ALSA=1, with Wine's ALSA driver left on (a run without a sound server).
use_wine_dll_overrides() {
    if [ -n "${TALVOR_WINE_KEEP_ALSA:-}" ]; then
        export WINEDLLOVERRIDES=$talvor_wine_dll_overrides_keeping_alsa
    else
        export WINEDLLOVERRIDES=$talvor_wine_dll_overrides
    fi
}

# pulse_server DIR: the address of the private PulseAudio daemon whose runtime folder is DIR
# (pulse.sh starts it there).
pulse_server() { printf 'unix:%s/pulse/native' "$1"; }

# use_pulse DIR: the calling shell and its children use that daemon.
use_pulse() {
    export XDG_RUNTIME_DIR=$1
    PULSE_SERVER=$(pulse_server "$1")
    export PULSE_SERVER
}

# windows_path PATH: the path as Wine's programs see it, on drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# use_test_display: the display whose name TALVOR_DISPLAY_FILE holds, where it is set. Every Wine
# process of a test run shows there: one started on another display would leave the prefix a
# desktop that no window can use.
use_test_display() {
    if [ -n "${TALVOR_DISPLAY_FILE:-}" ]; then
        DISPLAY=$(cat "$TALVOR_DISPLAY_FILE")
        export DISPLAY
    fi
}

# wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds. After SECONDS it says
# on standard error what it waited for and fails, so that no caller goes on as though it had come.
wait_until() {
    local seconds=$1 deadline
    shift
    deadline=$(($(date +%s%N) + seconds * 1000000000))
    until "$@"; do
        if [ "$(date +%s%N)" -ge "$deadline" ]; then
            echo "Gave up after $seconds s waiting for: $*" >&2
            return 1
        fi
        sleep 0.05
    done
}
