#!/bin/sh
# Teaches an exported network metronome tracks and stationary noise
# (make_dataset.py --clicks: clicks of many timbres, accents, pitches and tempi in 4/4
# and 3/4, some over noise, and noise alone without a beat) without letting it forget
# the rest, the way plain-fine-tune.sh taught plain songs: renders a smaller set of
# fine-tune.sh's kinds of songs, plain songs, fast songs with drums and the click and
# noise songs, runs three short continuations that hold the output on every song of
# the older kinds close to the starting network's (--anchor-weight, its beats held
# harder), averages their weights and exports the average.
#
# Usage: tools/training/clicks-fine-tune.sh
# Settings (environment): DATA (work folder, default /work/data/clicks-fine-tune),
# INIT (model file to start from, default the committed one), OUT (model file
# written, default the committed one), THREADS (PyTorch threads per run, 2), JOBS
# (rendering processes per song set, 2). The three runs go side by side. Needs the packages of
# install-training-deps.sh. Measure the result with clicks_and_noise.py, evaluate.py,
# tempo_sweep.py and steady_songs.py.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
DATA=${DATA:-/work/data/clicks-fine-tune}
INIT=${INIT:-$ROOT/extern/Pendrel/model/pendrel-model.json}
OUT=${OUT:-$ROOT/extern/Pendrel/model/pendrel-model.json}
THREADS=${THREADS:-2}
JOBS=${JOBS:-2}
# shellcheck source=fine-tune-songs.sh
. "$HERE/fine-tune-songs.sh"

echo "$(stamp) making the songs (logs in $DATA/logs)"
songs --out "$DATA/train" --first-seed 1 --count 80 >"$DATA/logs/train-songs.log" 2>&1 &
P1=$!
real --out "$DATA/train" --split train --limit 50 --augment \
    --soundfont "$SF2/FluidR3_GM.sf2" "$SF2/TimGM6mb.sf2" >"$DATA/logs/train-real.log" 2>&1 &
P2=$!
songs --out "$DATA/train-slow" --first-seed 3700000 --count 60 --tempo-ranges 55:100 \
    --no-drums >"$DATA/logs/train-slow.log" 2>&1 &
P3=$!
songs --out "$DATA/train-fast" --first-seed 3800000 --count 40 --tempo-ranges 140:235 \
    --no-drums >"$DATA/logs/train-fast.log" 2>&1 &
P4=$!
real --out "$DATA/train-slow-real" --split train --mute-drums --tempo-below 100 --augment \
    --limit 50 --soundfont "$SF2/FluidR3_GM.sf2" "$SF2/TimGM6mb.sf2" \
    >"$DATA/logs/train-slow-real.log" 2>&1 &
P5=$!
songs --out "$DATA/train-plain" --first-seed 7000000 --count 40 --plain \
    >"$DATA/logs/train-plain.log" 2>&1 &
P6=$!
songs --out "$DATA/train-fast-drums" --first-seed 3900000 --count 40 --tempo-ranges 140:235 \
    >"$DATA/logs/train-fast-drums.log" 2>&1 &
P7=$!
real --out "$DATA/val-real" --split val --limit 10 \
    --soundfont /usr/share/sounds/sf3/MuseScore_General.sf3 >"$DATA/logs/val-real.log" 2>&1 &
P8=$!
songs --out "$DATA/train-clicks" --first-seed 9000000 --count 240 --clicks \
    --min-length 20 --max-length 60 >"$DATA/logs/train-clicks.log" 2>&1 &
P9=$!
wait $P1 $P2 $P3 $P4 $P5 $P6 $P7 $P8 $P9

# As in plain-fine-tune.sh: three epochs planned at a low rate, stopped early, since
# every further epoch lets the other songs drift more.
run() {
    name=$1 stop=$2
    shift 2
    $PY "$HERE/train.py" --val "$DATA/val-real" --out "$DATA/$name" --init-json "$INIT" \
        --epochs 3 --stop-after "$stop" --steps 40 --batch 64 --frames 500 \
        --threads "$THREADS" --lr 0.0003 --seed 4 --val-songs 5 \
        --nobeat-weight 4 --nobeat-weight-drumless 1 --offbeat-weight 3 --offbeat-drumless-only \
        --real-weight 2 --anchor-weight 3 --anchor-beat-emphasis 10 "$@" \
        >"$DATA/logs/$name.log" 2>&1
}
SETS="$DATA/train $DATA/train-slow $DATA/train-fast $DATA/train-slow-real $DATA/train-plain
$DATA/train-clicks"
echo "$(stamp) three runs side by side (logs in $DATA/logs)"
# shellcheck disable=SC2086 # the folders are one word each
run anchored 2 --train $SETS &
R1=$!
# shellcheck disable=SC2086
run fast-beats 1 --fastbeat-weight 1.5 --train $SETS &
R2=$!
# shellcheck disable=SC2086
run fast-drums 1 --fastbeat-weight 1.5 --train $SETS "$DATA/train-fast-drums" &
R3=$!
wait $R1 $R2 $R3

echo "$(stamp) averaging and exporting to $OUT"
$PY "$HERE/average.py" "$DATA/average.pt" 0.3333 "$DATA/anchored/last.pt" \
    0.3333 "$DATA/fast-beats/last.pt" 0.3334 "$DATA/fast-drums/last.pt"
$PY "$HERE/export.py" "$DATA/average.pt" "$(ls "$DATA"/val-real/*.feat | head -n 1)" "$OUT"
echo "$(stamp) done"
