#!/usr/bin/python3
"""Checks that the whole tracker finds the right metrical level at every steady tempo.

Generates steady songs (one tempo, one meter, songgen's arrangements) from 60 to
200 BPM in steps of 1 BPM plus a few tempi between whole frame counts, in 4/4 and
3/4, with and without drums; renders them with a soundfont the network never
heard in training; runs the beat tool over each and compares the median spacing
of its beats with the true beat. A song counts as tracked at the true level when
the two agree within 3 %; otherwise the table names the ratio (0.5 = double
tempo, 2 = half tempo). Rendered songs are kept, so a second run with another
beat tool only tracks.

Usage: tempo_sweep.py --out DIR --beats-tool PATH/pendrel-beats [--jobs N]
                      [--seconds S] [--out-tsv FILE]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import wave
from multiprocessing import Pool

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import songgen  # noqa: E402

RATE = 44100
SOUNDFONT = "/usr/share/sounds/sf3/MuseScore_General.sf3"
EXTRA_TEMPI = [120.5, 127.5, 174.0]
# Tempi that must all be tracked at the true level with drums.
REQUIRED = [90, 100, 110, 120, 125, 128, 130, 140, 150, 160, 174]
TOLERANCE = 0.03


def sweep_songs():
    tempi = [float(b) for b in range(60, 201)] + EXTRA_TEMPI
    songs = []
    for drums in (True, False):
        for meter in (4, 3):
            for bpm in tempi:
                name = "sweep-%s-%d-%06.1f" % ("drums" if drums else "nodrums", meter, bpm)
                songs.append((name, bpm, meter, drums))
    return songs


def render(job):
    """Makes NAME.wav and NAME.beats (the truth) unless they exist."""
    (name, bpm, meter, drums), args = job
    base = os.path.join(args.out, name)
    if os.path.exists(base + ".wav"):
        return
    seed = 5_000_000 + int(bpm * 10) * 4 + (meter - 3) * 2 + int(drums)
    song = songgen.make_song(seed, (args.seconds, args.seconds), tempo=bpm, meter=meter,
                             drums=drums)
    with tempfile.TemporaryDirectory(dir=args.out) as tmp:
        mid = os.path.join(tmp, "song.mid")
        raw = os.path.join(tmp, "raw.wav")
        songgen.write_midi(song, mid)
        subprocess.run(["fluidsynth", "-ni", "-q", "-F", raw, "-T", "wav", "-O", "s16",
                        "-r", str(RATE), "-g", "0.5", "-o", "synth.cpu-cores=1",
                        "-o", "synth.dynamic-sample-loading=1",
                        "-o", "synth.polyphony=256", SOUNDFONT, mid], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with wave.open(raw, "rb") as w:
            channels = w.getnchannels()
            pcm = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, channels)
        pcm = pcm[: int(song.meta["length"] * RATE)].astype(np.float32)
        peak = float(np.max(np.abs(pcm))) or 1.0
        pcm = np.round(pcm * (0.7 * 32767.0 / peak)).astype("<i2")
        with wave.open(os.path.join(tmp, "song.wav"), "wb") as w:
            w.setnchannels(channels)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(pcm.tobytes())
        songgen.write_beats(song, base + ".beats")
        os.replace(os.path.join(tmp, "song.wav"), base + ".wav")


def track(job):
    """Median spacing of the tool's beats against the true beat, as a ratio."""
    (name, bpm, meter, drums), args = job
    wav = os.path.join(args.out, name + ".wav")
    out = subprocess.run([args.beats_tool, wav], check=True, capture_output=True, text=True)
    times = np.array([float(line.split()[0]) for line in out.stdout.splitlines() if line.strip()])
    if len(times) < 3:
        return name, bpm, meter, drums, float("nan")
    return name, bpm, meter, drums, float(np.median(np.diff(times)) / (60.0 / bpm))


def level(ratio):
    return abs(ratio - 1.0) <= TOLERANCE


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--beats-tool", required=True)
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--seconds", type=float, default=30.0)
    p.add_argument("--out-tsv")
    args = p.parse_args()
    os.makedirs(args.out, exist_ok=True)
    songs = sweep_songs()
    jobs = [(s, args) for s in songs]
    with Pool(args.jobs) as pool:
        pool.map(render, jobs)
        results = sorted(pool.map(track, jobs), key=lambda r: (not r[3], -r[2], r[1]))

    if args.out_tsv:
        with open(args.out_tsv, "w") as f:
            f.write("song\tbpm\tmeter\tdrums\tratio\n")
            for name, bpm, meter, drums, ratio in results:
                f.write("%s\t%.1f\t%d\t%d\t%.3f\n" % (name, bpm, meter, drums, ratio))

    print("| group | songs | at the true level | half tempo | double tempo | other |")
    print("|---|---|---|---|---|---|")
    groups = [("with drums, 4/4", True, 4), ("with drums, 3/4", True, 3),
              ("without drums, 4/4", False, 4), ("without drums, 3/4", False, 3)]
    summary = {}
    for label, drums, meter in groups + [("with drums", True, None), ("without drums", False, None)]:
        rs = [r for r in results if r[3] == drums and (meter is None or r[2] == meter)]
        ok = sum(level(r[4]) for r in rs)
        half = sum(abs(r[4] - 2.0) <= 2 * TOLERANCE for r in rs)
        double = sum(abs(r[4] - 0.5) <= TOLERANCE for r in rs)
        summary[label] = ok / max(1, len(rs))
        print("| %s | %d | %d (%.1f %%) | %d | %d | %d |"
              % (label, len(rs), ok, 100.0 * ok / max(1, len(rs)), half, double,
                 len(rs) - ok - half - double))
    print()
    for label, drums in (("with drums", True), ("without drums", False)):
        missed = ["%g/%d (%.2f)" % (r[1], r[2], r[4]) for r in results
                  if r[3] == drums and not level(r[4])]
        print("%s, not at the true level (BPM/meter (ratio)): %s"
              % (label, ", ".join(missed) if missed else "none"))
    required = [r for r in results if r[3] and r[1] in REQUIRED]
    failed = [r for r in required if not level(r[4])]
    print("required tempi with drums (%s): %s" % (", ".join("%g" % t for t in REQUIRED),
          "all at the true level" if not failed else
          "missed " + ", ".join("%g/%d" % (r[1], r[2]) for r in failed)))
    ok = summary["with drums"] >= 0.97 and summary["without drums"] >= 0.90 and not failed
    print("goal (97 %% with drums, 90 %% without, every required tempo): %s"
          % ("met" if ok else "not met"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
