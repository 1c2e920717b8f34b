#!/usr/bin/env bash
# Signs a Windows executable (Authenticode, SHA-256) with the certificate that the environment
# names: a key on a hardware token, an HSM or a cloud signing service through its PKCS#11
# module, as publicly trusted code-signing certificates are issued, or a .pfx file.
#   scripts/sign.sh IN OUT        (IN and OUT may be the same file: it is signed in place)
# With a token or HSM:
#   TALVOR_SIGN_PKCS11_MODULE  the vendor's PKCS#11 module (a .so)
#   TALVOR_SIGN_PKCS11_KEY     the key's PKCS#11 URI (pkcs11:token=...;object=...;type=private)
#   TALVOR_SIGN_PKCS11_CERT    the certificate's PKCS#11 URI, or a file with the certificate and
#                              its chain (PEM) where the token holds no certificate
#   TALVOR_SIGN_PKCS11_ENGINE  optional: OpenSSL's pkcs11 engine, where it is not found itself
# Or with a file:
#   TALVOR_SIGN_PKCS12         the certificate with its private key (.pfx or .p12)
# The issuer's certificates up to the root (PEM), carried in the signature so that Windows can
# build the chain without fetching them, where the token or the file lacks them:
#   TALVOR_SIGN_CHAIN
# The token's PIN or the file's password, where it has one:
#   TALVOR_SIGN_PASSWORD_FILE  a file that holds it (a trailing line end is not part of it), or
#   TALVOR_SIGN_PASSWORD       itself
# A time stamp keeps the signature valid after the certificate expires:
#   TALVOR_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server, or
#   TALVOR_SIGN_NO_TIMESTAMP=1 to sign without one, which must be asked for
# The password reaches the signer through a pipe: it is written to no file and is in no other
# process's arguments or environment (but openssl's for a .pfx password of 4,096 bytes or more,
# which it reads from nowhere else). Refused, with the reason, and OUT never left from an
# earlier run: a certificate not valid today, one without the code-signing usage, a key that is
# not RSA of 2048 bits or more (Smart App Control blocks programs signed with ECC keys), and a
# certificate signed with SHA-1. Where the chain does not lead to a root that this machine's CA
# list holds (close to the roots Windows trusts), it says so on standard error and signs all the
# same: a company's own root is trusted only on the PCs it manages. TALVOR_SIGN_TRUSTED_ROOTS
# names another list of roots (PEM) to check against, as the tests do with a root of their own.
# Scratch folders (0700) that a signer killed part-way left behind are removed at the next run.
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

[ -r "$in" ] || fail "cannot read $in"
# Signed in place, a failure leaves IN as it was; otherwise nothing of an earlier run is left at
# OUT where this one fails.
if [ ! "$in" -ef "$out" ]; then
    rm -f -- "$out"
fi

# osslsigncode reads the password from its standard input only where it says so in its help.
osslsigncode --help 2>&1 | grep -qF 'use "-" with readpass' ||
    fail "this osslsigncode ($(osslsigncode --version 2>&1 | head -n 1)) cannot read a password from its standard input; install a newer one (2.9 can: Debian 12 has it in bookworm-backports, which scripts/install-deps.sh installs)"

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

# A scratch folder's name carries the PID of the run that made it: at the next run, those whose
# run has gone are removed.
# remove_left_over FOLDER PREFIX: removes FOLDER/PREFIX.<pid>.* where no process <pid> runs.
remove_left_over() {
    local left pid
    for left in "$1/$2".*; do
        [ -d "$left" ] && [ -O "$left" ] || continue
        pid=${left#"$1/$2".}
        pid=${pid%%.*}
        case $pid in
        '' | *[!0-9]*) continue ;;
        esac
        kill -0 "$pid" 2>/dev/null || rm -rf -- "$left"
    done
}
temporary=${TMPDIR:-/tmp}
beside_out=$(dirname -- "$out")
remove_left_over "$temporary" talvor-sign
remove_left_over "$beside_out" .signing

scratch=$(mktemp -d -p "$temporary" "talvor-sign.$$.XXXXXX") # 0700
# Signed beside OUT, which it then replaces in one step.
signing=$(mktemp -d -p "$beside_out" ".signing.$$.XXXXXX")
signed=$signing/signed.exe
trap 'rm -rf "$scratch" "$signing"' EXIT

chain=()
if [ -n "${TALVOR_SIGN_CHAIN:-}" ]; then
    [ -r "$TALVOR_SIGN_CHAIN" ] ||
        fail "cannot read the certificate chain in TALVOR_SIGN_CHAIN ($TALVOR_SIGN_CHAIN)"
    chain=(-ac "$TALVOR_SIGN_CHAIN")
fi

# osslsigncode reads a password of up to 4,095 bytes from its standard input. A longer one for a
# .pfx goes to openssl, which reads one of any length only from its own environment: it writes
# the key and the certificates here, the key encrypted with a password made for this run, which
# osslsigncode then reads from its standard input.
sign() {
    osslsigncode sign "$@" "${chain[@]}" -h sha256 -n "Talvor Pro Diagnostic" "${timestamp[@]}" \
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

# The certificates the signature carries, each checked as Windows will.
osslsigncode extract-signature -pem -in "$signed" -out "$scratch/signature.pem" >/dev/null 2>&1 ||
    fail "the signature just made cannot be read back from $signed"
openssl pkcs7 -in "$scratch/signature.pem" -print_certs -out "$scratch/certificates.pem" \
    2>/dev/null && grep -q -- "-----BEGIN CERTIFICATE-----" "$scratch/certificates.pem" ||
    fail "the signature just made carries no certificate that can be read"
csplit -s -z -f "$scratch/certificate." "$scratch/certificates.pem" \
    '/-----BEGIN CERTIFICATE-----/' '{*}'
now=$(date -u +%s)
issuers=
for part in "$scratch"/certificate.*; do
    subject=$(openssl x509 -in "$part" -noout -subject -nameopt oneline 2>/dev/null) || continue
    from=$(openssl x509 -in "$part" -noout -startdate | cut -d= -f2)
    until=$(openssl x509 -in "$part" -noout -enddate | cut -d= -f2)
    if [ "$(date -u -d "$from" +%s)" -gt "$now" ] || [ "$(date -u -d "$until" +%s)" -le "$now" ]; then
        fail "the certificate ${subject#subject=} is not valid today: valid from $from until $until"
    fi
    issuer=$(openssl x509 -in "$part" -noout -issuer -nameopt oneline)
    if [ "${issuer#issuer=}" != "${subject#subject=}" ]; then
        issuers+="${issuer#issuer=}"$'\n'
    fi
done
# signed_with_sha1 CERTIFICATE: whether its issuer signed it with SHA-1.
signed_with_sha1() {
    openssl x509 -in "$1" -noout -text | grep -qiE 'Signature Algorithm: *(sha1|.*-sha1)'
}
# The signer's certificate: the one that issued none of the others.
signer_certificate=
for part in "$scratch"/certificate.*; do
    subject=$(openssl x509 -in "$part" -noout -subject -nameopt oneline 2>/dev/null) || continue
    if ! grep -qxF -- "${subject#subject=}" <<<"$issuers"; then
        signer_certificate=$part
        signer_subject=${subject#subject=}
    fi
done
[ -n "$signer_certificate" ] || fail "the signature carries no signer's certificate that can be told"
# A root's own signature is not checked by Windows; the signer's and every issuer's between must
# not be SHA-1.
for part in "$scratch"/certificate.*; do
    subject=$(openssl x509 -in "$part" -noout -subject -nameopt oneline 2>/dev/null) || continue
    issuer=$(openssl x509 -in "$part" -noout -issuer -nameopt oneline)
    if { [ "$part" = "$signer_certificate" ] || [ "${issuer#issuer=}" != "${subject#subject=}" ]; } &&
        signed_with_sha1 "$part"; then
        fail "the certificate ${subject#subject=} is signed with SHA-1, which Windows no longer accepts for code signing"
    fi
done
text=$(openssl x509 -in "$signer_certificate" -noout -text)
grep -q 'Public Key Algorithm: rsaEncryption' <<<"$text" ||
    fail "the certificate $signer_subject has a key that is not RSA ($(sed -nE 's/.*Public Key Algorithm: *//p' <<<"$text" | head -n 1)): Smart App Control blocks programs signed with it; use an RSA key of 2048 bits or more"
bits=$(sed -nE 's/.*Public-Key: \(([0-9]+) bit\).*/\1/p' <<<"$text" | head -n 1)
[ "${bits:-0}" -ge 2048 ] ||
    fail "the certificate $signer_subject has an RSA key of ${bits:-unknown} bits; Windows wants 2048 or more"
openssl x509 -in "$signer_certificate" -noout -ext extendedKeyUsage 2>/dev/null | grep -q 'Code Signing' ||
    fail "the certificate $signer_subject is not for code signing (its extended key usage lacks Code Signing)"

# Where the chain leads: a root that this machine's CA list holds, or the signer is warned.
system_roots=${TALVOR_SIGN_TRUSTED_ROOTS:-/etc/ssl/certs/ca-certificates.crt}
if [ ! -r "$system_roots" ]; then
    echo "sign.sh: $system_roots is missing, so whether Windows trusts the certificate's root is not checked" >&2
elif ! openssl verify -CAfile "$system_roots" -untrusted "$scratch/certificates.pem" \
    "$signer_certificate" >/dev/null 2>&1; then
    echo "sign.sh: the chain of $signer_subject does not lead to a root that Windows trusts by default (checked against this machine's list of public roots): on other PCs, Windows will treat the program as unsigned. Set TALVOR_SIGN_CHAIN to the issuer's certificates where the chain is only incomplete." >&2
fi
mv -f -- "$signed" "$out"
