#!/bin/bash
# Peak memory of the application's whole analysis (kestomar-analyse) of long
# files: a generated drum piece at 120 BPM (two beats a second) of each given
# length in minutes, mono at 44.1 kHz, analysed once under GNU time. Prints the
# peak resident memory, the wall time and what the analysis found, one line per
# length. The goal: 120 minutes within 2.5 GB.
#
# usage: bench/long-file-memory.sh [BUILD_DIR [MINUTES...]]
#   BUILD_DIR  a build folder with kestomar-analyse and make-analysis-music
#              (default: build)
#   MINUTES    lengths to measure (default: 10 60 120)
#
# Needs GNU time (/usr/bin/time, Debian's time package) and about 650 MB of
# space in the temporary folder for the 120-minute file.
set -euo pipefail

build=${1:-build}
shift || true
minutes=("$@")
[ ${#minutes[@]} -gt 0 ] || minutes=(10 60 120)
analyse=$build/tools/kestomar-analyse
make_music=$build/bench/make-analysis-music
for tool in "$analyse" "$make_music" /usr/bin/time; do
    if [ ! -x "$tool" ]; then
        echo "long-file-memory: $tool is missing" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%8s %10s %12s %10s %10s %6s\n' minutes beats "peak (MB)" "wall" outcome cues
for m in "${minutes[@]}"; do
    song=$work/song.wav
    "$make_music" "$song" "$((m * 60))" 120 44100 1
    status=0
    /usr/bin/time -v -o "$work/time" "$analyse" "$song" >"$work/out.json" 2>"$work/err" ||
        status=$?
    rm -f "$song"
    peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time")
    read -r outcome beats cues < <(/usr/bin/python3 -c '
import json, sys
try:
    out = json.load(open(sys.argv[1]))
    print(out["outcome"], len(out["beats"]), len(out["cues"]))
except Exception:
    print("exit-" + sys.argv[2], 0, 0)' "$work/out.json" "$status")
    printf '%8s %10s %12.1f %10s %10s %6s\n' "$m" "$beats" \
        "$(awk -v k="$peak_kb" 'BEGIN { print k / 1024 }')" "$wall" "$outcome" "$cues"
    if [ "$status" -ne 0 ]; then
        sed 's/^/  /' "$work/err" >&2
    fi
done
