#!/usr/bin/env bash
# Builds the benchmark with both peers and runs it once on a single fixture,
# so that it keeps building and running. Its timings decide nothing. The large
# files are neither made nor timed here.
set -euo pipefail
cd "$(dirname "$0")/.."
export QV_BENCH_BUILD=build-bench
export QV_BENCH_LARGE=0
rm -rf "$QV_BENCH_BUILD"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
bench/run --benchmark_filter='/bench/pcm16_8k_mono\.wav$' --benchmark_min_time=0.01 | tee "$out"
# Both peers built in, and our parser and both peers gave a time for memory and
# file: a part that stopped working shows as a missing column or a "-".
# A peer Debian does not offer here is noted, not failed: the bench is ours.
columns=5-9
if ! grep -q '| avformat us |.*| mediainfo us |' "$out"; then
    echo "bench: a peer is missing; our own rows are still checked" >&2
    columns=5
fi
rows=$(grep -c '^| bench/pcm16_8k_mono.wav | WAV |' "$out" || true)
dashes=$(grep '^| bench/pcm16_8k_mono.wav' "$out" | cut -d'|' -f"$columns" | grep -c -- ' - ' || true)
if [ "$rows" -ne 2 ] || [ "$dashes" -ne 0 ]; then
    echo "bench: expected two full rows" >&2
    exit 1
fi
echo "bench: ok"
