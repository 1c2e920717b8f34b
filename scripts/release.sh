#!/usr/bin/env bash
# Builds the three programs for release and packs them into
# BUILD_DIR/TalvorProDiagnostic-<version>-win64.zip, with the programs and SHA256SUMS (of all
# four files) beside it, and RELEASE-NOTES.md: the systems it runs on and whether it is signed.
# The same commit gives the same bytes whichever folder it is built in: no build folder and no
# link time in the executables, and the zip's entries in a fixed order, dated by the commit
# (SOURCE_DATE_EPOCH where there is no git history, as in an exported tree).
#   scripts/release.sh [BUILD_DIR]   build/release by default
# The programs are signed before they are packed, with a code-signing key on a token or HSM
# (TALVOR_SIGN_PKCS11_MODULE) or in a .pfx (TALVOR_SIGN_PKCS12); see scripts/sign.sh. Without a
# key it refuses: Smart App Control blocks unsigned programs on Windows 11, with no "Run anyway".
# TALVOR_RELEASE_UNSIGNED=1 builds an unsigned release all the same, and says so. The unsigned
# builds stay in BUILD_DIR/src: `osslsigncode remove-signature` on a signed program gives them
# back byte for byte. Whatever an earlier release left in BUILD_DIR goes first, so that a release
# that fails leaves none of it beside what it built. The key's password is taken out of the
# environment before anything is built: only the signing step has it.
set -eu
cd "$(dirname "$0")/.."
fail() {
    echo "release.sh: $*" >&2
    exit 1
}

# Read once, then out of the environment of the build: cmake, ninja and the compilers never see
# it.
sign_password=${TALVOR_SIGN_PASSWORD:-}
unset TALVOR_SIGN_PASSWORD

if [ -n "${TALVOR_SIGN_PKCS11_MODULE:-}" ] || [ -n "${TALVOR_SIGN_PKCS12:-}" ]; then
    signed=1
elif [ "${TALVOR_RELEASE_UNSIGNED:-}" = 1 ]; then
    signed=0
    echo "release.sh: building an UNSIGNED release, as asked (TALVOR_RELEASE_UNSIGNED=1): Smart App Control blocks its programs on Windows 11, and SmartScreen warns of them on Windows 10 and 11" >&2
else
    # A misspelt variable is the likeliest reason for no key: name it.
    unknown=$(compgen -e | grep '^TALVOR_SIGN_' |
        grep -vxE 'TALVOR_SIGN_(PKCS11_(MODULE|KEY|CERT|ENGINE)|PKCS12|CHAIN|PASSWORD(_FILE)?|TIMESTAMP_URL|NO_TIMESTAMP|TRUSTED_ROOTS)' |
        tr '\n' ' ' || true)
    fail "no code-signing key: set TALVOR_SIGN_PKCS12 to a .pfx, or TALVOR_SIGN_PKCS11_MODULE, _KEY and _CERT for a token (see scripts/sign.sh).${unknown:+ Not read by sign.sh: ${unknown% }.} Smart App Control blocks unsigned programs on Windows 11 with no way to run them; set TALVOR_RELEASE_UNSIGNED=1 to build an unsigned release all the same."
fi

build=$(realpath -m "${1:-build/release}")
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTALVOR_BUILD_TESTS=OFF -DTALVOR_WARNINGS_AS_ERRORS=ON >/dev/null
programs=(talvor_checker.exe talvor-report.exe talvor-sync.exe)
cmake --build "$build" --target talvor_checker talvor-report talvor-sync >/dev/null

version=$(sed -nE 's/^project\(TalvorProDiagnostic VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}
archive=TalvorProDiagnostic-$version-win64.zip
stage=$build/package
notes=$build/RELEASE-NOTES.md
rm -rf "$stage" "$build"/TalvorProDiagnostic-*-win64.zip "$build/SHA256SUMS" "$notes"
for program in "${programs[@]}"; do
    rm -f "${build:?}/$program"
done
mkdir -p "$stage"
for program in "${programs[@]}"; do
    if [ "$signed" = 1 ] && [ -n "$sign_password" ]; then
        TALVOR_SIGN_PASSWORD=$sign_password scripts/sign.sh "$build/src/$program" "$stage/$program"
    elif [ "$signed" = 1 ]; then
        scripts/sign.sh "$build/src/$program" "$stage/$program"
    else
        cp "$build/src/$program" "$stage/"
    fi
    chmod 644 "$stage/$program"
    touch -d "@$epoch" "$stage/$program"
done
# -X: no owner or extra time fields; zip stores local times, so the zone is fixed.
(cd "$stage" && TZ=UTC zip -X -D -q "../$archive" "${programs[@]}")
for program in "${programs[@]}"; do
    cp -p "$stage/$program" "$build/"
done
(cd "$build" && sha256sum "${programs[@]}" "$archive" >SHA256SUMS)
{
    echo "# Talvor Pro Diagnostic $version"
    echo
    echo "Runs on 64-bit (x64) Windows 10 and Windows 11. Windows 11 on Arm runs it under its x64"
    echo "emulation; Windows 10 on Arm cannot (it emulates only 32-bit x86 programs)."
    echo
    if [ "$signed" = 1 ]; then
        echo "The programs are signed: Windows names the publisher when they start."
    else
        echo "**This release is not signed.** Where Smart App Control is on (Windows 11), Windows"
        echo "blocks the programs and offers no way to run them. Elsewhere SmartScreen may say"
        echo "\"Windows protected your PC\"; check the file against SHA256SUMS, then choose More"
        echo "info and Run anyway."
    fi
} >"$notes"
echo "$build/$archive"
cat "$build/SHA256SUMS"
