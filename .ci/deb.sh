#!/usr/bin/env bash
# Builds the three Debian packages with cpack (hardened as Debian builds its
# own: dpkg-buildflags with hardening=+all), checks their contents and
# dependencies, runs lintian on them (an error fails the stage), installs them
# on this machine, builds the README's embedding example against the
# installed development package, runs the installed qvprobe and its man page,
# and purges the packages again.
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
fail() {
    echo "deb: $*" >&2
    exit 1
}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
cmake -S . -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DQV_BUILD_TESTS=OFF -DQV_WERROR="${QV_WERROR:-OFF}" >/dev/null
cmake --build "$work/build" >/dev/null
(cd "$work/build" && cpack -G DEB >/dev/null)
debs=("$work"/build/*.deb)
for name in libqvparsers0 libqvparsers-dev qvprobe; do
    ls "$work"/build/${name}_*.deb >/dev/null 2>&1 || fail "no $name package"
done
for deb in "${debs[@]}"; do
    echo "deb: $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
done
contains() {  # package, path
    dpkg-deb -c "$work"/build/"$1"_*.deb | awk '{ print $6 }' | grep -qx "./$2" ||
        fail "$1 does not ship /$2"
}
contains libqvparsers-dev usr/include/qvParsers/registry/qvParserRegistry.h
contains qvprobe usr/share/man/man1/qvprobe.1.gz
for name in libqvparsers0 libqvparsers-dev qvprobe; do
    contains "$name" "usr/share/doc/$name/copyright"
    contains "$name" "usr/share/doc/$name/changelog.gz"
done
dpkg-deb -f "$work"/build/libqvparsers-dev_*.deb Depends | grep -q 'libqvparsers0' ||
    fail "libqvparsers-dev does not depend on libqvparsers0"

# Errors fail the stage; warnings are shown.
lintian --tag-display-limit 0 "${debs[@]}" >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -q '^E: ' "$work/lintian.txt"; then
    fail "lintian found errors"
fi

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${debs[@]}" >/dev/null
sed -n '/^## Embedding the library/,/^## /p' README.md | sed -n '/^```cpp$/,/^```$/p' | sed '1d;$d' \
    >"$work/embed.cpp"
[ -s "$work/embed.cpp" ] || fail "no example in the README"
# shellcheck disable=SC2046
g++ -std=c++17 "$work/embed.cpp" -o "$work/embed" $(pkg-config --cflags --libs qvParsers) ||
    fail "the example does not build against the installed package"
"$work/embed" tests/data/wav/pcm16_mono_16000.wav || fail "the example does not run"
/usr/bin/qvprobe --json tests/data/wav/pcm16_mono_16000.wav | grep -q '"parser": "WAV"' ||
    fail "the installed qvprobe does not describe a WAV file"
man -w qvprobe >/dev/null 2>&1 || fail "man does not find qvprobe's page"
man qvprobe 2>/dev/null | grep -q 'qvprobe' || fail "qvprobe's man page does not render"
echo "deb: the three packages are lintian-clean, install, the example builds against them and qvprobe runs"
