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
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
import wave
from multiprocessing import Pool

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import songgen  # noqa: E402

RATE = 44100


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return data.reshape(-1, w.getnchannels()).astype(np.float32) / 32768.0


def write_wav(path, audio):
    pcm = (np.clip(audio, -1.0, 32767.0 / 32768.0) * 32768.0).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(audio.shape[1])
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def degrade(rng, audio, tmpdir):
    """Training-only variations of the recording chain; returns audio and a description."""
    notes = []
    if rng.random() < 0.3:
        if rng.random() < 0.5:
            fc = rng.uniform(1500, 8000)
            b, a = signal.butter(2, fc / (RATE / 2), "low")
        else:
            fc = rng.uniform(80, 500)
            b, a = signal.butter(2, fc / (RATE / 2), "high")
        audio = signal.lfilter(b, a, audio, axis=0).astype(np.float32)
        notes.append("filter %.0f" % fc)
    peak = float(np.max(np.abs(audio))) or 1.0
    audio = audio * (10 ** (rng.uniform(-14, -1) / 20) / peak)
    if rng.random() < 0.2:
        level = 10 ** (rng.uniform(-60, -35) / 20)
        audio = audio + rng.normal(0, level, audio.shape).astype(np.float32)
        notes.append("noise")
    if rng.random() < 0.15:
        wav = os.path.join(tmpdir, "lossy.wav")
        mp3 = os.path.join(tmpdir, "lossy.mp3")
        write_wav(wav, audio)
        rate = int(rng.choice([64, 96, 128]))
        subprocess.run(["lame", "--quiet", "-b", str(rate), "--resample", "44.1", wav, mp3], check=True)
        subprocess.run(["lame", "--quiet", "--decode", mp3, wav], check=True)
        audio = read_wav(wav)
        notes.append("mp3 %d" % rate)
    return audio, notes


def make_one(job):
    seed, args = job
    name = "song%06d" % seed
    base = os.path.join(args.out, name)
    if os.path.exists(base + ".feat") and os.path.exists(base + ".json"):
        return name, 0.0, 0.0
    t0 = time.time()
    song = songgen.make_song(seed, (args.min_length, args.max_length))
    rng = np.random.default_rng(seed + 7919)
    soundfont = args.soundfont[int(rng.integers(len(args.soundfont)))]
    with tempfile.TemporaryDirectory(dir=args.out) as tmp:
        mid = os.path.join(tmp, "song.mid")
        raw = os.path.join(tmp, "raw.wav")
        songgen.write_midi(song, mid)
        reverb = rng.random() < 0.7
        chorus = rng.random() < 0.4
        subprocess.run(["fluidsynth", "-ni", "-q", "-F", raw, "-T", "wav", "-O", "s16",
                        "-r", str(RATE), "-g", "%.2f" % rng.uniform(0.3, 0.6),
                        "-R", "1" if reverb else "0", "-C", "1" if chorus else "0",
                        "-o", "synth.cpu-cores=1", "-o", "synth.polyphony=256",
                        soundfont, mid], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        audio = read_wav(raw)
        audio = audio[: int(song.meta["length"] * RATE)]
        notes = []
        if args.augment:
            audio, notes = degrade(rng, audio, tmp)
        else:
            peak = float(np.max(np.abs(audio))) or 1.0
            audio = audio * (10 ** (rng.uniform(-6, -1) / 20) / peak)
        wav = base + ".wav" if args.keep_audio else os.path.join(tmp, "song.wav")
        write_wav(wav, audio)
        t1 = time.time()
        subprocess.run([args.features, wav, os.path.join(tmp, "song.feat")], check=True,
                       stdout=subprocess.DEVNULL)
        os.replace(os.path.join(tmp, "song.feat"), base + ".feat")
        t2 = time.time()
    songgen.write_beats(song, base + ".beats")
    meta = dict(song.meta)
    meta.update({"soundfont": os.path.basename(soundfont), "reverb": reverb, "chorus": chorus,
                 "degradations": notes, "duration": round(len(audio) / RATE, 3)})
    with open(base + ".json", "w") as f:
        json.dump(meta, f)
    return name, t1 - t0, t2 - t1


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--first-seed", type=int, required=True)
    p.add_argument("--count", type=int, required=True)
    p.add_argument("--soundfont", nargs="+", required=True)
    p.add_argument("--features", required=True)
    p.add_argument("--augment", action="store_true")
    p.add_argument("--keep-audio", action="store_true")
    p.add_argument("--min-length", type=float, default=30.0)
    p.add_argument("--max-length", type=float, default=120.0)
    p.add_argument("--jobs", type=int, default=4)
    args = p.parse_args()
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
