# Sourced by fine-tune.sh, plain-fine-tune.sh and clicks-fine-tune.sh: what they need
# to render their songs. Expects HERE (this folder), ROOT (the repository), DATA (the work folder)
# and JOBS (rendering processes per song set); builds the feature tool on load.
BUILD="$ROOT/build-training"
PY=/usr/bin/python3
SF2=/usr/share/sounds/sf2
FEATURES="$BUILD/tools/pendrel-features"
mkdir -p "$DATA/logs"
stamp() { date -u +%H:%M:%S; }

echo "$(stamp) building the feature tool"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_APP=OFF >"$DATA/logs/cmake.log"
cmake --build "$BUILD" -j4 --target pendrel-features >>"$DATA/logs/cmake.log"

# Generated songs of the usual kind and length, degraded, from either soundfont.
songs() {
    $PY "$HERE/make_dataset.py" --augment --min-length 30 --max-length 100 \
        --soundfont "$SF2/FluidR3_GM.sf2" "$SF2/TimGM6mb.sf2" --features "$FEATURES" \
        --jobs "$JOBS" "$@"
}
# Songs rendered from the real MIDI corpus.
real() {
    $PY "$HERE/midi_dataset.py" --features "$FEATURES" --jobs "$JOBS" "$@"
}
