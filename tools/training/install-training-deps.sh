#!/bin/sh
# Debian packages for training the beat tracker's network offline (not needed by CI
# or the build): the synthesiser and its soundfonts, MIDI and metrics modules,
# PyTorch with a fast BLAS, the lossy encoder and aubio as the comparison tracker.
set -e
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends \
    fluidsynth fluid-soundfont-gm timgm6mb-soundfont musescore-general-soundfont \
    python3-mido python3-numpy python3-scipy python3-torch python3-mir-eval \
    libopenblas0-pthread lame aubio-tools
