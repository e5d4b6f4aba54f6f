#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
#   scripts/run-tests.sh             normal build in build/
#   scripts/run-tests.sh --sanitize  AddressSanitizer + UBSan build in build-asan/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

if [ "${1:-}" = "--sanitize" ]; then
    dir="$root/build-asan"
    "$root/scripts/build.sh" "$dir" -DORV_SANITIZE=ON -DORV_BUILD_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
    dir="$root/build"
    "$root/scripts/build.sh" "$dir"
fi

cd "$dir"
# The window tests need an X display; without one they run on a virtual one.
if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a ctest --output-on-failure -j "$(nproc)"
else
    ctest --output-on-failure -j "$(nproc)"
fi
