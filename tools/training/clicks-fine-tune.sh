#!/bin/sh
# Teaches an exported network metronome tracks and stationary noise
# (make_dataset.py --clicks: clicks of many timbres, accents, pitches and tempi in 4/4
# and 3/4, some over noise, and noise alone without a beat) while trying not to let it
# forget the rest: renders a smaller set of fine-tune.sh's kinds of songs, plain
# songs, fast songs with and without drums, drum takes and real songs in a third
# soundfont, and the click and noise songs; runs one continuation that draws the
# click and noise songs six times as often as the others and holds the output on
# every song of the older kinds close to the starting network's (--anchor-weight,
# its beats held harder). The accents of the clicks, a fifth up in pitch above all,
# are learnt only with many steps on them at a higher rate than plain-fine-tune.sh's:
# 240 steps at 0.001. Not kept: the result still loses a few songs of the tempo
# sweep (README).
#
# Usage: tools/training/clicks-fine-tune.sh
# Settings (environment): DATA (work folder, default /work/data/clicks-fine-tune),
# INIT (model file to start from, default the committed one), OUT (model file
# written, default the committed one), THREADS (PyTorch threads, 3), JOBS
# (rendering processes per song set, 2). Needs the packages of
# install-training-deps.sh. Measure the result with clicks_and_noise.py, evaluate.py,
# tempo_sweep.py and steady_songs.py.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
DATA=${DATA:-/work/data/clicks-fine-tune}
INIT=${INIT:-$ROOT/extern/Pendrel/model/pendrel-model.json}
OUT=${OUT:-$ROOT/extern/Pendrel/model/pendrel-model.json}
THREADS=${THREADS:-3}
JOBS=${JOBS:-2}
SF3=/usr/share/sounds/sf3/MuseScore_General.sf3
# shellcheck source=fine-tune-songs.sh
. "$HERE/fine-tune-songs.sh"
# shellcheck source=anchored-fine-tune.sh
. "$HERE/anchored-fine-tune.sh"

echo "$(stamp) making the songs (logs in $DATA/logs)"
anchored_song_sets 80 50 60 40 50 40 40 10
songs --out "$DATA/train-clicks" --first-seed 9000000 --count 240 --clicks \
    --min-length 20 --max-length 60 >"$DATA/logs/train-clicks.log" 2>&1 &
songs --out "$DATA/train-fast2" --first-seed 3810000 --count 60 --tempo-ranges 140:235 \
    --no-drums >"$DATA/logs/train-fast2.log" 2>&1 &
songs --out "$DATA/train-fast-drums2" --first-seed 3910000 --count 40 \
    --tempo-ranges 140:235 >"$DATA/logs/train-fast-drums2.log" 2>&1 &
# Drum takes and real songs in a third soundfont, for the anchor to hold: the clicks'
# accents otherwise teach the network to hear a drummer's accents as bar starts.
real --out "$DATA/train-groove" --split train --source groove --limit 80 --augment \
    --soundfont "$SF2/FluidR3_GM.sf2" "$SF2/TimGM6mb.sf2" "$SF3" >"$DATA/logs/train-groove.log" 2>&1 &
real --out "$DATA/train-real-ms" --split train --limit 60 --augment --soundfont "$SF3" \
    >"$DATA/logs/train-real-ms.log" 2>&1 &
wait

echo "$(stamp) training (log in $DATA/logs/clicks.log)"
$PY "$HERE/train.py" --val "$DATA/val-real" --out "$DATA/clicks" --init-json "$INIT" \
    --epochs 6 --steps 40 --batch 64 --frames 500 --threads "$THREADS" --lr 0.001 --seed 4 \
    --val-songs 5 --nobeat-weight 4 --nobeat-weight-drumless 1 --nobeat-weight-noise 4 \
    --offbeat-weight 3 --offbeat-drumless-only --real-weight 2 --clicks-weight 6 \
    --fastbeat-weight 1.5 --anchor-weight 3 --anchor-beat-emphasis 10 \
    --train "$DATA/train" "$DATA/train-slow" "$DATA/train-fast" "$DATA/train-slow-real" \
    "$DATA/train-plain" "$DATA/train-clicks" "$DATA/train-fast2" "$DATA/train-fast-drums" \
    "$DATA/train-fast-drums2" "$DATA/train-groove" "$DATA/train-real-ms" >"$DATA/logs/clicks.log" 2>&1
echo "$(stamp) exporting to $OUT"
$PY "$HERE/export.py" "$DATA/clicks/last.pt" "$(ls "$DATA"/val-real/*.feat | head -n 1)" "$OUT"
echo "$(stamp) done"
