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
# shellcheck source=anchored-fine-tune.sh
. "$HERE/anchored-fine-tune.sh"

echo "$(stamp) making the songs (logs in $DATA/logs)"
anchored_song_sets 120 66 90 60 74 60 60 20
wait

anchored_runs_and_export "$DATA/train" "$DATA/train-slow" "$DATA/train-fast" "$DATA/train-slow-real" \
    "$DATA/train-plain"
echo "$(stamp) done"
