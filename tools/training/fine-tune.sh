#!/bin/sh
# Trains an exported network further for the metrical level of slow songs without
# drums, the step between the pipeline's model and plain-fine-tune.sh: renders its
# songs (generated ones of the usual mix, real ones of the training split, generated
# songs without drums at slow and at fast tempi, and slow real songs with their drums
# muted), continues from the model file with the "no beat" loss weighted at the
# off-beats of slow songs without drums and the real songs drawn twice as often,
# and exports the result.
#
# Usage: tools/training/fine-tune.sh
# Settings (environment): DATA (work folder, default /work/data/fine-tune), INIT (model
# file to start from, default the committed one), OUT (model file written, default
# the committed one), EPOCHS (15 epochs of 40 steps), THREADS (PyTorch threads, 2),
# JOBS (rendering processes per song set, 2).
# With the defaults the model file is read and written in place, so a second run
# trains the first run's model further. Needs the packages of
# install-training-deps.sh. The validation songs only watch progress: measure the
# result with evaluate.py and tempo_sweep.py.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
DATA=${DATA:-/work/data/fine-tune}
INIT=${INIT:-$ROOT/extern/Pendrel/model/pendrel-model.json}
OUT=${OUT:-$ROOT/extern/Pendrel/model/pendrel-model.json}
EPOCHS=${EPOCHS:-15}
THREADS=${THREADS:-2}
JOBS=${JOBS:-2}
# shellcheck source=fine-tune-songs.sh
. "$HERE/fine-tune-songs.sh"

echo "$(stamp) making the songs (logs in $DATA/logs)"
songs --out "$DATA/train" --first-seed 1 --count 326 >"$DATA/logs/train-songs.log" 2>&1 &
P1=$!
real --out "$DATA/train" --split train --limit 201 --augment \
    --soundfont "$SF2/FluidR3_GM.sf2" "$SF2/TimGM6mb.sf2" >"$DATA/logs/train-real.log" 2>&1 &
P2=$!
songs --out "$DATA/train-slow" --first-seed 3700000 --count 222 --tempo-ranges 55:100 \
    --no-drums >"$DATA/logs/train-slow.log" 2>&1 &
P3=$!
# Fast songs without drums too, so that the weight at the slow songs' off-beats does
# not take the weak beats of fast songs down with them.
songs --out "$DATA/train-fast" --first-seed 3800000 --count 136 --tempo-ranges 140:235 \
    --no-drums >"$DATA/logs/train-fast.log" 2>&1 &
P4=$!
real --out "$DATA/train-slow-real" --split train --mute-drums --tempo-below 100 --augment \
    --soundfont "$SF2/FluidR3_GM.sf2" "$SF2/TimGM6mb.sf2" >"$DATA/logs/train-slow-real.log" 2>&1 &
P5=$!
real --out "$DATA/val-real" --split val --keep-audio \
    --soundfont /usr/share/sounds/sf3/MuseScore_General.sf3 >"$DATA/logs/val-real.log" 2>&1 &
P6=$!
wait $P1 $P2 $P3 $P4 $P5 $P6

echo "$(stamp) training for $EPOCHS epochs (log in $DATA/model/train.log)"
$PY "$HERE/train.py" --train "$DATA/train" "$DATA/train-slow" "$DATA/train-fast" \
    "$DATA/train-slow-real" --val "$DATA/val-real" --out "$DATA/model" \
    --init-json "$INIT" --epochs "$EPOCHS" --steps 40 --batch 64 --frames 500 \
    --threads "$THREADS" --lr 0.0005 --seed 4 --val-songs 20 \
    --nobeat-weight 4 --nobeat-weight-drumless 1 \
    --offbeat-weight 3 --offbeat-drumless-only --real-weight 2 >"$DATA/logs/training.log" 2>&1

echo "$(stamp) exporting to $OUT"
$PY "$HERE/export.py" "$DATA/model/last.pt" "$(ls "$DATA"/val-real/*.feat | head -n 1)" "$OUT"
echo "$(stamp) done"
