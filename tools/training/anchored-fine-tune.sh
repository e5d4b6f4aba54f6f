# Sourced by plain-fine-tune.sh and clicks-fine-tune.sh (after fine-tune-songs.sh):
# the song sets their anchored continuations train on, and the continuations
# themselves. Expects what fine-tune-songs.sh expects, and INIT, OUT and THREADS.

# Starts rendering, in the background, fine-tune.sh's kinds of songs in a smaller
# set, plain songs, fast songs with drums and real validation songs; `wait` for them.
# Arguments: the counts of generated, real, slow drum-less, fast drum-less, slow real
# with muted drums, plain, fast with drums and real validation songs.
anchored_song_sets() {
    songs --out "$DATA/train" --first-seed 1 --count "$1" >"$DATA/logs/train-songs.log" 2>&1 &
    real --out "$DATA/train" --split train --limit "$2" --augment \
        --soundfont "$SF2/FluidR3_GM.sf2" "$SF2/TimGM6mb.sf2" >"$DATA/logs/train-real.log" 2>&1 &
    songs --out "$DATA/train-slow" --first-seed 3700000 --count "$3" --tempo-ranges 55:100 \
        --no-drums >"$DATA/logs/train-slow.log" 2>&1 &
    songs --out "$DATA/train-fast" --first-seed 3800000 --count "$4" --tempo-ranges 140:235 \
        --no-drums >"$DATA/logs/train-fast.log" 2>&1 &
    real --out "$DATA/train-slow-real" --split train --mute-drums --tempo-below 100 --augment \
        --limit "$5" --soundfont "$SF2/FluidR3_GM.sf2" "$SF2/TimGM6mb.sf2" \
        >"$DATA/logs/train-slow-real.log" 2>&1 &
    songs --out "$DATA/train-plain" --first-seed 7000000 --count "$6" --plain \
        >"$DATA/logs/train-plain.log" 2>&1 &
    songs --out "$DATA/train-fast-drums" --first-seed 3900000 --count "$7" \
        --tempo-ranges 140:235 >"$DATA/logs/train-fast-drums.log" 2>&1 &
    real --out "$DATA/val-real" --split val --limit "$8" \
        --soundfont /usr/share/sounds/sf3/MuseScore_General.sf3 >"$DATA/logs/val-real.log" 2>&1 &
}

# One continuation of INIT: NAME, the epoch to stop after, then train.py's other
# arguments. Each run plans three epochs at its rate and stops early: the new songs
# are learnt within the first, and every further epoch lets the rest drift more.
anchored_run() {
    name=$1 stop=$2
    shift 2
    $PY "$HERE/train.py" --val "$DATA/val-real" --out "$DATA/$name" --init-json "$INIT" \
        --epochs 3 --stop-after "$stop" --steps 40 --batch 64 --frames 500 \
        --threads "$THREADS" --lr 0.0003 --seed 4 --val-songs 5 \
        --nobeat-weight 4 --nobeat-weight-drumless 1 --offbeat-weight 3 --offbeat-drumless-only \
        --real-weight 2 --anchor-weight 3 --anchor-beat-emphasis 10 "$@" \
        >"$DATA/logs/$name.log" 2>&1
}

# The three continuations side by side on the song folders given (and, in the
# third, the fast songs with drums), their weights averaged in thirds, exported to OUT.
anchored_runs_and_export() {
    echo "$(stamp) three runs side by side (logs in $DATA/logs)"
    anchored_run anchored 2 --train "$@" &
    anchored_run fast-beats 1 --fastbeat-weight 1.5 --train "$@" &
    anchored_run fast-drums 1 --fastbeat-weight 1.5 --train "$@" "$DATA/train-fast-drums" &
    wait
    echo "$(stamp) averaging and exporting to $OUT"
    $PY "$HERE/average.py" "$DATA/average.pt" 0.3333 "$DATA/anchored/last.pt" \
        0.3333 "$DATA/fast-beats/last.pt" 0.3334 "$DATA/fast-drums/last.pt"
    $PY "$HERE/export.py" "$DATA/average.pt" "$(ls "$DATA"/val-real/*.feat | head -n 1)" "$OUT"
}
