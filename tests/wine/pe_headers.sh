#!/usr/bin/env bash
# What Windows reads from the programs' headers and resources before they run: Terminal Server
# aware, no link time stamp (the build is reproducible), the version resource with the project's
# version, and a manifest that declares Windows 10 and 11.
#   pe_headers.sh VERSION EXE...
set -u
version=$1
shift
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}
for exe in "$@"; do
    name=$(basename "$exe")
    headers=$(x86_64-w64-mingw32-objdump -p "$exe")
    characteristics=$(sed -nE 's/^DllCharacteristics[[:space:]]+([0-9a-fA-F]+)$/\1/p' <<<"$headers")
    (((0x$characteristics & 0x8000) != 0)) ||
        fail "$name is not Terminal Server aware (DllCharacteristics $characteristics)"
    grep -qE '^Time/Date[[:space:]]+Thu Jan  1 00:00:00 1970$' <<<"$headers" ||
        fail "$name has a link time stamp: $(grep '^Time/Date' <<<"$headers")"
    resources=$(x86_64-w64-mingw32-windres -i "$exe" -O rc 2>&1)
    grep -q "VALUE \"FileVersion\", \"$version.0\"" <<<"$resources" ||
        fail "$name has no version resource of version $version"
    grep -q 'supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""' <<<"$resources" ||
        fail "$name has no manifest that declares Windows 10 and 11"
done
[ "$failed" -eq 0 ] && echo "the headers and resources of $# programs are as they should be"
[ "$failed" -eq 0 ]
