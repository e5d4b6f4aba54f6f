#!/bin/sh
# Retrains the beat tracker's network from nothing and measures the result: builds
# the tools, makes the validation and test songs (unseen soundfont) and the training
# songs, generated ones and excerpts of real songs' MIDI, trains in two stages,
# exports the model into the source tree, rebuilds the tracker with it and
# evaluates it beside aubio. Training starts as soon as the first training songs
# exist and takes in the others as they are finished.
#
# Usage: tools/training/run-pipeline.sh
# Settings (environment): DATA (work folder, default /work/data/training),
# TRAIN_SONGS (1200), VAL_SONGS (130), TEST_SONGS (115), REAL_TRAIN_SONGS (real
# songs of the training split to render, 0 for all of them), EXTREME_SONGS (generated
# songs at the slowest and fastest tempi for the second stage, 640),
# EXTREME_DRUMLESS_SONGS (more such songs, all without drums, 320), EPOCHS (first
# training stage, 40 epochs of 40 steps), FINE_EPOCHS (second stage, 38 epochs),
# NOBEAT_WEIGHT (its loss weight of "no beat" in songs with drums, 4),
# NOBEAT_WEIGHT_DRUMLESS (the same in songs without drums, 1), REAL_WEIGHT (how much
# more often the second stage draws real songs, 1), JOBS (rendering processes, 5),
# THREADS (PyTorch threads, 4).
# Needs the packages of install-training-deps.sh.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
DATA=${DATA:-/work/data/training}
TRAIN_SONGS=${TRAIN_SONGS:-1200}
VAL_SONGS=${VAL_SONGS:-130}
TEST_SONGS=${TEST_SONGS:-115}
REAL_TRAIN_SONGS=${REAL_TRAIN_SONGS:-0}
EXTREME_SONGS=${EXTREME_SONGS:-640}
EXTREME_DRUMLESS_SONGS=${EXTREME_DRUMLESS_SONGS:-320}
EPOCHS=${EPOCHS:-40}
FINE_EPOCHS=${FINE_EPOCHS:-38}
NOBEAT_WEIGHT=${NOBEAT_WEIGHT:-4}
NOBEAT_WEIGHT_DRUMLESS=${NOBEAT_WEIGHT_DRUMLESS:-1}
REAL_WEIGHT=${REAL_WEIGHT:-1}
JOBS=${JOBS:-5}
THREADS=${THREADS:-4}
BUILD="$ROOT/build-training"
PY=/usr/bin/python3
SF2=/usr/share/sounds/sf2
mkdir -p "$DATA/logs"
stamp() { date -u +%H:%M:%S; }

echo "$(stamp) building the feature and beat tools"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_APP=OFF >"$DATA/logs/cmake.log"
cmake --build "$BUILD" -j4 --target pendrel-features pendrel-beats >>"$DATA/logs/cmake.log"

echo "$(stamp) making $VAL_SONGS validation, $TEST_SONGS test and $TRAIN_SONGS training songs (logs in $DATA/logs)"
$PY "$HERE/make_dataset.py" --out "$DATA/val" --first-seed 1000000 --count "$VAL_SONGS" \
    --jobs 2 --keep-audio --min-length 30 --max-length 120 \
    --soundfont /usr/share/sounds/sf3/MuseScore_General.sf3 \
    --features "$BUILD/tools/pendrel-features" >"$DATA/logs/val.log" 2>&1 &
VAL_PID=$!
$PY "$HERE/make_dataset.py" --out "$DATA/test" --first-seed 2000000 --count "$TEST_SONGS" \
    --jobs 2 --keep-audio --min-length 30 --max-length 120 \
    --soundfont /usr/share/sounds/sf3/MuseScore_General.sf3 \
    --features "$BUILD/tools/pendrel-features" >"$DATA/logs/test-data.log" 2>&1 &
TEST_PID=$!
# Generated training songs: degraded, in the two training soundfonts.
train_songs() {
    $PY "$HERE/make_dataset.py" --augment --min-length 30 --max-length 100 \
        --soundfont "$SF2/FluidR3_GM.sf2" "$SF2/TimGM6mb.sf2" \
        --features "$BUILD/tools/pendrel-features" "$@"
}
train_songs --out "$DATA/train" --first-seed 1 --count "$TRAIN_SONGS" --jobs "$JOBS" \
    >"$DATA/logs/train-data.log" 2>&1 &
TRAIN_DATA_PID=$!
# Real songs: every validation and test song of the corpus (unseen soundfont), and the
# training split's first REAL_TRAIN_SONGS in its fixed order, into the same training
# folder as the generated songs.
MIDI="$PY $HERE/midi_dataset.py --features $BUILD/tools/pendrel-features"
$MIDI --out "$DATA/val-real" --split val --jobs 2 --keep-audio \
    --soundfont /usr/share/sounds/sf3/MuseScore_General.sf3 >"$DATA/logs/val-real.log" 2>&1 &
VAL_REAL_PID=$!
$MIDI --out "$DATA/test-real" --split test --jobs 2 --keep-audio \
    --soundfont /usr/share/sounds/sf3/MuseScore_General.sf3 >"$DATA/logs/test-real.log" 2>&1 &
TEST_REAL_PID=$!
$MIDI --out "$DATA/train" --split train --limit "$REAL_TRAIN_SONGS" --jobs 3 --augment \
    --soundfont "$SF2/FluidR3_GM.sf2" "$SF2/TimGM6mb.sf2" >"$DATA/logs/train-real.log" 2>&1 &
TRAIN_REAL_PID=$!
# For the second stage only: songs whose tempi lie at the two ends of the tracker's
# range, where the network is least sure of the metrical level (slow songs came out
# at twice, fast ones at half their tempo), taking turns between 55-85 and 160-235 BPM.
train_songs --out "$DATA/train-extreme" --first-seed 3000000 --count "$EXTREME_SONGS" \
    --tempo-ranges 55:85 160:235 --jobs 2 >"$DATA/logs/train-extreme.log" 2>&1 &
EXTREME_PID=$!
# Songs without drums at those tempi: there the network's activations are weakest
# (every second beat of a fast song, the half beats of a slow one).
train_songs --out "$DATA/train-extreme-drumless" --first-seed 3500000 \
    --count "$EXTREME_DRUMLESS_SONGS" --tempo-ranges 55:85 160:235 --no-drums --jobs 2 \
    >"$DATA/logs/train-extreme-drumless.log" 2>&1 &
EXTREME_DRUMLESS_PID=$!
while [ "$(ls "$DATA/train" 2>/dev/null | grep -c '\.json$')" -lt 50 ]; do sleep 10; done

# A fixed number of steps, not a time limit: while the songs are being rendered a
# step takes three to four times as long, and a time limit then trained a quarter
# of the steps.
echo "$(stamp) training for $EPOCHS epochs (log in $DATA/model/train.log)"
$PY "$HERE/train.py" --train "$DATA/train" --val "$DATA/val" --out "$DATA/model" \
    --epochs "$EPOCHS" --steps 40 --batch 64 --frames 500 \
    --threads "$THREADS" --lr 0.002 --seed 1 >"$DATA/logs/train.log" 2>&1
wait $VAL_PID $TEST_PID $TRAIN_DATA_PID $VAL_REAL_PID $TEST_REAL_PID $TRAIN_REAL_PID $EXTREME_PID \
    $EXTREME_DRUMLESS_PID

# Second stage: the weight on "no beat" pushes down the activations the network is
# unsure of (mostly the off-beats of slow songs), which the decoder would otherwise
# follow to twice the tempo. Songs without drums keep weight 1: their beats are the
# soft ones, and pushing them down too leaves the decoder at half their tempo. A
# fixed number of epochs, not a time limit, so a busy machine trains the same steps.
# REAL_WEIGHT can draw real songs more often; 2 gained nothing on the real validation
# songs and cost the drum-less songs of the tempo sweep.
echo "$(stamp) fine-tuning for $FINE_EPOCHS epochs with no-beat weight $NOBEAT_WEIGHT" \
    "($NOBEAT_WEIGHT_DRUMLESS without drums), real songs drawn $REAL_WEIGHT x"
$PY "$HERE/train.py" --train "$DATA/train" "$DATA/train-extreme" \
    "$DATA/train-extreme-drumless" --val "$DATA/val" \
    --out "$DATA/model-fine" \
    --init "$DATA/model/last.pt" --epochs "$FINE_EPOCHS" --steps 40 \
    --batch 64 --frames 500 --threads "$THREADS" --lr 0.001 --seed 4 --val-songs 20 \
    --nobeat-weight "$NOBEAT_WEIGHT" --nobeat-weight-drumless "$NOBEAT_WEIGHT_DRUMLESS" \
    --real-weight "$REAL_WEIGHT" \
    >"$DATA/logs/train-fine.log" 2>&1

echo "$(stamp) exporting the last checkpoint"
$PY "$HERE/export.py" "$DATA/model-fine/last.pt" "$DATA/val/song1000000.feat" \
    "$ROOT/extern/Pendrel/model/pendrel-model.json"
cmake --build "$BUILD" -j4 --target pendrel-beats >>"$DATA/logs/cmake.log"

for SET in val test val-real test-real; do
    echo "$(stamp) evaluating the whole tracker on the $SET songs"
    $PY "$HERE/evaluate.py" "$DATA/$SET" --beats-tool "$BUILD/tools/pendrel-beats" --jobs 4 \
        --out "$DATA/evaluation-$SET.tsv" | tee "$DATA/evaluation-$SET.txt"
done
echo "$(stamp) done"
