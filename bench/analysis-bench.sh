#!/bin/bash
# Times the application's whole analysis (kestomar-analyse) of a generated
# three-minute stereo piece at 120 BPM, beside aubio's beat tracker on the same
# file in the same run: wall time, peak memory, beat count and median spacing.
#
# usage: bench/analysis-bench.sh [BUILD_DIR [SECONDS]]
#   BUILD_DIR  a build folder with kestomar-analyse and make-analysis-music
#              (default: build)
#   SECONDS    length of the piece (default: 180)
#
# aubio (Debian's aubio-tools) is optional: without it only our figures are
# printed. Peak memory needs GNU time (/usr/bin/time, Debian's time package).
set -euo pipefail

build=${1:-build}
seconds=${2:-180}
analyse=$build/tools/kestomar-analyse
make_music=$build/bench/make-analysis-music
for tool in "$analyse" "$make_music"; do
    if [ ! -x "$tool" ]; then
        echo "analysis-bench: $tool is missing; build the folder first" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
song=$work/song.wav
"$make_music" "$song" "$seconds" 120 44100 2

# Runs a command with its output to a file; prints "wall-seconds peak-kilobytes".
measure() {
    local out=$1
    shift
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$out"
        cat "$work/time"
    else
        local start end
        start=$(date +%s.%N)
        "$@" >"$out"
        end=$(date +%s.%N)
        awk -v s="$start" -v e="$end" 'BEGIN { print e - s, 0 }'
    fi
}

# Beat count and median spacing of a list of beat times, one per line.
summarise() {
    /usr/bin/python3 -c '
import statistics, sys
t = [float(x) for x in sys.stdin.read().split()]
gaps = [b - a for a, b in zip(t, t[1:])]
print(len(t), "%.4f" % statistics.median(gaps) if gaps else "-")'
}

printf '%s-second stereo piece at 120 BPM (beats every 0.5 s), 44.1 kHz\n\n' "$seconds"
printf '%-18s %10s %12s %8s %16s\n' tool "wall (s)" "peak (MB)" beats "median gap (s)"

read -r wall peak < <(measure "$work/ours.json" "$analyse" "$song")
read -r count gap < <(/usr/bin/python3 -c '
import json, sys
for b in json.load(open(sys.argv[1]))["beats"]:
    print(b["time"])' "$work/ours.json" | summarise)
cues=$(/usr/bin/python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["cues"]))' \
    "$work/ours.json")
printf '%-18s %10.2f %12.1f %8s %16s   (%s cues)\n' kestomar-analyse "$wall" \
    "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$count" "$gap" "$cues"

if command -v aubio >/dev/null; then
    read -r wall peak < <(measure "$work/aubio.txt" aubio beat "$song")
    read -r count gap < <(summarise <"$work/aubio.txt")
    printf '%-18s %10.2f %12.1f %8s %16s\n' "aubio beat" "$wall" \
        "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$count" "$gap"
else
    echo "aubio beat: not installed (apt-get install aubio-tools), skipped"
fi
