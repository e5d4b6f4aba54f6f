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
# shellcheck source=anchored-fine-tune.sh
. "$HERE/anchored-fine-tune.sh"

echo "$(stamp) making the songs (logs in $DATA/logs)"
anchored_song_sets 80 50 60 40 50 40 40 10
songs --out "$DATA/train-clicks" --first-seed 9000000 --count 240 --clicks \
    --min-length 20 --max-length 60 >"$DATA/logs/train-clicks.log" 2>&1 &
wait

anchored_runs_and_export "$DATA/train" "$DATA/train-slow" "$DATA/train-fast" "$DATA/train-slow-real" \
    "$DATA/train-plain" "$DATA/train-clicks"
echo "$(stamp) done"
