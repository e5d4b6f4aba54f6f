#!/bin/bash
# Times the application's whole analysis (kestomar-analyse) of a generated
# three-minute stereo piece at 120 BPM, beside aubio's beat tracker on the same
# file in the same run: wall and processor time, peak memory, beat count and
# median spacing, and the ratio of our time to aubio's. The two tools take
# turns, ROUNDS times each, and the median of each is shown, so that a change
# in the machine's load hits both alike; on a busy machine the processor time
# is the steadier figure.
#
# usage: bench/analysis-bench.sh [BUILD_DIR [SECONDS [ROUNDS]]]
#   BUILD_DIR  a build folder with kestomar-analyse and make-analysis-music
#              (default: build)
#   SECONDS    length of the piece (default: 180)
#   ROUNDS     runs of each tool (default: 3)
#
# aubio (Debian's aubio-tools) is optional: without it only our figures are
# printed. Peak memory needs GNU time (/usr/bin/time, Debian's time package).
set -euo pipefail

build=${1:-build}
seconds=${2:-180}
rounds=${3:-3}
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

# Runs a command with its output to a file; prints "wall-seconds peak-kilobytes
# processor-seconds".
measure() {
    local out=$1
    shift
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$@" >"$out"
        awk '{ print $1, $2, $3 + $4 }' "$work/time"
    else
        local start end
        start=$(date +%s.%N)
        "$@" >"$out"
        end=$(date +%s.%N)
        awk -v s="$start" -v e="$end" 'BEGIN { print e - s, 0, e - s }'
    fi
}

# Median of each column of lines of numbers.
medians() {
    /usr/bin/python3 -c '
import statistics, sys
rows = [[float(x) for x in line.split()] for line in sys.stdin if line.strip()]
print(" ".join("%.3f" % statistics.median(c) for c in zip(*rows)))'
}

# Beat count and median spacing of a list of beat times, one per line.
summarise() {
    /usr/bin/python3 -c '
import statistics, sys
t = [float(x) for x in sys.stdin.read().split()]
gaps = [b - a for a, b in zip(t, t[1:])]
print(len(t), "%.4f" % statistics.median(gaps) if gaps else "-")'
}

have_aubio=0
command -v aubio >/dev/null && have_aubio=1
: >"$work/ours.times"
: >"$work/aubio.times"
for _ in $(seq "$rounds"); do
    measure "$work/ours.json" "$analyse" "$song" >>"$work/ours.times"
    if [ "$have_aubio" = 1 ]; then
        measure "$work/aubio.txt" aubio beat "$song" >>"$work/aubio.times"
    fi
done

printf '%s-second stereo piece at 120 BPM (beats every 0.5 s), 44.1 kHz; median of %s runs\n\n' \
    "$seconds" "$rounds"
printf '%-18s %10s %10s %12s %8s %16s\n' tool "wall (s)" "cpu (s)" "peak (MB)" beats \
    "median gap (s)"

read -r wall peak cpu < <(medians <"$work/ours.times")
read -r count gap < <(/usr/bin/python3 -c '
import json, sys
for b in json.load(open(sys.argv[1]))["beats"]:
    print(b["time"])' "$work/ours.json" | summarise)
cues=$(/usr/bin/python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["cues"]))' \
    "$work/ours.json")
printf '%-18s %10.2f %10.2f %12.1f %8s %16s   (%s cues)\n' kestomar-analyse "$wall" "$cpu" \
    "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$count" "$gap" "$cues"

if [ "$have_aubio" = 1 ]; then
    read -r awall apeak acpu < <(medians <"$work/aubio.times")
    read -r count gap < <(summarise <"$work/aubio.txt")
    printf '%-18s %10.2f %10.2f %12.1f %8s %16s\n' "aubio beat" "$awall" "$acpu" \
        "$(awk -v k="$apeak" 'BEGIN { print k / 1024 }')" "$count" "$gap"
    awk -v w="$wall" -v aw="$awall" -v c="$cpu" -v ac="$acpu" 'BEGIN {
        printf "\nkestomar-analyse / aubio beat: %.2f x wall time, %.2f x processor time\n",
            w / aw, c / ac }'
else
    echo "aubio beat: not installed (apt-get install aubio-tools), skipped"
fi
