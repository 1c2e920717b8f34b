# Sourced by the end-to-end scripts: checks that count into `passed` and `failed` and say what
# they got when they fail.

passed=0
failed=0

# check WHAT EXPECTED ACTUAL: the two alike, byte for byte (a difference is shown as od does).
check() {
    local what=$1 expected=$2 actual=$3
    if [ "$expected" == "$actual" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what"
        diff <(printf '%s' "$expected" | od -c) <(printf '%s' "$actual" | od -c) | head -20
    fi
}

# check_match WHAT PATTERN ACTUAL: the text matches the extended regular expression.
check_match() {
    local what=$1 pattern=$2 actual=$3
    if [[ "$actual" =~ $pattern ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what: $(printf '%q' "$actual") does not match $pattern"
    fi
}
