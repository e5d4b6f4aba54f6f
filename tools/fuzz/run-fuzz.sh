#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs the feature-data reader's target
# for the given number of seconds (default 60). Exits non-zero when the build
# fails or the fuzzer finds a crash, a sanitizer report, a broken promise, a
# leak or an input that runs longer than 10 s; the input that did it is left
# in the build directory as crash-*, leak-* or timeout-*.
#   tools/fuzz/run-fuzz.sh [seconds]
# FUZZ_BUILD_DIR chooses the build directory (default build-fuzz).
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"

cmake -S "$root/tools/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build"

corpus="$build/corpus-read-features"
mkdir -p "$corpus"
"$build/kestomar-fuzz-seeds" "$corpus"

"$build/kestomar-read-features-fuzz" "$corpus" \
    -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/"
