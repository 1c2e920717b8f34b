#!/usr/bin/env bash
# Signs a Windows executable (Authenticode, SHA-256) with the certificate that the environment
# names: a key on a hardware token, an HSM or a cloud signing service through its PKCS#11
# module, as publicly trusted code-signing certificates are issued, or a .pfx file.
#   scripts/sign.sh IN OUT
# With a token or HSM:
#   TALVOR_SIGN_PKCS11_MODULE  the vendor's PKCS#11 module (a .so)
#   TALVOR_SIGN_PKCS11_KEY     the key's PKCS#11 URI (pkcs11:token=...;object=...;type=private)
#   TALVOR_SIGN_PKCS11_CERT    the certificate's PKCS#11 URI, or a file with the certificate and
#                              its chain (PEM) where the token holds no certificate
#   TALVOR_SIGN_PKCS11_ENGINE  optional: OpenSSL's pkcs11 engine, where it is not found itself
# Or with a file:
#   TALVOR_SIGN_PKCS12         the certificate with its private key (.pfx or .p12)
# The token's PIN or the file's password, where it has one:
#   TALVOR_SIGN_PASSWORD_FILE  a file that holds it (a trailing line end is not part of it), or
#   TALVOR_SIGN_PASSWORD       itself
# A time stamp keeps the signature valid after the certificate expires:
#   TALVOR_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server, or
#   TALVOR_SIGN_NO_TIMESTAMP=1 to sign without one, which must be asked for
# The password reaches the signer through a pipe: it is written to no file and is in no other
# process's arguments or environment (but openssl's for a .pfx password of 4,096 bytes or more,
# which it reads from nowhere else). A certificate that is not valid today (expired, or not yet
# valid) is refused with its dates, and OUT is never left from an earlier run.
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 IN OUT" >&2
    exit 2
fi
in=$1
out=$2
fail() {
    echo "sign.sh: $*" >&2
    exit 1
}

# Read once, then out of the environment of everything this starts.
password=
if [ -n "${TALVOR_SIGN_PASSWORD_FILE:-}" ]; then
    [ -r "$TALVOR_SIGN_PASSWORD_FILE" ] ||
        fail "cannot read the password file in TALVOR_SIGN_PASSWORD_FILE ($TALVOR_SIGN_PASSWORD_FILE)"
    password=$(<"$TALVOR_SIGN_PASSWORD_FILE") # the shell's own: no process reads it
elif [ -n "${TALVOR_SIGN_PASSWORD:-}" ]; then
    password=$TALVOR_SIGN_PASSWORD
fi
unset TALVOR_SIGN_PASSWORD

rm -f -- "$out" # nothing of an earlier run is left where this one fails
[ -r "$in" ] || fail "cannot read $in"

key=()
if [ -n "${TALVOR_SIGN_PKCS11_MODULE:-}" ]; then
    [ -r "$TALVOR_SIGN_PKCS11_MODULE" ] ||
        fail "cannot read the PKCS#11 module in TALVOR_SIGN_PKCS11_MODULE ($TALVOR_SIGN_PKCS11_MODULE)"
    [ -n "${TALVOR_SIGN_PKCS11_KEY:-}" ] || fail "no key's PKCS#11 URI in TALVOR_SIGN_PKCS11_KEY"
    certificate=${TALVOR_SIGN_PKCS11_CERT:-}
    [ -n "$certificate" ] || fail "no certificate in TALVOR_SIGN_PKCS11_CERT (a PKCS#11 URI or a file)"
    key=(-pkcs11module "$TALVOR_SIGN_PKCS11_MODULE" -key "$TALVOR_SIGN_PKCS11_KEY")
    if [ -n "${TALVOR_SIGN_PKCS11_ENGINE:-}" ]; then
        key+=(-pkcs11engine "$TALVOR_SIGN_PKCS11_ENGINE")
    fi
    if [[ $certificate == pkcs11:* ]]; then
        key+=(-pkcs11cert "$certificate")
    else
        [ -r "$certificate" ] || fail "cannot read the certificate in TALVOR_SIGN_PKCS11_CERT ($certificate)"
        key+=(-certs "$certificate")
    fi
    signer=$TALVOR_SIGN_PKCS11_KEY
elif [ -n "${TALVOR_SIGN_PKCS12:-}" ]; then
    [ -r "$TALVOR_SIGN_PKCS12" ] ||
        fail "no readable certificate in TALVOR_SIGN_PKCS12 ($TALVOR_SIGN_PKCS12)"
    key=(-pkcs12 "$TALVOR_SIGN_PKCS12")
    signer=$TALVOR_SIGN_PKCS12
else
    fail "no certificate: set TALVOR_SIGN_PKCS11_MODULE, _KEY and _CERT for a token or HSM, or TALVOR_SIGN_PKCS12 for a .pfx file"
fi

timestamp=()
if [ -n "${TALVOR_SIGN_TIMESTAMP_URL:-}" ]; then
    timestamp=(-ts "$TALVOR_SIGN_TIMESTAMP_URL")
elif [ "${TALVOR_SIGN_NO_TIMESTAMP:-}" = 1 ]; then
    echo "sign.sh: signing without a time stamp, as asked: the signature ends with the certificate" >&2
else
    fail "no time-stamp server in TALVOR_SIGN_TIMESTAMP_URL; without one the signature dies with the certificate. Set TALVOR_SIGN_NO_TIMESTAMP=1 to sign without one all the same."
fi

scratch=$(mktemp -d) # 0700; no password is written here
# Signed beside OUT, which it then replaces in one step.
signing=$(mktemp -d -p "$(dirname -- "$out")" .signing.XXXXXX)
signed=$signing/signed.exe
trap 'rm -rf "$scratch" "$signing"' EXIT

# osslsigncode reads a password of up to 4,095 bytes from its standard input. A longer one for a
# .pfx goes to openssl, which reads one of any length only from its own environment: it writes
# the key and the certificates here, the key encrypted with a password made for this run, which
# osslsigncode then reads from its standard input.
sign() {
    osslsigncode sign "$@" -h sha256 -n "Talvor Pro Diagnostic" "${timestamp[@]}" \
        -in "$in" -out "$signed" >>"$scratch/log" 2>&1
}
if [ -z "$password" ]; then
    sign "${key[@]}"
elif [ "$(LC_ALL=C && printf '%s' "${#password}")" -lt 4096 ] || # bytes, in a subshell
    [ -n "${TALVOR_SIGN_PKCS11_MODULE:-}" ]; then
    printf '%s' "$password" | sign "${key[@]}" -readpass - # printf: the shell's own
else
    for_this_run=$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')
    TALVOR_PFX_PASSWORD=$password TALVOR_RUN_PASSWORD=$for_this_run \
        openssl pkcs12 -in "$TALVOR_SIGN_PKCS12" -passin env:TALVOR_PFX_PASSWORD \
        -passout env:TALVOR_RUN_PASSWORD -out "$scratch/key.pem" >>"$scratch/log" 2>&1 &&
        printf '%s' "$for_this_run" |
        sign -certs "$scratch/key.pem" -key "$scratch/key.pem" -readpass -
fi || {
    echo "sign.sh: could not sign $in with $signer:" >&2
    cat "$scratch/log" >&2
    exit 1
}

# Every certificate the signature carries must be valid today.
osslsigncode extract-signature -pem -in "$signed" -out "$scratch/signature.pem" >/dev/null 2>&1 ||
    fail "the signature just made cannot be read back from $signed"
openssl pkcs7 -in "$scratch/signature.pem" -print_certs -out "$scratch/certificates.pem" \
    2>/dev/null && grep -q -- "-----BEGIN CERTIFICATE-----" "$scratch/certificates.pem" ||
    fail "the signature just made carries no certificate that can be read"
csplit -s -z -f "$scratch/certificate." "$scratch/certificates.pem" \
    '/-----BEGIN CERTIFICATE-----/' '{*}'
now=$(date -u +%s)
for part in "$scratch"/certificate.*; do
    subject=$(openssl x509 -in "$part" -noout -subject -nameopt oneline 2>/dev/null) || continue
    from=$(openssl x509 -in "$part" -noout -startdate | cut -d= -f2)
    until=$(openssl x509 -in "$part" -noout -enddate | cut -d= -f2)
    if [ "$(date -u -d "$from" +%s)" -gt "$now" ] || [ "$(date -u -d "$until" +%s)" -le "$now" ]; then
        fail "the certificate ${subject#subject=} is not valid today: valid from $from until $until"
    fi
done
mv -f -- "$signed" "$out"
