#!/usr/bin/python3
"""Checks the whole tracker on plain steady songs of synthesised timbres.

Makes plainsong.py's songs (a sine-sweep kick on every beat, the bar's first beat
louder, a noise hi-hat between beats, a sine chord per bar) at every 10 BPM from 70
to 190 plus 125, 128, 133 and 174, in 4/4 and 3/4, with several seeds and accent
levels; runs the beat tool over each and counts the songs whose median beat spacing
is within 3 % of the true beat and the 3/4 songs that come out in bars of three
(most of the tool's beats in bars of 3). Songs are kept, so a second run with
another tool only tracks.

Usage: steady_songs.py --out DIR --beats-tool "PATH/pendrel-beats [ARGS]" [--jobs N]
                       [--seeds N] [--out-tsv FILE]
The beat tool is a command line (split like a shell would) to which the WAV file's
path is appended; it prints one beat per line: time, position in bar, beats in bar.
"""

import argparse
import os
import shlex
import subprocess
import sys
import wave
from multiprocessing import Pool

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plainsong  # noqa: E402

TEMPI = [float(b) for b in range(70, 191, 10)] + [125.0, 128.0, 133.0, 174.0]
ACCENTS = [0.6, 0.45, 0.75, 0.3, 0.9]
TOLERANCE = 0.03


def song_list(seeds):
    songs = []
    for seed in range(seeds):
        for meter in (4, 3):
            for bpm in TEMPI:
                name = "plain-%d-%05.1f-s%d" % (meter, bpm, seed)
                songs.append((name, bpm, meter, seed))
    return songs


def write_wav(path, stereo):
    pcm = np.round(np.clip(stereo, -1.0, 1.0) * 32767.0).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(stereo.shape[1])
        w.setsampwidth(2)
        w.setframerate(plainsong.RATE)
        w.writeframes(pcm.tobytes())


def render(job):
    (name, bpm, meter, seed), args = job
    base = os.path.join(args.out, name)
    if os.path.exists(base + ".wav"):
        return
    audio, beats = plainsong.make_plain_song(6_000_000 + seed * 1000 + int(bpm) * 2 + meter - 3,
                                             bpm, meter, accent=ACCENTS[seed % len(ACCENTS)])
    with open(base + ".beats", "w") as f:
        for t, pos in beats:
            f.write("%.6f\t%d\n" % (t, pos))
    write_wav(base + ".wav.tmp", audio)
    os.replace(base + ".wav.tmp", base + ".wav")


def track(job):
    (name, bpm, meter, seed), args = job
    wav = os.path.join(args.out, name + ".wav")
    out = subprocess.run(shlex.split(args.beats_tool) + [wav], check=True, capture_output=True,
                         text=True)
    rows = [line.split() for line in out.stdout.splitlines() if line.strip()]
    times = np.array([float(r[0]) for r in rows])
    bars = [int(r[2]) for r in rows if len(r) > 2]
    ratio = float(np.median(np.diff(times)) / (60.0 / bpm)) if len(times) >= 3 else float("nan")
    bar = max(set(bars), key=bars.count) if bars else 0
    return name, bpm, meter, seed, ratio, bar


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--beats-tool", required=True)
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--seeds", type=int, default=3)
    p.add_argument("--out-tsv")
    args = p.parse_args()
    os.makedirs(args.out, exist_ok=True)
    jobs = [(s, args) for s in song_list(args.seeds)]
    with Pool(args.jobs) as pool:
        pool.map(render, jobs)
        results = pool.map(track, jobs)

    if args.out_tsv:
        with open(args.out_tsv, "w") as f:
            f.write("song\tbpm\tmeter\tseed\tratio\tbar\n")
            for r in results:
                f.write("%s\t%.1f\t%d\t%d\t%.3f\t%d\n" % r)

    right = [r for r in results if abs(r[4] - 1.0) <= TOLERANCE]
    threes = [r for r in results if r[2] == 3]
    in_three = [r for r in threes if r[5] == 3]
    fours = [r for r in results if r[2] == 4]
    in_four = [r for r in fours if r[5] == 4]
    print("songs at the true beat: %d of %d (%.1f %%)"
          % (len(right), len(results), 100.0 * len(right) / len(results)))
    print("3/4 songs in bars of three: %d of %d; 4/4 songs in bars of four: %d of %d"
          % (len(in_three), len(threes), len(in_four), len(fours)))
    missed = ["%g/%d s%d (%.2f)" % (r[1], r[2], r[3], r[4]) for r in results
              if abs(r[4] - 1.0) > TOLERANCE]
    print("not at the true beat (BPM/meter seed (ratio)): %s" % (", ".join(missed) or "none"))
    wrong_bar = ["%g/%d s%d (%d)" % (r[1], r[2], r[3], r[5]) for r in results if r[5] != r[2]]
    print("wrong bar length (BPM/meter seed (bar)): %s" % (", ".join(wrong_bar) or "none"))
    ok = len(right) >= 0.95 * len(results) and len(in_three) >= 0.9 * len(threes)
    print("goal (95 %% at the true beat, 90 %% of 3/4 in threes): %s" % ("met" if ok else "not met"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
