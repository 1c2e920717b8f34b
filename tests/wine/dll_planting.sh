#!/usr/bin/env bash
# Both programs in a download folder full of planted DLLs, run from a working folder full of
# them too: neither may load one, and both must still reach their report.
#   dll_planting.sh CHECKER_EXE REPORT_EXE PLANTED_DLL FIXTURE_HELPER_EXE
set -u
checker_exe=$1
report_exe=$2
planted_dll=$3
helper_exe=$4
wine_run="$(dirname "$0")/wine-run"
work=$(mktemp -d)
cleanup() {
    rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}
source "$(dirname "$0")/env.sh"

# The DLLs the programs load themselves (ole32 and advapi32 too, loaded where they are needed
# rather than imported), and a few that programs commonly pull in.
names=(dwmapi.dll usp10.dll Msftedit.dll riched20.dll uxtheme.dll oleacc.dll version.dll
    comctl32.dll dwrite.dll winmm.dll propsys.dll ole32.dll advapi32.dll)
downloads=$work/Downloads
working=$work/working
markers=$work/markers
fixture=$work/fixture
mkdir -p "$downloads" "$working" "$markers" "$fixture"
cp "$checker_exe" "$report_exe" "$helper_exe" "$downloads/"
for name in "${names[@]}"; do
    cp "$planted_dll" "$downloads/$name"
    cp "$planted_dll" "$working/$name"
done
printf '@echo off\r\necho 13th Gen Intel(R) Core(TM) i7-13700K\r\n' >"$fixture/powershell.cmd"
export TALVOR_MARKER_DIR
TALVOR_MARKER_DIR=$(windows_path "$markers")
export WINEPATH
WINEPATH=$(windows_path "$fixture")
cd "$working"

# The control: a program that loads a DLL by its bare name does take the planted one here.
"$wine_run" "$downloads/$(basename "$helper_exe")" load dwmapi.dll
[ -f "$markers/dwmapi.dll" ] || fail "the control loaded no planted DLL: the test cannot see one"
rm -f "$markers"/*

# The console program.
"$wine_run" "$downloads/$(basename "$report_exe")" >"$work/report.txt" 2>"$work/report.err"
status=$?
[ "$status" -eq 0 ] || fail "talvor-report.exe exit status $status: $(cat "$work/report.err")"
grep -q -- "--- SYSTEM IDENTITY ---" "$work/report.txt" || fail "talvor-report.exe printed no report"

# The window, through one run started by a click on its button.
status_line=$("$wine_run" "$downloads/$(basename "$helper_exe")" click \
    "$(windows_path "$downloads/$(basename "$checker_exe")")")
status=$?
[ "$status_line" == "✅ DIAGNOSTIC COMPLETE" ] ||
    fail "the window's run ended with \"$status_line\", not the report"
[ "$status" -eq 0 ] || fail "talvor_checker.exe exit status $status"

for marker in "$markers"/*; do
    [ -e "$marker" ] && fail "a planted $(basename "$marker") was loaded"
done
[ "$failed" -eq 0 ] && echo "no planted DLL was loaded; both programs reached their report"
exit "$failed"
