#!/usr/bin/env bash
# A signed release as a user checks it: scripts/release.sh signs both programs with a throwaway
# self-signed certificate made here, osslsigncode accepts each signature against that
# certificate, removing a signature gives back the reproducible unsigned build byte for byte,
# the zip holds the signed programs, SHA256SUMS covers all three downloads, and the password
# shows in no log. The same key on a software PKCS#11 token (SoftHSM) signs the token's way. Each
# way of giving sign.sh its key and password that people use works, and what must be refused is
# refused with its reason, leaving nothing where its output would be: a wrong password, a
# certificate expired or not yet valid, no time stamp asked for or refused, an ECC or short key,
# SHA-1, a certificate not for code signing. A chain is carried; a self-signed certificate is
# warned of; a program signs in place; a killed signer's leftovers go at the next run. The
# password never lands in a file, nor in the build's environment. A release without a key is
# refused unless an unsigned one is asked for.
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

# cmake, first on the PATH of the release, notes where the password is in its environment, which
# ninja and the compilers inherit.
mkdir -p "$scratch/bin"
printf '#!/bin/sh\nenv | grep -q "^TALVOR_SIGN_PASSWORD=" && echo "cmake $*" >>"%s/leaked"\nexec %s "$@"\n' \
    "$scratch" "$(command -v cmake)" >"$scratch/bin/cmake"
chmod +x "$scratch/bin/cmake"
if ! PATH=$scratch/bin:$PATH TALVOR_SIGN_PKCS12=$scratch/signer.pfx TALVOR_SIGN_PASSWORD=$password \
    "$root/scripts/release.sh" "$build" >"$scratch/release.log" 2>&1; then
    cat "$scratch/release.log"
    echo "FAILED: the signed release did not build"
    exit 1
fi
grep -qF "$password" "$scratch/release.log" && fail "the release's output shows the password"
[ -e "$scratch/leaked" ] && fail "the build had the password in its environment: $(cat "$scratch/leaked")"
grep -q "Windows 10 on Arm cannot" "$build/RELEASE-NOTES.md" && grep -q "are signed" "$build/RELEASE-NOTES.md" ||
    fail "the release notes do not name the systems or that it is signed: $(cat "$build/RELEASE-NOTES.md")"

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
# kind NAME KEY_OPTIONS DIGEST [EXTENSION...]: a self-signed certificate valid today, as NAME.pfx
# with the password, and NAME.pem.
kind() {
    local name=$1 key=$2 digest=$3
    shift 3
    local extensions=()
    for extension in "$@"; do
        extensions+=(-addext "$extension")
    done
    # shellcheck disable=SC2086 # the key's options are words
    openssl req -x509 $key "-$digest" -days 2 -nodes -subj "/CN=Talvor $name signer" \
        "${extensions[@]}" -keyout "$scratch/$name.key" -out "$scratch/$name.pem" >/dev/null 2>&1 &&
        openssl pkcs12 -export -inkey "$scratch/$name.key" -in "$scratch/$name.pem" \
            -out "$scratch/$name.pfx" -passout "file:$scratch/password" ||
        fail "openssl could not make the $name certificate"
}
kind ecc "-newkey ec -pkeyopt ec_paramgen_curve:P-256" sha256 extendedKeyUsage=codeSigning
kind short "-newkey rsa:1024" sha256 extendedKeyUsage=codeSigning
kind sha1 "-newkey rsa:2048" sha1 extendedKeyUsage=codeSigning
kind nousage "-newkey rsa:2048" sha256 extendedKeyUsage=serverAuth
# A root of our own, and a signer it issued: the .pfx holds the signer alone, the chain the root.
kind root "-newkey rsa:2048" sha256 basicConstraints=critical,CA:true keyUsage=keyCertSign
openssl req -new -newkey rsa:2048 -nodes -subj "/CN=Talvor chained signer" \
    -keyout "$scratch/chained.key" -out "$scratch/chained.csr" >/dev/null 2>&1 &&
    printf 'extendedKeyUsage=codeSigning\nkeyUsage=digitalSignature\n' >"$scratch/chained.ext" &&
    openssl x509 -req -in "$scratch/chained.csr" -CA "$scratch/root.pem" -CAkey "$scratch/root.key" \
        -CAcreateserial -days 2 -sha256 -extfile "$scratch/chained.ext" \
        -out "$scratch/chained.pem" >/dev/null 2>&1 &&
    openssl pkcs12 -export -inkey "$scratch/chained.key" -in "$scratch/chained.pem" \
        -out "$scratch/chained.pfx" -passout "file:$scratch/password" ||
    fail "openssl could not make the chained certificate"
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
    "an ECC key (Smart App Control blocks it)|ecc.exe|has a key that is not RSA (id-ecPublicKey)|TALVOR_SIGN_PKCS12=$scratch/ecc.pfx TALVOR_SIGN_PASSWORD=$password"
    "an RSA key of 1,024 bits|short.exe|has an RSA key of 1024 bits|TALVOR_SIGN_PKCS12=$scratch/short.pfx TALVOR_SIGN_PASSWORD=$password"
    "a certificate signed with SHA-1|sha1.exe|is signed with SHA-1|TALVOR_SIGN_PKCS12=$scratch/sha1.pfx TALVOR_SIGN_PASSWORD=$password"
    "a certificate for servers, not code|nousage.exe|is not for code signing|TALVOR_SIGN_PKCS12=$scratch/nousage.pfx TALVOR_SIGN_PASSWORD=$password"
    "a chain file that cannot be read|nochain.exe|cannot read the certificate chain|TALVOR_SIGN_PKCS12=$scratch/chained.pfx TALVOR_SIGN_PASSWORD=$password TALVOR_SIGN_CHAIN=$scratch/missing.pem"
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
# The chain: carried in the signature, it leads to the root that is trusted, without a warning;
# a self-signed certificate signs too, with a warning that Windows will not trust it.
# sign_with NAME SETTINGS...: signs the unsigned build as $scratch/NAME.exe, its messages in
# $scratch/NAME.log.
sign_with() {
    local name=$1
    shift
    rm -f "$scratch/$name.exe"
    env "$@" "$root/scripts/sign.sh" "$unsigned" "$scratch/$name.exe" >"$scratch/$name.log" 2>&1 ||
        fail "$name: did not sign: $(cat "$scratch/$name.log")"
}
sign_with chained TALVOR_SIGN_PKCS12="$scratch/chained.pfx" TALVOR_SIGN_PASSWORD="$password" \
    TALVOR_SIGN_CHAIN="$scratch/root.pem" TALVOR_SIGN_TRUSTED_ROOTS="$scratch/root.pem"
signs_as "a signer with its chain" "$scratch/root.pem" "$scratch/chained.exe"
osslsigncode extract-signature -pem -in "$scratch/chained.exe" -out "$scratch/chained.p7" >/dev/null 2>&1
openssl pkcs7 -in "$scratch/chained.p7" -print_certs 2>/dev/null | grep -q "subject=CN = Talvor root signer" ||
    fail "the chain's root is not carried in the signature"
grep -q "does not lead to a root" "$scratch/chained.log" &&
    fail "a chain to a trusted root is warned of: $(cat "$scratch/chained.log")"
sign_with selfsigned TALVOR_SIGN_PKCS12="$scratch/signer.pfx" TALVOR_SIGN_PASSWORD="$password"
grep -q "does not lead to a root that Windows trusts" "$scratch/selfsigned.log" ||
    fail "a self-signed certificate is not warned of: $(cat "$scratch/selfsigned.log")"

# In place: signed where it lies; where signing fails, the program is left as it was.
cp "$unsigned" "$scratch/inplace.exe"
(cd "$scratch" && TALVOR_SIGN_PKCS12=$scratch/signer.pfx TALVOR_SIGN_PASSWORD=$password \
    "$root/scripts/sign.sh" inplace.exe inplace.exe) >"$scratch/inplace.log" 2>&1 ||
    fail "signing in place failed: $(cat "$scratch/inplace.log")"
[ -e "$scratch/inplace.exe" ] && signs_as "signed in place" "$scratch/cert.pem" "$scratch/inplace.exe" ||
    fail "signing in place lost the program"
cp "$unsigned" "$scratch/inplace.exe"
TALVOR_SIGN_PKCS12=$scratch/signer.pfx TALVOR_SIGN_PASSWORD=wrong-$password \
    "$root/scripts/sign.sh" "$scratch/inplace.exe" "$scratch/inplace.exe" >/dev/null 2>&1 &&
    fail "signing in place with a wrong password succeeded"
cmp -s "$scratch/inplace.exe" "$unsigned" || fail "a failed signing in place changed the program"

# What a signer killed part-way left (its PID gone) goes at the next run; a running one's stays.
sh -c 'exit 0' &
gone=$!
wait "$gone"
mkdir -m 700 "$TMPDIR/talvor-sign.$gone.left" "$scratch/.signing.$gone.left" \
    "$TMPDIR/talvor-sign.$$.running"
echo "a key" >"$TMPDIR/talvor-sign.$gone.left/key.pem"
sign_with cleaned TALVOR_SIGN_PKCS12="$scratch/signer.pfx" TALVOR_SIGN_PASSWORD="$password"
[ -e "$TMPDIR/talvor-sign.$gone.left" ] && fail "a killed signer's scratch folder was not removed"
[ -e "$scratch/.signing.$gone.left" ] && fail "a killed signer's folder beside the output was not removed"
[ -d "$TMPDIR/talvor-sign.$$.running" ] || fail "a running signer's scratch folder was removed"
rmdir "$TMPDIR/talvor-sign.$$.running"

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

# Without a key, a release is refused unless an unsigned one is asked for, and a misspelt key
# variable is named; an unsigned release says so.
env -u TALVOR_SIGN_NO_TIMESTAMP TALVOR_SIGN_PFX="$scratch/signer.pfx" \
    "$root/scripts/release.sh" "$build" >"$scratch/keyless.log" 2>&1 &&
    fail "a release without a key succeeded"
grep -q "no code-signing key.*Not read by sign.sh: TALVOR_SIGN_PFX.*TALVOR_RELEASE_UNSIGNED=1" \
    "$scratch/keyless.log" || fail "a release without a key does not say why: $(cat "$scratch/keyless.log")"
if TALVOR_RELEASE_UNSIGNED=1 "$root/scripts/release.sh" "$build" >"$scratch/unsigned.log" 2>&1; then
    grep -q "UNSIGNED release, as asked" "$scratch/unsigned.log" ||
        fail "an unsigned release does not say so: $(cat "$scratch/unsigned.log")"
    grep -q "This release is not signed.*" "$build/RELEASE-NOTES.md" &&
        grep -q "Smart App Control" "$build/RELEASE-NOTES.md" ||
        fail "an unsigned release's notes do not say so: $(cat "$build/RELEASE-NOTES.md")"
    cmp -s "$build/talvor-report.exe" "$unsigned" || fail "an unsigned release ships other programs"
else
    fail "an unsigned release, asked for, failed: $(tail -n 5 "$scratch/unsigned.log")"
fi

[ "$failed" -eq 0 ] && echo "the signed release checks out: 3 programs signed, verified and reproducible; signed from a token and in every way a .pfx is given; every refusal with its reason"
[ "$failed" -eq 0 ]
