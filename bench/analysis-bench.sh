#!/bin/bash
# Times the application's whole analysis (kestomar-analyse) of a generated
# three-minute stereo piece at 120 BPM, beside aubio's beat tracker on the same
# file in the same run: wall and processor time, peak memory, beat count and
# median spacing, and the ratio of our time to aubio's. The two tools take
# turns, ROUNDS times each, and the median of each is shown, so that a change
# in the machine's load hits both alike; on a busy machine the processor time
# is the steadier figure. Our analysis runs twice per round: at the highest
# vector-operation level the processor allows and capped at level 0 (the
# portable set), so the speed-up of the SIMD levels shows in the same run.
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
: >"$work/portable.times"
: >"$work/aubio.times"
for _ in $(seq "$rounds"); do
    measure "$work/ours.json" "$analyse" "$song" >>"$work/ours.times"
    measure "$work/portable.json" "$analyse" --max-level 0 "$song" >>"$work/portable.times"
    if [ "$have_aubio" = 1 ]; then
        measure "$work/aubio.txt" aubio beat "$song" >>"$work/aubio.times"
    fi
done

printf '%s-second stereo piece at 120 BPM (beats every 0.5 s), 44.1 kHz; median of %s runs\n\n' \
    "$seconds" "$rounds"
printf '%-18s %10s %10s %12s %8s %16s\n' tool "wall (s)" "cpu (s)" "peak (MB)" beats \
    "median gap (s)"

# One table row for our analysis from its times and JSON output.
our_row() {
    local name=$1 times=$2 json=$3 wall peak cpu count gap cues
    read -r wall peak cpu < <(medians <"$times")
    read -r count gap < <(/usr/bin/python3 -c '
import json, sys
for b in json.load(open(sys.argv[1]))["beats"]:
    print(b["time"])' "$json" | summarise)
    cues=$(/usr/bin/python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["cues"]))' \
        "$json")
    printf '%-18s %10.2f %10.2f %12.1f %8s %16s   (%s cues)\n' "$name" "$wall" "$cpu" \
        "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$count" "$gap" "$cues"
}
our_row kestomar-analyse "$work/ours.times" "$work/ours.json"
our_row "  at level 0" "$work/portable.times" "$work/portable.json"
read -r wall peak cpu < <(medians <"$work/ours.times")
read -r pwall ppeak pcpu < <(medians <"$work/portable.times")
same=$(cmp -s <(/usr/bin/python3 -c 'import json,sys; print([b["time"] for b in json.load(open(sys.argv[1]))["beats"]])' "$work/ours.json") \
    <(/usr/bin/python3 -c 'import json,sys; print([b["time"] for b in json.load(open(sys.argv[1]))["beats"]])' "$work/portable.json") &&
    echo "the same beat times" || echo "beat times that differ")

if [ "$have_aubio" = 1 ]; then
    read -r awall apeak acpu < <(medians <"$work/aubio.times")
    read -r count gap < <(summarise <"$work/aubio.txt")
    printf '%-18s %10.2f %10.2f %12.1f %8s %16s\n' "aubio beat" "$awall" "$acpu" \
        "$(awk -v k="$apeak" 'BEGIN { print k / 1024 }')" "$count" "$gap"
    awk -v w="$wall" -v aw="$awall" -v c="$cpu" -v ac="$acpu" 'BEGIN {
        printf "\nkestomar-analyse / aubio beat: %.2f x wall time, %.2f x processor time\n",
            w / aw, c / ac }'
fi
awk -v w="$wall" -v pw="$pwall" -v c="$cpu" -v pc="$pcpu" -v same="$same" 'BEGIN {
    printf "level 0 / selected level: %.2f x wall time, %.2f x processor time (%s)\n",
        pw / w, pc / c, same }'
if [ "$have_aubio" = 0 ]; then
    echo "aubio beat: not installed (apt-get install aubio-tools), skipped"
fi
