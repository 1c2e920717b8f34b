#!/usr/bin/env bash
# Builds and runs every test: the portable rules natively (with sanitizers), then the Windows
# programs cross-built with MinGW-w64 and tested under Wine against a private PulseAudio daemon,
# then builds the release signed with a throwaway certificate and checks it, then fuzzes the text
# rules for 30 s. Builds are quiet unless they fail; the last line is the
# verdict for all of it. Logs are kept in build/logs.
set -u
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1
logs=$PWD/build/logs
mkdir -p "$logs"

# quietly LOG COMMAND...: runs the command with its output in LOG, shown only if it fails.
quietly() {
    local log=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "FAILED: $* (the whole log is in $log)" >&2
        return 1
    fi
}

passed=0
failed=0
summary=()
for preset in native windows; do
    echo "== $preset: building"
    if ! quietly "$logs/configure-$preset.log" cmake --preset "$preset" ||
        ! quietly "$logs/build-$preset.log" cmake --build --preset "$preset"; then
        failed=$((failed + 1))
        summary+=("$preset: build failed")
        continue
    fi
    echo "== $preset: testing"
    ctest --preset "$preset" 2>&1 | tee "$logs/test-$preset.log" | grep -Ev '^ *Start '
    counts=$(sed -nE 's/.*tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\1 \2/p' \
        "$logs/test-$preset.log")
    if [ -z "$counts" ]; then
        failed=$((failed + 1))
        summary+=("$preset: no test ran")
        continue
    fi
    read -r preset_failed preset_total <<<"$counts"
    passed=$((passed + preset_total - preset_failed))
    failed=$((failed + preset_failed))
    summary+=("$preset $((preset_total - preset_failed))/$preset_total")
done

echo "== release: signed with a throwaway certificate"
if tests/release/signed_release.sh build/release-signed; then
    passed=$((passed + 1))
    summary+=("signed release passed")
else
    failed=$((failed + 1))
    summary+=("signed release FAILED")
fi

echo "== fuzzing the text rules"
if scripts/fuzz.sh 30; then
    passed=$((passed + 1))
    summary+=("fuzzing passed")
else
    failed=$((failed + 1))
    summary+=("fuzzing FAILED")
fi

joined=$(printf '%s, ' "${summary[@]}")
echo "$passed passed, $failed failed (${joined%, })"
[ "$failed" -eq 0 ]
