#!/usr/bin/env bash
# A signed release as a user checks it: scripts/release.sh signs both programs with a throwaway
# self-signed certificate made here, osslsigncode accepts each signature against that
# certificate, removing a signature gives back the reproducible unsigned build byte for byte,
# the zip holds the signed programs, SHA256SUMS covers all three downloads, and the password
# shows in no log. The same key on a software PKCS#11 token (SoftHSM) signs the token's way. Each
# way of giving sign.sh its key and password that people use works, and what must be refused is
# refused with its reason, leaving nothing where its output would be: a wrong password, a
# certificate expired or not yet valid, no time stamp asked for or refused. The password never
# lands in a file.
#   tests/release/signed_release.sh BUILD_DIR
set -u
build=$(realpath -m "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

# Whatever sign.sh writes goes here: the password must never be in it.
export TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR"
export TALVOR_SIGN_NO_TIMESTAMP=1 # no time-stamp server here; the refusal is tested below

# The certificate: RSA 3072, valid for two days, for code signing only.
password="throwaway-$(od -An -N8 -tx8 /dev/urandom | tr -d ' ')"
(umask 077 && printf '%s' "$password" >"$scratch/password")
openssl req -x509 -newkey rsa:3072 -sha256 -days 2 -nodes -subj "/CN=Talvor test signer" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$scratch/key.pem" -out "$scratch/cert.pem" \
    >/dev/null 2>&1 || { echo "FAILED: openssl could not make a certificate"; exit 1; }
openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/cert.pem" \
    -out "$scratch/signer.pfx" -passout "file:$scratch/password" ||
    { echo "FAILED: openssl could not pack the certificate"; exit 1; }

if ! TALVOR_SIGN_PKCS12=$scratch/signer.pfx TALVOR_SIGN_PASSWORD=$password \
    "$root/scripts/release.sh" "$build" >"$scratch/release.log" 2>&1; then
    cat "$scratch/release.log"
    echo "FAILED: the signed release did not build"
    exit 1
fi
grep -qF "$password" "$scratch/release.log" && fail "the release's output shows the password"

version=$(sed -nE 's/^project\(TalvorProDiagnostic VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
archive=TalvorProDiagnostic-$version-win64.zip
for program in talvor_checker.exe talvor-report.exe talvor-sync.exe; do
    signed=$build/$program
    if ! osslsigncode verify -CAfile "$scratch/cert.pem" -in "$signed" >"$scratch/verify.log" 2>&1 ||
        ! grep -q "Signature verification: ok" "$scratch/verify.log"; then
        fail "$program: the signature is not accepted: $(tail -n 3 "$scratch/verify.log")"
    fi
    osslsigncode verify -CAfile "$scratch/cert.pem" -in "$build/src/$program" >/dev/null 2>&1 &&
        fail "$program: the unsigned build passes as signed"
    osslsigncode remove-signature -in "$signed" -out "$scratch/$program" >/dev/null 2>&1 ||
        fail "$program: the signature cannot be removed"
    cmp -s "$scratch/$program" "$build/src/$program" ||
        fail "$program: without its signature it differs from the reproducible build"
    unzip -p "$build/$archive" "$program" >"$scratch/zipped-$program"
    cmp -s "$scratch/zipped-$program" "$signed" || fail "$program: the zip holds another copy"
done
listed=$(cut -d' ' -f3 "$build/SHA256SUMS" | sort | tr '\n' ' ')
[ "$listed" = "$archive talvor-report.exe talvor-sync.exe talvor_checker.exe " ] ||
    fail "SHA256SUMS lists: $listed"
(cd "$build" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"

grep -q "signing without a time stamp, as asked" "$scratch/release.log" ||
    fail "a release without a time stamp does not say so"

unsigned=$build/src/talvor-report.exe
# signs_as WHAT CA_CERT SIGNED: the signature is accepted against CA_CERT and removing it gives
# back the unsigned build byte for byte.
signs_as() {
    osslsigncode verify -CAfile "$2" -in "$3" >"$scratch/verify.log" 2>&1 &&
        grep -q "Signature verification: ok" "$scratch/verify.log" ||
        { fail "$1: the signature is not accepted: $(tail -n 3 "$scratch/verify.log")"; return; }
    rm -f "$scratch/removed.exe"
    osslsigncode remove-signature -in "$3" -out "$scratch/removed.exe" >/dev/null 2>&1 &&
        cmp -s "$scratch/removed.exe" "$unsigned" ||
        fail "$1: without its signature it differs from the reproducible build"
}

# The same key and certificate on a software token, as a hardware token or an HSM holds them.
export SOFTHSM2_CONF=$scratch/softhsm2.conf
mkdir -p "$scratch/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' \
    "$scratch/tokens" >"$SOFTHSM2_CONF"
module=/usr/lib/softhsm/libsofthsm2.so
pin=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
openssl pkcs8 -topk8 -nocrypt -in "$scratch/key.pem" -outform DER -out "$scratch/key.der"
openssl x509 -in "$scratch/cert.pem" -outform DER -out "$scratch/cert.der"
# on_token TYPE FILE: puts the key or the certificate on the token.
on_token() {
    pkcs11-tool --module "$module" --token-label talvor --login --pin "$pin" \
        --write-object "$scratch/$2" --type "$1" --id 01 --label signer >/dev/null
}
if softhsm2-util --init-token --free --label talvor --pin "$pin" --so-pin "$pin" >/dev/null &&
    on_token privkey key.der && on_token cert cert.der; then
    for certificate in "pkcs11:token=talvor;object=signer;type=cert" "$scratch/cert.pem"; do
        what="a token, its certificate from ${certificate%%:*}"
        rm -f "$scratch/token.exe"
        if TALVOR_SIGN_PKCS11_MODULE=$module TALVOR_SIGN_PASSWORD=$pin \
            TALVOR_SIGN_PKCS11_KEY="pkcs11:token=talvor;object=signer;type=private" \
            TALVOR_SIGN_PKCS11_CERT=$certificate \
            "$root/scripts/sign.sh" "$unsigned" "$scratch/token.exe" >"$scratch/token.log" 2>&1
        then
            signs_as "$what" "$scratch/cert.pem" "$scratch/token.exe"
        else
            fail "$what: did not sign: $(cat "$scratch/token.log")"
        fi
    done
else
    fail "SoftHSM could not hold the throwaway key"
fi

# certificate NAME START END: a self-signed code-signing certificate valid from START to END
# (openssl ca's YYYYMMDDHHMMSSZ), as NAME.pfx with the password, and NAME.pem.
ca=$scratch/ca
mkdir -p "$ca"
: >"$ca/index.txt"
echo 01 >"$ca/serial"
printf '[ca]\ndefault_ca=test\n[test]\ndatabase=%s/index.txt\nnew_certs_dir=%s\nserial=%s/serial\ndefault_md=sha256\npolicy=any\nx509_extensions=ext\n[any]\ncommonName=supplied\n[ext]\nkeyUsage=digitalSignature\nextendedKeyUsage=codeSigning\n' \
    "$ca" "$ca" "$ca" >"$ca/ca.cnf"
certificate() {
    openssl req -new -newkey rsa:2048 -nodes -subj "/CN=Talvor $1 signer" \
        -keyout "$scratch/$1.key" -out "$scratch/$1.csr" >/dev/null 2>&1 &&
        openssl ca -batch -config "$ca/ca.cnf" -selfsign -keyfile "$scratch/$1.key" \
            -in "$scratch/$1.csr" -startdate "$2" -enddate "$3" -out "$scratch/$1.pem" \
            >/dev/null 2>&1 &&
        openssl pkcs12 -export -inkey "$scratch/$1.key" -in "$scratch/$1.pem" \
            -out "$scratch/$1.pfx" -passout "file:$scratch/password"
}
certificate expired 20200101000000Z 20200102000000Z
certificate future 20990101000000Z 20990102000000Z
openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/cert.pem" \
    -out "$scratch/nopassword.pfx" -passout pass:
long=$(head -c 6000 /dev/urandom | base64 -w0 | head -c 5000)
long_password=$long openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/cert.pem" \
    -out "$scratch/long.pfx" -passout env:long_password # openssl reads a file's to 1,023 bytes
printf '%s\n' "$password" >"$scratch/password-line"

# Each case: what it is, the output's name, what must come of it (a signature, or a refusal
# matching the pattern), and the environment it signs in.
cases=(
    "a .pfx without a password|plain.exe|signed|TALVOR_SIGN_PKCS12=$scratch/nopassword.pfx"
    "a password of 5,000 bytes|long.exe|signed|TALVOR_SIGN_PKCS12=$scratch/long.pfx TALVOR_SIGN_PASSWORD=$long"
    "a password file that ends in a line end|line.exe|signed|TALVOR_SIGN_PKCS12=$scratch/signer.pfx TALVOR_SIGN_PASSWORD_FILE=$scratch/password-line"
    "an output path that starts with -|-dash.exe|signed|TALVOR_SIGN_PKCS12=$scratch/signer.pfx TALVOR_SIGN_PASSWORD=$password"
    "a wrong password|wrong.exe|could not sign|TALVOR_SIGN_PKCS12=$scratch/signer.pfx TALVOR_SIGN_PASSWORD=wrong-$password"
    "an expired certificate|expired.exe|is not valid today: valid from Jan  1 00:00:00 2020 GMT until Jan  2 00:00:00 2020 GMT|TALVOR_SIGN_PKCS12=$scratch/expired.pfx TALVOR_SIGN_PASSWORD=$password"
    "a certificate not yet valid|future.exe|is not valid today: valid from Jan  1 00:00:00 2099 GMT|TALVOR_SIGN_PKCS12=$scratch/future.pfx TALVOR_SIGN_PASSWORD=$password"
    "no time stamp, and none refused|stampless.exe|no time-stamp server in TALVOR_SIGN_TIMESTAMP_URL|TALVOR_SIGN_NO_TIMESTAMP= TALVOR_SIGN_PKCS12=$scratch/signer.pfx TALVOR_SIGN_PASSWORD=$password"
)
for case in "${cases[@]}"; do
    IFS='|' read -r what output outcome settings <<<"$case"
    echo "left from an earlier run" >"$scratch/$output" # must not outlive a failure
    read -ra assignments <<<"$settings"
    (cd "$scratch" && env "${assignments[@]}" "$root/scripts/sign.sh" "$unsigned" "$output") \
        >"$scratch/case.log" 2>&1
    status=$?
    grep -qF "$password" "$scratch/case.log" && fail "$what: the signer's messages show the password"
    if [ "$outcome" = signed ]; then
        if [ "$status" -eq 0 ]; then
            signs_as "$what" "$scratch/cert.pem" "$scratch/$output"
        else
            fail "$what: did not sign: $(cat "$scratch/case.log")"
        fi
    else
        [ "$status" -ne 0 ] || fail "$what: signed, where it should have been refused"
        grep -qF -- "$outcome" "$scratch/case.log" ||
            fail "$what: does not say \"$outcome\": $(cat "$scratch/case.log")"
        [ -e "$scratch/$output" ] && fail "$what: a file is left where its output would be"
    fi
done
[ -z "$(ls -A "$TMPDIR")" ] || fail "sign.sh left files in the temporary folder: $(ls -A "$TMPDIR")"
grep -rqF "$password" "$TMPDIR" "$scratch/tokens" 2>/dev/null &&
    fail "the password was written to a file"

# A release whose signing fails leaves none of the last release's downloads beside it.
if TALVOR_SIGN_PKCS12=$scratch/signer.pfx TALVOR_SIGN_PASSWORD=wrong-$password \
    "$root/scripts/release.sh" "$build" >"$scratch/failed-release.log" 2>&1; then
    fail "a release with a wrong password succeeded"
fi
for left in talvor_checker.exe talvor-report.exe talvor-sync.exe "$archive" SHA256SUMS; do
    [ -e "$build/$left" ] && fail "a failed release left the last release's $left"
done

[ "$failed" -eq 0 ] && echo "the signed release checks out: 3 programs signed, verified and reproducible; signed from a token and in every way a .pfx is given; every refusal with its reason"
[ "$failed" -eq 0 ]
