#!/usr/bin/env bash
# Builds the committed tree twice, from two copies in folders of different names, with
# scripts/release.sh, and compares the executables and the zip byte for byte. First it prints the
# toolchain that builds here and warns where it differs from the one that reproduces the
# published release (scripts/release-toolchain.txt): another compiler gives other bytes.
#   scripts/check-reproducible.sh
set -eu
cd "$(dirname "$0")/.."
echo "== the toolchain"
while read -r package recorded; do
    case "$package" in '' | '#'*) continue ;; esac
    installed=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || echo "not installed")
    if [ "$installed" = "$recorded" ]; then
        echo "$package $installed"
    else
        echo "$package $installed (WARNING: the release is built with $recorded; the bytes may differ)"
    fi
done <scripts/release-toolchain.txt
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
for copy in one another-copy; do
    mkdir -p "$scratch/$copy/source"
    git archive HEAD | tar -x -C "$scratch/$copy/source"
    echo "== building in $scratch/$copy"
    TALVOR_RELEASE_UNSIGNED=1 "$scratch/$copy/source/scripts/release.sh" "$scratch/$copy/build" \
        >/dev/null
done
different=0
version=$(sed -nE 's/^project\(TalvorProDiagnostic VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
for file in src/talvor_checker.exe src/talvor-report.exe src/talvor-sync.exe \
    "TalvorProDiagnostic-$version-win64.zip"; do
    if cmp -s "$scratch/one/build/$file" "$scratch/another-copy/build/$file"; then
        echo "identical: $file $(sha256sum <"$scratch/one/build/$file" | cut -d' ' -f1)"
    else
        echo "DIFFERENT: $file"
        different=1
    fi
done
[ "$different" -eq 0 ]
