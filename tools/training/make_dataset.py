#!/usr/bin/python3
"""Generates, renders and analyses a set of annotated songs.

For each song: MIDI and exact beats (songgen), audio by fluidsynth with one of
the given soundfonts, optional degradations (gain, EQ, noise, lossy encoding),
then the tracker's own feature frames by pendrel-features. Each song leaves
NAME.beats, NAME.json and NAME.feat in the output folder, and NAME.wav when
--keep-audio is given. Songs already complete are skipped, so an interrupted
run can be resumed.

Usage: make_dataset.py --out DIR --first-seed N --count N --soundfont SF [SF ...]
                       --features PATH/pendrel-features [--augment] [--keep-audio]
                       [--min-length S] [--max-length S] [--jobs N]
                       [--tempo-ranges LOW:HIGH ...] [--no-drums] [--plain | --clicks]

--plain makes plainsong.py's synthesised songs (sine-sweep kicks, noise hats,
sine chords) instead of rendering songgen's arrangements; they take the same
degradations and features. --clicks makes clicks_and_noise.py's training songs
instead: metronome tracks of many timbres and accents (some over stationary
noise) and stationary noise alone, without a beat.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from multiprocessing import Pool

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clicks_and_noise  # noqa: E402
import plainsong  # noqa: E402
import songgen  # noqa: E402
from rendering import RATE, finish_song, read_wav, render_midi  # noqa: E402


def tempo_range(text):
    low, high = (float(x) for x in text.split(":"))
    if not 0 < low < high:
        raise argparse.ArgumentTypeError("a tempo range is LOW:HIGH with 0 < LOW < HIGH")
    return low, high


def make_one(job):
    seed, args = job
    name = "song%06d" % seed
    base = os.path.join(args.out, name)
    if os.path.exists(base + ".feat") and os.path.exists(base + ".json"):
        return name, 0.0, 0.0
    t0 = time.time()
    if args.plain or args.clicks:
        return make_plain(seed, args, base, t0)
    song_range = None
    if args.tempo_ranges:
        # The ranges take turns, so each gets its share of the songs.
        song_range = args.tempo_ranges[seed % len(args.tempo_ranges)]
    song = songgen.make_song(seed, (args.min_length, args.max_length), tempo_range=song_range,
                             drums=False if args.no_drums else None)
    rng = np.random.default_rng(seed + 7919)
    soundfont = args.soundfont[int(rng.integers(len(args.soundfont)))]
    with tempfile.TemporaryDirectory(dir=args.out) as tmp:
        mid = os.path.join(tmp, "song.mid")
        raw = os.path.join(tmp, "raw.wav")
        songgen.write_midi(song, mid)
        mix = render_midi(rng, soundfont, mid, raw)
        reverb, chorus = mix["reverb"], mix["chorus"]
        audio = read_wav(raw)
        audio = audio[: int(song.meta["length"] * RATE)]
        audio, notes, features, feature_seconds = finish_song(rng, audio, args, base, tmp)
        os.replace(features, base + ".feat")
        t2 = time.time()
        t1 = t2 - feature_seconds
    songgen.write_beats(song, base + ".beats")
    meta = dict(song.meta)
    meta.update({"soundfont": os.path.basename(soundfont), "reverb": reverb, "chorus": chorus,
                 "degradations": notes, "duration": round(len(audio) / RATE, 3)})
    with open(base + ".json", "w") as f:
        json.dump(meta, f)
    return name, t1 - t0, t2 - t1


def make_plain(seed, args, base, t0):
    """A plainsong or metronome training song: synthesised here, so no soundfont and
    no MIDI."""
    song_range = (60.0, 220.0) if args.clicks else (60.0, 200.0)
    if args.tempo_ranges:
        song_range = args.tempo_ranges[seed % len(args.tempo_ranges)]
    make = clicks_and_noise.make_training_song if args.clicks else \
        plainsong.make_plain_training_song
    audio, beats, meta = make(seed, (args.min_length, args.max_length), song_range)
    rng = np.random.default_rng(seed + 7919)
    with tempfile.TemporaryDirectory(dir=args.out) as tmp:
        audio, notes, features, feature_seconds = finish_song(rng, audio, args, base, tmp)
        os.replace(features, base + ".feat")
    with open(base + ".beats", "w") as f:
        for t, pos in beats:
            f.write("%.6f\t%d\n" % (t, pos))
    meta.update({"degradations": notes, "duration": round(len(audio) / RATE, 3)})
    with open(base + ".json", "w") as f:
        json.dump(meta, f)
    elapsed = time.time() - t0
    return os.path.basename(base), elapsed - feature_seconds, feature_seconds


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--first-seed", type=int, required=True)
    p.add_argument("--count", type=int, required=True)
    p.add_argument("--soundfont", nargs="+", default=[])
    p.add_argument("--features", required=True)
    p.add_argument("--augment", action="store_true")
    p.add_argument("--keep-audio", action="store_true")
    p.add_argument("--min-length", type=float, default=30.0)
    p.add_argument("--max-length", type=float, default=120.0)
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--tempo-ranges", nargs="+", type=tempo_range, default=[],
                   help="LOW:HIGH BPM ranges that the songs' tempi are drawn from, in turn "
                        "(default: the generator's usual spread)")
    p.add_argument("--no-drums", action="store_true", help="every song without drums")
    p.add_argument("--plain", action="store_true",
                   help="plain synthesised songs (plainsong.py) instead of rendered arrangements; "
                        "--soundfont is then not used")
    p.add_argument("--clicks", action="store_true",
                   help="metronome tracks and stationary noise (clicks_and_noise.py) instead of "
                        "rendered arrangements; --soundfont is then not used")
    args = p.parse_args()
    if args.plain and args.clicks:
        p.error("--plain and --clicks are two kinds of song: give one")
    if not (args.plain or args.clicks) and not args.soundfont:
        p.error("--soundfont is needed unless --plain or --clicks is given")
    os.makedirs(args.out, exist_ok=True)
    jobs = [(s, args) for s in range(args.first_seed, args.first_seed + args.count)]
    t0 = time.time()
    render = feat = 0.0
    with Pool(args.jobs) as pool:
        for i, (name, r, f) in enumerate(pool.imap_unordered(make_one, jobs)):
            render += r
            feat += f
            if (i + 1) % 50 == 0 or i + 1 == len(jobs):
                print("%d/%d songs, %.0f s elapsed (render %.0f s, features %.0f s in all workers)"
                      % (i + 1, len(jobs), time.time() - t0, render, feat), flush=True)


if __name__ == "__main__":
    main()
