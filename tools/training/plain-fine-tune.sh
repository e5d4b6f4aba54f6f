#!/bin/sh
# Teaches an exported network plain synthesised songs (plainsong.py: a sine-sweep kick
# on every beat, the bar marked by loudness alone) without letting it forget the rest,
# the way the committed model was made from the one before it: renders a smaller set
# of fine-tune.sh's kinds of songs, 60 plain songs and 60 fast songs with drums, runs
# three short continuations that hold the output on every other song close to the
# starting network's (--anchor-weight, its beats held harder), averages their weights
# and exports the average.
#
# Usage: tools/training/plain-fine-tune.sh
# Settings (environment): DATA (work folder, default /work/data/plain-fine-tune), INIT
# (model file to start from, default the committed one), OUT (model file written,
# default the committed one), THREADS (PyTorch threads per run, 2), JOBS (rendering
# processes per song set, 2). The three runs go side by side. Needs the packages of
# install-training-deps.sh. Measure the result with evaluate.py, tempo_sweep.py and
# steady_songs.py.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
DATA=${DATA:-/work/data/plain-fine-tune}
INIT=${INIT:-$ROOT/extern/Pendrel/model/pendrel-model.json}
OUT=${OUT:-$ROOT/extern/Pendrel/model/pendrel-model.json}
THREADS=${THREADS:-2}
JOBS=${JOBS:-2}
# shellcheck source=fine-tune-songs.sh
. "$HERE/fine-tune-songs.sh"

echo "$(stamp) making the songs (logs in $DATA/logs)"
songs --out "$DATA/train" --first-seed 1 --count 120 >"$DATA/logs/train-songs.log" 2>&1 &
P1=$!
real --out "$DATA/train" --split train --limit 66 --augment \
    --soundfont "$SF2/FluidR3_GM.sf2" "$SF2/TimGM6mb.sf2" >"$DATA/logs/train-real.log" 2>&1 &
P2=$!
songs --out "$DATA/train-slow" --first-seed 3700000 --count 90 --tempo-ranges 55:100 \
    --no-drums >"$DATA/logs/train-slow.log" 2>&1 &
P3=$!
songs --out "$DATA/train-fast" --first-seed 3800000 --count 60 --tempo-ranges 140:235 \
    --no-drums >"$DATA/logs/train-fast.log" 2>&1 &
P4=$!
real --out "$DATA/train-slow-real" --split train --mute-drums --tempo-below 100 --augment \
    --limit 74 --soundfont "$SF2/FluidR3_GM.sf2" "$SF2/TimGM6mb.sf2" \
    >"$DATA/logs/train-slow-real.log" 2>&1 &
P5=$!
songs --out "$DATA/train-plain" --first-seed 7000000 --count 60 --plain \
    >"$DATA/logs/train-plain.log" 2>&1 &
P6=$!
songs --out "$DATA/train-fast-drums" --first-seed 3900000 --count 60 --tempo-ranges 140:235 \
    >"$DATA/logs/train-fast-drums.log" 2>&1 &
P7=$!
real --out "$DATA/val-real" --split val --limit 20 \
    --soundfont /usr/share/sounds/sf3/MuseScore_General.sf3 >"$DATA/logs/val-real.log" 2>&1 &
P8=$!
wait $P1 $P2 $P3 $P4 $P5 $P6 $P7 $P8

# Each run plans three epochs at its rate and stops early: the plain songs are learnt
# within the first, and every further epoch lets the rest drift more.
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
SETS="$DATA/train $DATA/train-slow $DATA/train-fast $DATA/train-slow-real $DATA/train-plain"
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
