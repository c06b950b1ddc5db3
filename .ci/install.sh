#!/usr/bin/env bash
# Installs the library into a scratch prefix and builds the README's embedding
# example against it, with pkg-config and with CMake's find_package; then
# checks that the shared library exports only the API (no internal reader).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages
qv_install build

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S . -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF \
    -DQV_BUILD_TOOLS=OFF -DQV_WERROR="${QV_WERROR:-OFF}" -DCMAKE_INSTALL_PREFIX="$work/prefix" >/dev/null
cmake --build "$work/build" >/dev/null
cmake --install "$work/build" >/dev/null

# The example as the README gives it.
sed -n '/^## Embedding the library/,/^## /p' README.md | sed -n '/^```cpp$/,/^```$/p' | sed '1d;$d' \
    >"$work/embed.cpp"
[ -s "$work/embed.cpp" ] || { echo "install: no example in the README" >&2; exit 1; }
libdir=$(find "$work/prefix" -name 'qvParsers.pc' -printf '%h\n' | head -n1)
export PKG_CONFIG_PATH="$libdir"
# shellcheck disable=SC2046
g++ -std=c++17 -Wall -Wextra -Werror "$work/embed.cpp" -o "$work/embed" $(pkg-config --cflags --libs qvParsers)
LD_LIBRARY_PATH=$(dirname "$libdir") "$work/embed" tests/data/wav/pcm16_mono_16000.wav

mkdir -p "$work/cmake"
cp "$work/embed.cpp" "$work/cmake/"
cat >"$work/cmake/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(embed CXX)
set(CMAKE_CXX_STANDARD 17)
find_package(qvParsers REQUIRED)
add_executable(embed embed.cpp)
target_link_libraries(embed PRIVATE qvParsers::qvParsers)
CMAKE
cmake -S "$work/cmake" -B "$work/cmake/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake/build" >/dev/null

# Exported symbols: nothing of the internal readers.
lib=$(find "$work/prefix" -name 'libqvParsers.so' | head -n1)
leaks=$(nm -DC --defined-only "$lib" | awk '{ $1 = ""; $2 = ""; print substr($0, 3) }' |
    grep -E '^(vtable for |typeinfo for |typeinfo name for )?(AP4_|qvIso|qvEbml|qvMatroskaFile|InputStream|Tag[^a-zA-Z]|Attachment|qvIFD|qvBlockCache|qvStreamWindow)' || true)
if [ -n "$leaks" ]; then
    echo "install: internal symbols exported:" >&2
    echo "$leaks" | head -n 20 >&2
    exit 1
fi
echo "install: $(nm -D --defined-only "$lib" | grep -c ' [TDRBVW] ') symbols exported; the example builds and runs"
