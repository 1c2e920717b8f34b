#!/usr/bin/env bash
# Installs what building, running and testing need on Debian: CMake, the MinGW-w64 cross
# compiler, Wine, PulseAudio with LADSPA plugins (the virtual room), Xvfb, GoogleTest's sources,
# Eigen (FFT), clang with libFuzzer, Unicode's data files (for the column-width tables), zip, and
# osslsigncode with openssl (signing the release), and SoftHSM with OpenSC's pkcs11-tool and
# OpenSSL's PKCS#11 engine (signing with a key on a token). Uses sudo only when not root.
#   install-deps.sh [--benchmark]   also fetch Google Benchmark's Debian sources
set -eu

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

packages=(
    cmake ninja-build g++ googletest clang libclang-rt-14-dev nlohmann-json3-dev libeigen3-dev
    unicode-data
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64
    pulseaudio pulseaudio-utils ladspa-sdk
    xvfb x11-utils xdotool imagemagick fonts-symbola fonts-dejavu-core fonts-liberation2
    zip unzip osslsigncode openssl ca-certificates jq softhsm2 opensc libengine-pkcs11-openssl
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
    as_root apt-get -qq update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi

# Signing reads the password from osslsigncode's standard input, which Debian 12's own 2.5 cannot
# ("-readpass -" came later); its backports have 2.9.
if ! osslsigncode --help 2>&1 | grep -qF 'use "-" with readpass'; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    if ! grep -rqs -- "$codename-backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
        printf 'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: %s-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$codename" | as_root tee /etc/apt/sources.list.d/talvor-backports.sources >/dev/null
        as_root apt-get -qq update
    fi
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        -t "$codename-backports" osslsigncode
fi

# Google Benchmark has to be cross-built too, so it comes from Debian's source package.
benchmark_dir=/usr/local/src/google-benchmark
if [ "${1:-}" = "--benchmark" ] && [ ! -f "$benchmark_dir/CMakeLists.txt" ]; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    if ! grep -rqs "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
        printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$codename" | as_root tee /etc/apt/sources.list.d/talvor-deb-src.sources >/dev/null
        as_root apt-get -qq update
    fi
    dpkg-query -W -f='${Status}' dpkg-dev 2>/dev/null | grep -q "install ok installed" ||
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends dpkg-dev
    scratch=$(mktemp -d)
    (cd "$scratch" && apt-get source benchmark >/dev/null 2>&1)
    as_root mkdir -p "$(dirname "$benchmark_dir")"
    as_root cp -r "$scratch"/benchmark-*/ "$benchmark_dir"
    rm -rf "$scratch"
fi
