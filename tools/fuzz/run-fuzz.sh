#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given number of
# seconds (default 60): the section analyser's feature-data reader, and the
# application's audio-file reader path (header check, WAV/AIFF readers,
# FFmpeg). Exits non-zero when the build fails or a fuzzer finds a crash, a
# sanitizer report, a broken promise, a leak, an input that runs longer than
# 10 s or one that takes more than 2 GB; the input that did it is left in the
# build directory as crash-*, leak-*, timeout-* or oom-*.
#   tools/fuzz/run-fuzz.sh [seconds]
# FUZZ_BUILD_DIR chooses the build directory (default build-fuzz).
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"

cmake -S "$root/tools/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build"

limits=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/")

corpus="$build/corpus-read-features"
mkdir -p "$corpus"
"$build/kestomar-fuzz-seeds" "$corpus"
"$build/kestomar-read-features-fuzz" "$corpus" -max_total_time="$seconds" -max_len=8192 \
    "${limits[@]}"

corpus="$build/corpus-audio-file"
mkdir -p "$corpus"
"$build/audio-fuzz-seeds" "$corpus"
# An MP3 and a WMA of a fifth of a second, when Debian's ffmpeg is there; an MP3
# without the tag that counts its frames; and a WMA and that MP3 with bytes
# inside overwritten, as damage leaves them.
if command -v ffmpeg >/dev/null; then
    for codec in libmp3lame:mp3 wmav2:wma; do
        out="$corpus/seed.${codec#*:}"
        [ -s "$out" ] || ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=0.2" \
            -ac 2 -c:a "${codec%%:*}" -b:a 32k "$out"
    done
    untagged="$corpus/seed-untagged.mp3"
    [ -s "$untagged" ] || ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=0.5" \
        -ac 2 -c:a libmp3lame -b:a 32k -write_xing 0 "$untagged"
    # 200 bytes of a fixed pattern from 40 % of the file on.
    for source in seed.wma seed-untagged.mp3; do
        damaged="$corpus/damaged-$source"
        if [ ! -s "$damaged" ]; then
            cp "$corpus/$source" "$damaged"
            size=$(stat -c %s "$damaged")
            head -c 200 /dev/zero | tr '\0' '\245' |
                dd of="$damaged" bs=1 seek=$((size * 2 / 5)) conv=notrunc status=none
        fi
    done
fi
"$build/audio-file-fuzz" "$corpus" -max_total_time="$seconds" -max_len=16384 "${limits[@]}"
