#!/usr/bin/env bash
# Signs a Windows executable (Authenticode, SHA-256) with the certificate that the environment
# names. The password never appears on a command line, in the signer's environment or in a log.
#   scripts/sign.sh IN OUT
#   TALVOR_SIGN_PKCS12         the certificate with its private key (.pfx or .p12)
#   TALVOR_SIGN_PASSWORD_FILE  a file that holds its password, or
#   TALVOR_SIGN_PASSWORD       the password itself; neither for a certificate without one
#   TALVOR_SIGN_TIMESTAMP_URL  optional: an RFC 3161 time-stamp server, so that the signature
#                              stays valid after the certificate expires
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 IN OUT" >&2
    exit 2
fi
in=$1
out=$2
certificate=${TALVOR_SIGN_PKCS12:-}
if [ -z "$certificate" ] || [ ! -r "$certificate" ]; then
    echo "sign.sh: no readable certificate in TALVOR_SIGN_PKCS12 (${certificate:-unset})" >&2
    exit 1
fi

private=$(mktemp -d) # 0700: only this user reads the password written here
trap 'rm -rf "$private"' EXIT
password_file=$private/password
if [ -n "${TALVOR_SIGN_PASSWORD_FILE:-}" ]; then
    password_file=$TALVOR_SIGN_PASSWORD_FILE
else
    # printf is the shell's own: the password is in no process's arguments.
    (umask 077 && printf '%s' "${TALVOR_SIGN_PASSWORD:-}" >"$password_file")
fi
timestamp=()
if [ -n "${TALVOR_SIGN_TIMESTAMP_URL:-}" ]; then
    timestamp=(-ts "$TALVOR_SIGN_TIMESTAMP_URL")
fi

rm -f "$out"
if ! env -u TALVOR_SIGN_PASSWORD osslsigncode sign -pkcs12 "$certificate" \
    -readpass "$password_file" -h sha256 -n "Talvor Pro Diagnostic" "${timestamp[@]}" \
    -in "$in" -out "$out" >"$private/log" 2>&1; then
    echo "sign.sh: could not sign $in with $certificate:" >&2
    cat "$private/log" >&2
    rm -f "$out"
    exit 1
fi
