#!/usr/bin/env bash
# A signed release as a user checks it: scripts/release.sh signs both programs with a throwaway
# self-signed certificate made here, osslsigncode accepts each signature against that
# certificate, removing a signature gives back the reproducible unsigned build byte for byte,
# the zip holds the signed programs, SHA256SUMS covers all three downloads, and the password
# shows in no log. A certificate that cannot be opened stops the release with its reason.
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
for program in talvor_checker.exe talvor-report.exe; do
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
[ "$listed" = "$archive talvor-report.exe talvor_checker.exe " ] ||
    fail "SHA256SUMS lists: $listed"
(cd "$build" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"

# A wrong password: the signer says so, and nothing is left that looks signed.
if TALVOR_SIGN_PKCS12=$scratch/signer.pfx TALVOR_SIGN_PASSWORD=wrong-$password \
    "$root/scripts/sign.sh" "$build/src/talvor-report.exe" "$scratch/wrong.exe" \
    >"$scratch/wrong.log" 2>&1; then
    fail "a wrong password signed the program"
fi
grep -q "could not sign" "$scratch/wrong.log" || fail "a wrong password: $(cat "$scratch/wrong.log")"
[ -e "$scratch/wrong.exe" ] && fail "a wrong password left a file behind"
grep -qF "$password" "$scratch/wrong.log" && fail "the signer's failure shows the password"

[ "$failed" -eq 0 ] && echo "the signed release checks out: 2 programs signed, verified and reproducible"
[ "$failed" -eq 0 ]
