#!/usr/bin/env bash
# Cross-builds the library, qvprobe and the test suite for 32-bit ARM Linux
# (armhf, the device) and runs the whole suite under qemu-arm; then does the
# same for 32-bit big-endian MIPS under qemu-mips, which no product runs on
# but which shows that nothing depends on the host's byte order. Nothing of
# the host build is reused: each target has its own build folder and builds
# GoogleTest from Debian's sources.
#   QV_CROSS_TARGETS="armhf" .ci/arm.sh   only the device's target
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

TARGETS=${QV_CROSS_TARGETS:-armhf mips}
. scripts/packages
qv_install arm

run_target() {  # target, sysroot, qemu, what file(1) must say of the binaries, build type
    local target=$1 sysroot=$2 qemu=$3 kind=$4 type=$5 build=build-$1
    echo "== $target: cross build"
    rm -rf "$build"
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/$target.cmake" \
        -DCMAKE_BUILD_TYPE="$type" -DQV_WERROR=ON -DQV_GTEST_SOURCE_DIR=/usr/src/googletest
    cmake --build "$build"
    # The binaries must really be for the target, or the run below proves nothing.
    for binary in "$build/qvtests" "$build/qvprobe"; do
        file -b "$binary" | grep -q "$kind" || { file "$binary"; return 1; }
    done
    echo "== $target: suite under $qemu"
    "$qemu" -L "$sysroot" "$build/qvprobe" tests/data/bench/pcm16_8k_mono.wav
    (cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 300)
}

for target in $TARGETS; do
    case $target in
        # The device runs optimised code, where the compiler may merge loads
        # into forms that fault on misaligned addresses: test that code.
        armhf) run_target armhf /usr/arm-linux-gnueabihf qemu-arm '^ELF 32-bit LSB.*ARM' RelWithDebInfo ;;
        mips) run_target mips /usr/mips-linux-gnu qemu-mips '^ELF 32-bit MSB.*MIPS' RelWithDebInfo ;;
        *) echo "arm: unknown target $target" >&2; exit 2 ;;
    esac
done
echo "arm: suites passed on: $TARGETS"
