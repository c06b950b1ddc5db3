#!/usr/bin/env bash
# Cross-builds the library, qvprobe and the test suite for 32-bit ARM Linux
# (armhf) and runs the whole suite under qemu-arm. Nothing of the host build
# is reused: its own build directory, GoogleTest built from Debian's sources.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

BUILD=build-arm
need=()
for pkg in g++-arm-linux-gnueabihf qemu-user googletest file cmake ninja-build; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if ((${#need[@]})); then
    apt-get update -qq
    apt-get install -y --no-install-recommends "${need[@]}"
fi

rm -rf "$BUILD"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake \
    -DCMAKE_BUILD_TYPE=Debug -DQV_GTEST_SOURCE_DIR=/usr/src/googletest
cmake --build "$BUILD" -j4

# The binaries must really be 32-bit ARM, or the run below proves nothing.
for binary in "$BUILD/qvtests" "$BUILD/qvprobe"; do
    file -b "$binary" | grep -q '^ELF 32-bit LSB.*ARM' || { file "$binary"; exit 1; }
done

qemu-arm -L /usr/arm-linux-gnueabihf "$BUILD/qvprobe" tests/data/bench/pcm16_8k_mono.wav

cd "$BUILD" && ctest --output-on-failure -j4 --timeout 300
