#!/usr/bin/env bash
# The development stand-in for PowerShell against what Wine's own wmic reports, alone and through
# talvor-report.exe, and its refusal of any other command.
#   powershell_standin.sh STANDIN_EXE REPORT_EXE
set -u
standin_exe=$1
report_exe=$2
wine_run="$(dirname "$0")/wine-run"
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

# wmic prints UTF-16 with a header line and padding.
expected=$("$wine_run" wmic cpu get name | iconv -f UTF-16LE -t UTF-8 | sed '1d; s/^\xEF\xBB\xBF//' |
    tr -d '\r' | sed 's/[[:space:]]*$//' | sed '/^$/d')
[ -n "$expected" ] || fail "wmic reported no processor name"

actual=$("$wine_run" "$standin_exe" "(Get-CimInstance Win32_Processor).Name")
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(printf '%s' "$actual" | tr -d '\r')" == "$expected" ] ||
    fail "printed $(printf '%q' "$actual"), wmic says $(printf '%q' "$expected")"

message=$("$wine_run" "$standin_exe" Get-Date 2>&1 >/dev/null)
status=$?
[ "$status" -ne 0 ] || fail "another command ended with status 0"
[[ "$message" == *"answers only"* ]] || fail "another command said $(printf '%q' "$message")"

# The program's own query through cmd.exe finds the stand-in first on PATH.
export WINEPATH
WINEPATH="Z:$(dirname "$standin_exe" | sed 's|/|\\|g')"
report=$("$wine_run" "$report_exe" | tr -d '\r')
[[ "$report" == *"CPU: $expected"* ]] ||
    fail "talvor-report.exe did not show the processor: $(printf '%q' "$report")"

[ "$failed" -eq 0 ] && echo "the stand-in answers as wmic does: $expected"
exit "$failed"
