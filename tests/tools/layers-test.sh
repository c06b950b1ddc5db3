#!/usr/bin/env bash
# The layering check on a scratch copy of the library: it passes on the copy
# as it is, and fails, naming the file, on each kind of bad include put into
# one source.
#   tests/tools/layers-test.sh [REPOSITORY]
set -euo pipefail
repo=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fresh_copy() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    for folder in platform frame audio video image playlist misc mpeg containers registry; do
        cp -r "$repo/$folder" "$work/tree/"
    done
}

fresh_copy
"$repo/.ci/layers.sh" "$work/tree" >/dev/null || { echo "layers-test: the copy as it is fails" >&2; exit 1; }

failures=0
# file to change | line to add | what the message must say
while IFS='|' read -r file line expected; do
    fresh_copy
    printf '%s\n' "$line" >>"$work/tree/$file"
    if "$repo/.ci/layers.sh" "$work/tree" >"$work/out" 2>"$work/err"; then
        echo "layers-test: passed with $line in $file" >&2
        failures=$((failures + 1))
    elif ! grep -qF "$file: " "$work/err" || ! grep -qF "$expected" "$work/err"; then
        echo "layers-test: $line in $file: expected \"$expected\", got:" >&2
        cat "$work/err" >&2
        failures=$((failures + 1))
    fi
done <<'CASES'
frame/qvByteCursor.h|#include "tools/qvprobe/Render.h"|tools/ sits above the library
audio/riff/WAVParser.cpp|#include "tests/support/RiffBuilder.h"|tests/ sits above the library
platform/util/qvBase64.cpp|#include "bench/Peers.h"|bench/ sits above the library
misc/ZIPParser.cpp|#include "fuzz/FuzzHarness.h"|fuzz/ sits above the library
image/PNGParser.cpp|#include <frame/qvByteCursor.h>|a project header is included in quotes
video/avc/qvAVC_SPS.cpp|#include "../../frame/qvByteCursor.h"|spell it from the repository root
frame/qvByteCursor.h|#include "audio/riff/WAVParser.h"|frame must not depend on audio
audio/riff/WAVParser.cpp|#include "video/avc/qvAVC_SPS.h"|audio and video are sibling families
mpeg/ts/MPEGTSTables.cpp|#include "containers/mp4/MP4Parser.h"|mpeg and containers are sibling families
playlist/M3UParser.cpp|#include "M3UParser.h"|no path from the repository root
registry/qvParserRegistry.cpp|#include "/usr/include/stdio.h"|spell it from the repository root
CASES
[ "$failures" = 0 ] || exit 1
echo "layers-test: the check fails on each kind of bad include"
