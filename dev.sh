#!/usr/bin/env bash
# Sets up a Debian 12 machine for the scanner, builds it, and then either opens the scanner window
# ("run") or runs every test ("test"). Safe to run again: it installs only what is missing and the
# build is incremental.
set -euo pipefail

cd "$(dirname "$0")"

mode="${1:-}"
case "$mode" in
    run|test) ;;
    *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

# Debian packages the build, the program and the tests need, one per line.
packages=(
    build-essential
    cmake
    ninja-build
    pkg-config
    patch
    juce-modules-source
    libasound2-dev
    libcurl4-openssl-dev
    libfontconfig1-dev
    libfreetype-dev
    libfribidi-dev
    libharfbuzz-dev
    libflac-dev
    libjpeg-dev
    libogg-dev
    libopus-dev
    libmpg123-dev
    libpng-dev
    libvorbis-dev
    zlib1g-dev
    libx11-dev
    libxcursor-dev
    libxext-dev
    libxinerama-dev
    libxrandr-dev
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    lv2-examples
    lilv-utils
    opus-tools
    lame
    sox
    libre2-dev
    xvfb
    xauth
    xdotool
    x11-utils
    fonts-inter
    fonts-noto-extra
    fonts-noto-core
    fonts-noto-cjk
    fonts-crosextra-carlito
    python3
    python3-pil
    python3-numpy
    python3-fonttools
    openssl
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc)"
# Only the test build lets the environment name a loopback crash-report endpoint; the program a user
# runs never does.
test_endpoint=OFF
if [ "$mode" = test ]; then
    test_endpoint=ON
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELVORA_CRASH_REPORT_TEST_ENDPOINT="$test_endpoint"
cmake --build build --parallel "$jobs"

if [ "$mode" = run ]; then
    exec ./build/quelvora-plugin-scanner
fi

# Every test runs in build-assertions, the same optimised build with the framework's assertions and
# leak checks kept (QUELVORA_ASSERTIONS), where a line of theirs from any process a test starts fails
# that test; the tests that need no display run in the Release build as well.
cmake -S . -B build-assertions -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELVORA_ASSERTIONS=ON \
    -DQUELVORA_CRASH_REPORT_TEST_ENDPOINT=ON
cmake --build build-assertions --parallel "$jobs"

# Window tests need a display of their own; Xvfb gives every test run one. They drive the pointer and
# the keyboard focus of that one display, so they run one at a time, after the others, on a machine no
# longer busy with the parallel tests. They press and type through xdotool as a user would, each press
# and key once, after waiting for the state it needs (the window painted and at rest, the input focus,
# the menu shown): a window test is not run again, and one that fails has found a fault. Tests labelled
# "manual" take minutes and are run by hand: ctest --test-dir build -L manual.
xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
    sh -c "ctest --test-dir build --output-on-failure --parallel $jobs --timeout 600 -LE 'manual|window' &&
           ctest --test-dir build-assertions --output-on-failure --parallel $jobs --timeout 600 -LE 'manual|window' &&
           ctest --test-dir build-assertions --output-on-failure --timeout 600 -L window -LE manual"
