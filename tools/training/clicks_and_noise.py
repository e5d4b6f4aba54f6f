#!/usr/bin/python3
"""Checks the whole tracker on the plainest inputs: metronome tracks and stationary noise.

Metronome tracks: short clicks of several timbres (sine and square bursts, woodblock-like
band-passed noise, rim-like clicks), the bar's first click accented by pitch, by level or
both, every 10 BPM from 60 to 200 plus 174, in 4/4 and 3/4, with several seeds. A track
counts at the true beat when the median spacing of the tool's beats is within 3 % of the
click spacing (half or a third of the tempo is wrong for a metronome), and a 3/4 track in
bars of three when most of its beats are.

Noise: stationary white, pink and brown noise (independent channels) peaking at -6 to -50
dBFS, 20 s and 60 s long, several draws. No file may get a beat.

Music with noise (--music DIR): every NAME.wav with its NAME.beats in DIR mixed with pink
noise 20 dB below the song's RMS level; the beat F-measure (mir_eval, +-70 ms) of the
mixed song against the clean one's.

Every beat list is also checked for bars longer than the tracker's longest (4 beats).
Files are kept, so a second run with another beat tool only tracks.

Usage: clicks_and_noise.py --out DIR --beats-tool "PATH/pendrel-beats [ARGS]" [--jobs N]
                           [--seeds N] [--draws N] [--music DIR] [--out-tsv FILE]
The beat tool is a command line (split like a shell would) to which the WAV file's path
is appended; it prints one beat per line: time, position in bar, beats in bar.
"""

import argparse
import math
import os
import shlex
import subprocess
import sys
import wave
from multiprocessing import Pool

import numpy as np

RATE = 44100
TEMPI = [float(b) for b in range(60, 201, 10)] + [174.0]
TIMBRES = ["sine", "square", "woodblock", "rim"]
ACCENTS = ["pitch", "level", "both"]
NOISE_COLOURS = ["white", "pink", "brown"]
NOISE_LEVELS = [-6, -10, -15, -20, -25, -30, -35, -40, -45, -50]
NOISE_SECONDS = [20, 60]
CLICK_SECONDS = 30.0
LONGEST_BAR = 4
TOLERANCE = 0.03


def write_wav(path, stereo):
    pcm = np.round(np.clip(stereo, -1.0, 1.0) * 32767.0).astype("<i2")
    with wave.open(path + ".tmp", "wb") as w:
        w.setnchannels(stereo.shape[1])
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())
    os.replace(path + ".tmp", path)


def read_wav(path):
    with wave.open(path, "rb") as w:
        channels, rate, n = w.getnchannels(), w.getframerate(), w.getnframes()
        data = np.frombuffer(w.readframes(n), dtype="<i2").astype(np.float64) / 32768.0
    return data.reshape(-1, channels), rate


def coloured_noise(rng, colour, n):
    """Unit-peak noise with a flat (white), 1/f (pink) or 1/f^2 (brown) power spectrum."""
    white = rng.standard_normal(n)
    if colour != "white":
        spectrum = np.fft.rfft(white)
        f = np.fft.rfftfreq(n, 1.0 / RATE)
        f[0] = f[1]
        spectrum /= f ** (0.5 if colour == "pink" else 1.0)
        spectrum[0] = 0.0
        white = np.fft.irfft(spectrum, n)
    return white / np.max(np.abs(white))


def click(timbre, rng, accented, accent, pitch=1.0, decay=1.0):
    """One click; accented by a fifth up ("pitch"), 8 dB louder ("level") or both.
    pitch and decay scale the timbre's frequency and its decay times (training
    songs vary them; the checks keep 1)."""
    up = accented and accent in ("pitch", "both")
    level = 1.0 if (accented and accent in ("level", "both")) or accent == "pitch" else 0.4
    if timbre in ("sine", "square"):
        hz = (1500.0 if up else 1000.0) if timbre == "sine" else (1200.0 if up else 800.0)
        hz *= pitch
        t = np.arange(int(0.03 * decay * RATE)) / RATE
        wave_ = np.sin(2 * math.pi * hz * t)
        if timbre == "square":
            wave_ = np.sign(wave_)
        env = np.exp(-t / (0.008 * decay)) * np.minimum(1.0, t / 0.0005)
    elif timbre == "woodblock":
        # Noise through a resonance: a two-pole band-pass at 900 or 1350 Hz.
        hz = (1350.0 if up else 900.0) * pitch
        n = int(0.05 * RATE)
        t = np.arange(n) / RATE
        x = rng.uniform(-1, 1, n) * np.exp(-t / 0.004)
        r = 0.995
        a1, a2 = -2 * r * math.cos(2 * math.pi * hz / RATE), r * r
        y = np.zeros(n)
        for i in range(n):
            y[i] = x[i] - a1 * (y[i - 1] if i else 0) - a2 * (y[i - 2] if i > 1 else 0)
        wave_ = y / np.max(np.abs(y))
        env = np.exp(-t / (0.015 * decay))
    else:  # rim: a very short bright click with a bit of noise
        hz = (3000.0 if up else 2000.0) * pitch
        n = int(0.012 * decay * RATE)
        t = np.arange(n) / RATE
        wave_ = 0.7 * np.sin(2 * math.pi * hz * t) + 0.3 * rng.uniform(-1, 1, n)
        env = np.exp(-t / (0.002 * decay))
    return level * wave_ * env


def make_click_track(seed, bpm, meter):
    rng = np.random.default_rng(seed)
    timbre = TIMBRES[seed % len(TIMBRES)]
    accent = ACCENTS[(seed // len(TIMBRES)) % len(ACCENTS)]
    beat = 60.0 / bpm
    lead = 0.2 + rng.uniform(0, 0.5)
    n = int(CLICK_SECONDS * RATE)
    mix = np.zeros(n)
    beats = []
    k = 0
    while lead + k * beat < CLICK_SECONDS - 0.2:
        t = lead + k * beat
        c = click(timbre, rng, k % meter == 0, accent)
        s = int(round(t * RATE))
        mix[s:s + len(c)] += c[:max(0, n - s)]
        beats.append((t, k % meter + 1))
        k += 1
    peak = 10 ** (rng.uniform(-12, -1) / 20)
    mix *= peak / np.max(np.abs(mix))
    return np.stack([mix, mix], axis=1), beats, timbre, accent


def make_training_song(seed, length_range=(20.0, 60.0), tempo_range=(60.0, 220.0)):
    """A training song for the network: a metronome track (any timbre, accent, pitch and
    decay, 4/4 or 3/4, some over stationary noise) or, in a quarter of the songs,
    stationary noise alone with no beat at all. Returns (stereo float32 samples, beats,
    description). Neither counts as a song with drums: training weighs their "no beat"
    frames like those of drum-less songs (with the weight of songs with drums the
    network followed fewer metronomes at their beat)."""
    rng = np.random.default_rng(seed)
    seconds = rng.uniform(*length_range)
    n = int(seconds * RATE)
    if rng.random() < 0.25:
        colour = NOISE_COLOURS[int(rng.integers(len(NOISE_COLOURS)))]
        audio = np.stack([coloured_noise(rng, colour, n) for _ in range(2)], axis=1)
        meta = {"style": "noise", "drums": False, "meters": [], "noise": colour,
                "length": round(seconds, 3)}
        return audio.astype(np.float32), [], meta
    bpm = math.exp(rng.uniform(math.log(tempo_range[0]), math.log(tempo_range[1])))
    meter = 3 if rng.random() < 0.5 else 4
    timbre = TIMBRES[int(rng.integers(len(TIMBRES)))]
    accent = ACCENTS[int(rng.integers(len(ACCENTS)))]
    pitch = math.exp(rng.uniform(math.log(0.6), math.log(1.6)))
    decay = rng.uniform(0.6, 1.8)
    beat = 60.0 / bpm
    lead = rng.uniform(0.05, 2.0)
    mix = np.zeros(n)
    beats = []
    k = 0
    while lead + k * beat < seconds - 0.2:
        t = lead + k * beat
        c = click(timbre, rng, k % meter == 0, accent, pitch, decay)
        s = int(round(t * RATE))
        mix[s:s + len(c)] += c[:max(0, n - s)]
        beats.append((t, k % meter + 1))
        k += 1
    mix /= np.max(np.abs(mix))
    audio = np.stack([mix, mix], axis=1)
    noise = None
    if rng.random() < 0.3:
        # Clicks over a steady hiss or rumble 15 to 40 dB below their peak.
        noise = NOISE_COLOURS[int(rng.integers(len(NOISE_COLOURS)))]
        below = rng.uniform(15.0, 40.0)
        audio = audio + 10 ** (-below / 20) * np.stack(
            [coloured_noise(rng, noise, n) for _ in range(2)], axis=1)
    meta = {"style": "clicks", "drums": False, "meters": [meter], "tempo": round(bpm, 2),
            "tempo_mode": "steady", "timbre": timbre, "accent": accent,
            "pitch": round(pitch, 3), "decay": round(decay, 3), "noise": noise,
            "length": round(seconds, 3)}
    return audio.astype(np.float32), beats, meta


def track_list(seeds, draws):
    jobs = []
    for seed in range(seeds):
        for meter in (4, 3):
            for bpm in TEMPI:
                jobs.append(("click", "click-%d-%05.1f-s%d" % (meter, bpm, seed), bpm, meter, seed))
    for draw in range(draws):
        for colour in NOISE_COLOURS:
            for level in NOISE_LEVELS:
                for seconds in NOISE_SECONDS:
                    jobs.append(("noise", "noise-%s-%02d-%02ds-d%d" % (colour, -level, seconds, draw),
                                 colour, level, seconds * 1000 + draw))
    return jobs


def render(job):
    (kind, name, a, b, seed), args = job
    path = os.path.join(args.out, name + ".wav")
    if os.path.exists(path):
        return
    if kind == "click":
        audio, beats, _, _ = make_click_track(7_000_000 + seed * 1000 + int(a) * 2 + b, a, b)
        with open(os.path.join(args.out, name + ".beats"), "w") as f:
            for t, pos in beats:
                f.write("%.6f\t%d\n" % (t, pos))
    else:
        rng = np.random.default_rng(8_000_000 + seed * 1000 + -b * 10 + NOISE_COLOURS.index(a))
        n = int((seed // 1000) * RATE)
        audio = np.stack([coloured_noise(rng, a, n) for _ in range(2)], axis=1) * 10 ** (b / 20)
    write_wav(path, audio)


def run_tool(tool, wav):
    out = subprocess.run(shlex.split(tool) + [wav], check=True, capture_output=True, text=True)
    rows = [line.split() for line in out.stdout.splitlines() if line.strip()]
    times = np.array([float(r[0]) for r in rows])
    bars = [int(r[2]) for r in rows if len(r) > 2]
    return times, bars


def track(job):
    (kind, name, a, b, seed), args = job
    times, bars = run_tool(args.beats_tool, os.path.join(args.out, name + ".wav"))
    longest = max(bars) if bars else 0
    if kind == "noise":
        return kind, name, a, b, len(times), float("nan"), 0, longest
    ratio = float(np.median(np.diff(times)) / (60.0 / a)) if len(times) >= 3 else float("nan")
    bar = max(set(bars), key=bars.count) if bars else 0
    return kind, name, a, b, len(times), ratio, bar, longest


def mix_music(job):
    """Beat F of a song clean and with pink noise 20 dB below its RMS level."""
    name, args = job
    import mir_eval
    src = os.path.join(args.music, name + ".wav")
    noisy = os.path.join(args.out, "music-" + name + ".wav")
    if not os.path.exists(noisy):
        audio, rate = read_wav(src)
        rng = np.random.default_rng(abs(hash(name)) % (2 ** 32))
        rms = np.sqrt(np.mean(audio ** 2))
        noise = np.stack([coloured_noise(rng, "pink", len(audio)) for _ in range(audio.shape[1])],
                         axis=1)
        noise *= rms * 10 ** (-20 / 20) / np.sqrt(np.mean(noise ** 2))
        write_wav(noisy, audio + noise)
    truth = np.loadtxt(os.path.join(args.music, name + ".beats"), ndmin=2)[:, 0]
    scores = []
    longest = 0
    for wav in (src, noisy):
        times, bars = run_tool(args.beats_tool, wav)
        longest = max([longest] + bars)
        scores.append(mir_eval.beat.f_measure(truth, times) if len(times) else 0.0)
    return name, scores[0], scores[1], longest


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--beats-tool", required=True)
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--seeds", type=int, default=3)
    p.add_argument("--draws", type=int, default=3)
    p.add_argument("--music", help="folder of NAME.wav and NAME.beats to mix with pink noise")
    p.add_argument("--no-generated", action="store_true", help="only the music with noise")
    p.add_argument("--out-tsv")
    args = p.parse_args()
    os.makedirs(args.out, exist_ok=True)
    jobs = [] if args.no_generated else [(j, args) for j in track_list(args.seeds, args.draws)]
    with Pool(args.jobs) as pool:
        pool.map(render, jobs)
        results = pool.map(track, jobs)
        music = []
        if args.music:
            names = sorted(f[:-4] for f in os.listdir(args.music)
                           if f.endswith(".wav") and os.path.exists(
                               os.path.join(args.music, f[:-4] + ".beats")))
            music = pool.map(mix_music, [(n, args) for n in names])

    if args.out_tsv:
        with open(args.out_tsv, "w") as f:
            f.write("kind\tname\ta\tb\tbeats\tratio\tbar\tlongest\n")
            for r in results:
                f.write("%s\t%s\t%s\t%s\t%d\t%.3f\t%d\t%d\n" % r)
            for r in music:
                f.write("music\t%s\t%.4f\t%.4f\t0\tnan\t0\t%d\n" % r)

    ok = True
    clicks = [r for r in results if r[0] == "click"]
    if clicks:
        right = [r for r in clicks if abs(r[5] - 1.0) <= TOLERANCE]
        threes = [r for r in clicks if r[3] == 3]
        in_three = [r for r in threes if r[6] == 3]
        print("metronome tracks at the true beat: %d of %d (%.1f %%); 3/4 in bars of three: "
              "%d of %d" % (len(right), len(clicks), 100.0 * len(right) / len(clicks),
                            len(in_three), len(threes)))
        missed = ["%s (%.2f)" % (r[1], r[5]) for r in clicks if abs(r[5] - 1.0) > TOLERANCE]
        print("not at the true beat: %s" % (", ".join(missed) or "none"))
        ok = ok and len(right) >= 0.95 * len(clicks) and len(in_three) >= 0.9 * len(threes)
    noise = [r for r in results if r[0] == "noise"]
    if noise:
        beaten = [r for r in noise if r[4] > 0]
        print("noise files with beats: %d of %d" % (len(beaten), len(noise)))
        for colour in NOISE_COLOURS:
            some = [r for r in beaten if r[2] == colour]
            print("  %s: %s" % (colour, ", ".join("%s (%d)" % (r[1], r[4]) for r in some) or "none"))
        ok = ok and not beaten
    if music:
        clean = np.mean([r[1] for r in music])
        noisy = np.mean([r[2] for r in music])
        worst = min(music, key=lambda r: r[2] - r[1])
        print("music with pink noise 20 dB below: beat F %.4f clean, %.4f with noise (%d songs); "
              "largest loss %s %.3f -> %.3f" % (clean, noisy, len(music), worst[0], worst[1],
                                                worst[2]))
        ok = ok and noisy >= clean - 0.02
    long_bars = [r[1] for r in results if r[7] > LONGEST_BAR] + \
        [r[0] for r in music if r[3] > LONGEST_BAR]
    print("beat lists with a bar longer than %d beats: %d%s" % (
        LONGEST_BAR, len(long_bars), (" (" + ", ".join(long_bars) + ")") if long_bars else ""))
    ok = ok and not long_bars
    print("goal: %s" % ("met" if ok else "not met"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
