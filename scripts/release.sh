#!/usr/bin/env bash
# Builds the three programs for release and packs them into
# BUILD_DIR/TalvorProDiagnostic-<version>-win64.zip, with the programs and SHA256SUMS (of all
# four files) beside it. The same commit gives the same bytes whichever folder it is built in: no
# build folder and no link time in the executables, and the zip's entries in a fixed order, dated
# by the commit (SOURCE_DATE_EPOCH where there is no git history, as in an exported tree).
#   scripts/release.sh [BUILD_DIR]   build/release by default
# Given a code-signing key (on a token or HSM through TALVOR_SIGN_PKCS11_MODULE, or a .pfx in
# TALVOR_SIGN_PKCS12; see scripts/sign.sh), the programs are signed before they are packed. The
# unsigned builds stay in BUILD_DIR/src: `osslsigncode remove-signature` on a signed program
# gives them back byte for byte. Whatever an earlier release left in BUILD_DIR goes first, so that
# a release that fails leaves none of it beside what it built.
set -eu
cd "$(dirname "$0")/.."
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
rm -rf "$stage" "$build"/TalvorProDiagnostic-*-win64.zip "$build/SHA256SUMS"
for program in "${programs[@]}"; do
    rm -f "${build:?}/$program"
done
mkdir -p "$stage"
for program in "${programs[@]}"; do
    if [ -n "${TALVOR_SIGN_PKCS11_MODULE:-}" ] || [ -n "${TALVOR_SIGN_PKCS12:-}" ]; then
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
echo "$build/$archive"
cat "$build/SHA256SUMS"
