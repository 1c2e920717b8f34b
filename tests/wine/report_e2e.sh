#!/usr/bin/env bash
# talvor-report.exe end to end under Wine: standard output, standard error and exit status as a
# user sees them, with fixture powershell.cmd scripts and the test's PulseAudio daemon.
#   report_e2e.sh REPORT_EXE FIXTURE_HELPER_EXE
set -u
report_exe=$1
fixture_helper=$2
wine_run="$(dirname "$0")/wine-run"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/checks.sh"
source "$(dirname "$0")/env.sh"

# fixture NAME LINE...: a folder with a powershell.cmd of these lines (CR LF ends).
fixture() {
    local name=$1
    shift
    mkdir -p "$work/$name"
    { printf '@echo off\r\n'; printf '%s\r\n' "$@"; } >"$work/$name/powershell.cmd"
}

# run FIXTURE [VAR=VALUE...]: runs the report with the arguments in `arguments`; leaves out, err
# and status.
arguments=()
run() {
    local folder=$1
    shift
    env "$@" WINEPATH="$(windows_path "$work/$folder")" "$wine_run" "$report_exe" \
        "${arguments[@]}" >"$work/out" 2>"$work/err"
    status=$?
    out=$(cat "$work/out"; printf x)
    err=$(cat "$work/err"; printf x)
    out=${out%x}
    err=${err%x}
}

unbuffered_wine() {
    (
        export WINEDEBUG=${WINEDEBUG:--all}
        use_wine_dll_overrides
        export WINEPATH="$(windows_path "$work/good")"
        use_test_display
        exec wine "$@" </dev/null
    )
}

# crlf VAR LINE...: the lines as a Windows program prints them.
crlf() {
    local var=$1
    shift
    printf -v "$var" '%s\r\n' "$@"
}

fixture good 'echo   13th Gen Intel(R) Core(TM) i7-13700K  '
run good
check "report exit status" 0 "$status"
crlf expected \
    '--- SYSTEM IDENTITY ---' \
    'OS: Windows 10 (Build 18362)' \
    'CPU: 13th Gen Intel(R) Core(TM) i7-13700K' \
    'Performance Grade: Excellent (13th Gen)' \
    '' \
    '--- AUDIO CAPABILITY ---' \
    'Primary Device: PulseAudio...' \
    'Loopback Driver: FOUND ✅' \
    'Connected Speakers: 4' \
    '' \
    '--- SYNC STRESS FORECAST ---' \
    'Safe Device Limit: Up to 3 devices' \
    'Estimated Sync Lag: High (Hardware Bandwidth Choke)' \
    '' \
    'Pro Tip: Use 3 speakers for best sync. Beyond that, use AUX/Wired.'
check "report on standard output" "$expected" "$out"
check "nothing on standard error" "" "$err"

fixture failing 'echo Intel(R) Core(TM) i7' 'exit /b 1'
run failing
check "failed query exit status" 1 "$status"
crlf expected 'Error during analysis: The processor query ("powershell (Get-CimInstance Win32_Processor).Name") failed with exit status 1.'
check "failed query error line" "$expected" "$err"
check "no report after a failure" "" "$out"

run good PULSE_SERVER="unix:$work/no-server"
check "no sound server exit status" 1 "$status"
check_match "no sound server error line" \
    $'^Error during analysis: (No default output device was found|The audio device enumerator is not available): .+ \\(0x8[0-9A-F]{7}\\)\\. (Plug in|Check that) .+\r\n$' \
    "$err"
check "no report without a sound server" "" "$out"

# Command-line conventions: help and version answer without a diagnostic (a fixture that would
# record a run shows none happened), and help wins wherever it is asked for; anything else is a
# usage error that names the wrong argument in one line and points to the help.
fixture recording "echo ran>\"$(windows_path "$work/ran.txt")\"" 'echo 13th Gen Intel(R) Core(TM) i7'
for option in --help -h /? "--devices --help" "--measure-sync --json /?"; do
    read -r -a arguments <<<"$option"
    run recording
    check "'$option' exit status" 0 "$status"
    check_match "'$option' usage on standard output" $'^Usage: talvor-report \\[--devices\\] \\[--json\\]\r\n' "$out"
    check "'$option' nothing on standard error" "" "$err"
done
arguments=(--version)
run recording
check "--version exit status" 0 "$status"
check_match "--version output" $'^talvor-report [0-9]+\\.[0-9]+\\.[0-9]+\r\n$' "$out"
# Arguments are read as typed: look-alikes of the options (fullwidth, U+2010) are no options.
for wrong in --verbose report.txt "--version --json" "--json --json" "--speakers Desk" \
    '－－json' '－－ｊｓｏｎ' '--ｊｓｏｎ' '‐‐json' '--ｄｅｖｉｃｅｓ' '／？' '／?'; do
    read -r -a arguments <<<"$wrong"
    run recording
    check "'$wrong' exit status" 2 "$status"
    check_match "'$wrong' what is wrong, in one line, then where to look" \
        $'^talvor-report: [^\r\n]+\r\nTry "talvor-report --help"\\.\r\n$' "$err"
    check "'$wrong' nothing on standard output" "" "$out"
done
arguments=(--bogus)
run recording
check "an unknown argument is named" $'talvor-report: unknown argument "--bogus".\r\nTry "talvor-report --help".\r\n' "$err"
arguments=()
[ -e "$work/ran.txt" ] && { failed=$((failed + 1)); echo "FAILED: an option ran the diagnostic"; }

# Outside text never reaches the terminal as a control: a processor name with a title sequence
# and a colour shows them as escapes. The shell's TYPE prints the bytes as they are.
printf '\xEF\xBB\xBF13th \x1B]0;PWNED-TITLE\x07\x1B[31mGen\r\n' >"$work/hostile.txt"
fixture hostile "type \"$(windows_path "$work/hostile.txt")\""
run hostile
check "hostile name exit status" 0 "$status"
check_match "hostile name shown as escapes, without the byte-order mark" \
    $'\r\nCPU: 13th \\\\x1B\\]0;PWNED-TITLE\\\\x07\\\\x1B\\[31mGen\r\n' "$out"
[[ "$out" == *$'\x1B'* || "$out" == *$'\xEF\xBB\xBF'* ]] &&
    { failed=$((failed + 1)); echo "FAILED: an escape or the byte-order mark reached the terminal"; }
arguments=(--json)
run hostile
check_match "JSON escapes the same name itself" \
    '"cpu_name": "13th \\u001b\]0;PWNED-TITLE\\u0007\\u001b\[31mGen"' "$out"
arguments=()

# Output that cannot be written is a failure: a full disk, a closed standard output.
for target in full closed; do
    for option in --json --version; do
        # Straight to Wine: wine-run would buffer the output in a file of its own.
        if [ "$target" = full ]; then
            unbuffered_wine "$report_exe" "$option" >/dev/full 2>"$work/err"
        else
            unbuffered_wine "$report_exe" "$option" >&- 2>"$work/err"
        fi
        status=$?
        check "$option into a $target standard output: exit status" 1 "$status"
        check_match "$option into a $target standard output: why" \
            '^Could not write to standard output: ' "$(cat "$work/err")"
    done
done

# libraries_loaded ARGUMENT...: the DLLs that the program's own process loads, in lower case (the
# trace names each line's process, which tells it from Wine's helper processes).
libraries_loaded() {
    local trace pid
    trace=$(WINEDEBUG=+pid,+loaddll unbuffered_wine "$report_exe" "$@" 2>&1 >/dev/null)
    pid=$(grep -m1 'Loaded L"[^"]*talvor-report\.exe"' <<<"$trace" | cut -d: -f1)
    grep "^$pid:" <<<"$trace" | grep -o 'Loaded L"[^"]*"' | sed 's/.*\\//; s/"$//' |
        tr '[:upper:]' '[:lower:]' | sort -u
}

# The usage text, the version and a usage error start like a console program: no GUI, COM or
# registry library. A run loads ole32 when its survey needs COM.
for option in --help --version --bogus; do
    check "$option loads no GUI, COM or registry library" "" \
        "$(libraries_loaded "$option" |
            grep -E '^(user32|gdi32|win32u|ole32|combase|advapi32)\.dll$')"
done
check "a run loads ole32 for the audio survey" "ole32.dll" \
    "$(libraries_loaded | grep -x 'ole32\.dll')"

# The lock that keeps two measurements from playing at once, held where this user may not see it
# (another user's measurement, or an elevated one) or its name taken by another kind of object:
# refused as a measurement running, before any sound; never measured unguarded. (Wine lets every
# process open the mutex that Windows would deny, so there it is simply a measurement running.)
arguments=(--measure-sync)
for kind in denied event; do
    holder_pid=$work/holder-$kind.pid
    unbuffered_wine "$fixture_helper" hold-lock "$kind" "$(windows_path "$holder_pid")" \
        >/dev/null 2>&1 &
    holder=$!
    if wait_until 20 test -s "$holder_pid"; then
        run good
        check "the lock held ($kind): exit status" 1 "$status"
        check_match "the lock held ($kind): why" \
            '^The measurement failed: Another sync measurement is running on this PC[ ;]' "$err"
    else
        failed=$((failed + 1))
        echo "FAILED: the lock held ($kind): the helper did not take its name"
    fi
    rm -f "$holder_pid" # the helper lets go and ends
    wait "$holder"
done

echo "report end to end: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
