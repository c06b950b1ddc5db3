#!/usr/bin/env bash
# Builds the three Debian packages with cpack, checks their contents and
# dependencies, installs them on this machine, builds the README's embedding
# example against the installed development package, runs the installed
# qvprobe on a fixture, and removes the packages again.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages
qv_install build deb

work=$(mktemp -d)
cleanup() {
    apt-get purge -y -qq qvprobe libqvparsers-dev libqvparsers0 >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

cmake -S . -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DQV_BUILD_TESTS=OFF -DQV_WERROR="${QV_WERROR:-OFF}" >/dev/null
cmake --build "$work/build" >/dev/null
(cd "$work/build" && cpack -G DEB >/dev/null)
debs=("$work"/build/*.deb)
for name in libqvparsers0 libqvparsers-dev qvprobe; do
    ls "$work"/build/${name}_*.deb >/dev/null || { echo "deb: no $name package" >&2; exit 1; }
done
for deb in "${debs[@]}"; do
    echo "deb: $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
done
dpkg-deb -c "$work"/build/libqvparsers-dev_*.deb | grep -q 'include/qvParsers/registry/qvParserRegistry.h'
dpkg-deb -c "$work"/build/qvprobe_*.deb | grep -q 'share/man/man1/qvprobe.1'
dpkg-deb -f "$work"/build/libqvparsers-dev_*.deb Depends | grep -q 'libqvparsers0'

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${debs[@]}" >/dev/null
sed -n '/^## Embedding the library/,/^## /p' README.md | sed -n '/^```cpp$/,/^```$/p' | sed '1d;$d' \
    >"$work/embed.cpp"
# shellcheck disable=SC2046
g++ -std=c++17 "$work/embed.cpp" -o "$work/embed" $(pkg-config --cflags --libs qvParsers)
"$work/embed" tests/data/wav/pcm16_mono_16000.wav
/usr/bin/qvprobe --json tests/data/wav/pcm16_mono_16000.wav | grep -q '"parser": "WAV"'
man -w qvprobe >/dev/null 2>&1 || test -f /usr/share/man/man1/qvprobe.1.gz
echo "deb: the three packages install, the example builds against them and qvprobe runs"
