#!/usr/bin/env bash
# Builds the libFuzzer targets, replays the seeds and stored findings, then
# fuzzes every target for a bounded time. Fails on any crash, leak, timeout
# (one input over 1 s), oversized allocation or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."

PARSER_SECONDS=${QV_FUZZ_PARSER_SECONDS:-75}
ELT_SECONDS=${QV_FUZZ_ELT_SECONDS:-40}
SPS_SECONDS=${QV_FUZZ_SPS_SECONDS:-20}
BUILD=build-fuzz

. scripts/packages
qv_install fuzz
qv_install_clang_runtime

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQV_BUILD_FUZZ=ON -DQV_WERROR="${QV_WERROR:-OFF}" -DQV_BUILD_TESTS=OFF -DQV_BUILD_TOOLS=OFF -DQV_BUILD_SHARED=OFF \
    -DQV_SANITIZE=address,undefined
cmake --build "$BUILD" -j4

# Seeds: every fixture, named by content so that equal names in different
# folders do not collide.
rm -rf "$BUILD/seeds" && mkdir -p "$BUILD/seeds" "$BUILD/artifacts" \
    "$BUILD/corpus/parsers" "$BUILD/corpus/elt" "$BUILD/corpus/sps"
if [ -d tests/data ]; then
    find tests/data -type f ! -name '*.sh' ! -name '*.txt' ! -name '*.md' -size -1024k -print0 |
        while IFS= read -r -d '' f; do
            cp "$f" "$BUILD/seeds/$(sha1sum "$f" | cut -c1-16)"
        done
fi
echo "fuzz: $(ls "$BUILD/seeds" | wc -l) seed files"
# While fuzzing, ParserFuzzer takes its first byte as the choice of parser and
# property set: each seed is offered behind a few choices taken from its hash.
rm -rf "$BUILD/seeds-one" && mkdir -p "$BUILD/seeds-one"
for f in "$BUILD/seeds"/*; do
    [ -e "$f" ] || continue
    name=$(basename "$f")
    for i in 0 1 2 3; do
        { printf "\\x${name:$((2 * i)):2}"; cat "$f"; } >"$BUILD/seeds-one/$name-$i"
    done
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
COMMON=(-timeout=1 -malloc_limit_mb=128 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$BUILD/artifacts/")
# Inputs stay below 64 KiB while fuzzing; the replay takes the fixtures whole.
FUZZ=(-max_len=65536 -dict=fuzz/media.dict)

run() {  # target, seconds, corpus, seed folder for fuzzing
    local target=$1 seconds=$2 corpus=$3 seeds=$4
    local replay=("$BUILD/seeds")
    [ -d tests/data/regress ] && replay+=(tests/data/regress)
    echo "== $target: replaying seeds and stored findings"
    # -runs=0 runs each given input once and stops; the replay offers every
    # input to every parser.
    QV_FUZZ_ALL_PARSERS=1 "$BUILD/fuzz/$target" "${COMMON[@]}" -runs=0 "${replay[@]}" || return $?
    echo "== $target: fuzzing for ${seconds}s"
    "$BUILD/fuzz/$target" "${COMMON[@]}" "${FUZZ[@]}" -max_total_time="$seconds" \
        "$corpus" "$seeds" || return $?
}

status=0
run ParserFuzzer "$PARSER_SECONDS" "$BUILD/corpus/parsers" "$BUILD/seeds-one" || status=$?
run EltStreamFuzzer "$ELT_SECONDS" "$BUILD/corpus/elt" "$BUILD/seeds" || status=$?
run SpsFuzzer "$SPS_SECONDS" "$BUILD/corpus/sps" "$BUILD/seeds" || status=$?
if [ "$status" -ne 0 ]; then
    echo "fuzz: FAILED; inputs in $BUILD/artifacts/:" >&2
    ls -l "$BUILD/artifacts" >&2 || true
    exit "$status"
fi
echo "fuzz: no finding"
