"""Plain steady songs made of synthesised timbres, with their exact beats.

Material much plainer than songgen's arrangements, of the kind simple test files
and beginners' loops are made of: a kick on every beat (a sine sweeping down from
130 to 50 Hz, a quarter of a second long), the bar's first beat louder than the
others by loudness alone, a short burst of white noise halfway between beats and a
three-note sine chord held through each bar, its root changing every bar. Nothing
but the loudness of the kick and the chord changes tells where a bar starts.

Used by steady_songs.py (the tracker's check on such songs) and make_dataset.py
(training songs of this kind).
"""

import math

import numpy as np

RATE = 44100
# Semitones above the key of the chord roots a bar may take (I, ii, iii, IV, V, vi).
ROOTS = [0, 2, 4, 5, 7, 9]


def kick(rate, level, f0=130.0, f1=50.0, length=0.25, decay=0.07):
    """A sine sweeping down exponentially from f0 to f1 Hz over length s, fading out."""
    n = int(length * rate)
    t = np.arange(n) / rate
    k = math.log(f1 / f0) / length
    phase = 2.0 * math.pi * f0 * (np.exp(k * t) - 1.0) / k
    envelope = np.exp(-t / decay) * np.minimum(1.0, t / 0.002)
    return (level * envelope * np.sin(phase)).astype(np.float64)


def hat(rng, rate, level, length=0.04, decay=0.01):
    """White noise with a fast decay."""
    n = int(length * rate)
    t = np.arange(n) / rate
    return level * np.exp(-t / decay) * rng.uniform(-1.0, 1.0, n)


def chord(rate, root_hz, seconds, level, minor=False, harmonics=1):
    """A triad (root, third, fifth) held for the given time; harmonics > 1 adds odd
    overtones at falling levels for a buzzier tone than plain sines."""
    n = int(seconds * rate)
    t = np.arange(n) / rate
    fade = np.minimum(1.0, np.minimum(t / 0.01, (seconds - t) / 0.02))
    fade = np.clip(fade, 0.0, 1.0)
    out = np.zeros(n)
    for semitones in (0.0, 3.0 if minor else 4.0, 7.0):
        f = root_hz * 2.0 ** (semitones / 12.0)
        for h in range(1, 2 * harmonics, 2):
            out += np.sin(2.0 * math.pi * f * h * t) / h
    return level * fade * out / 3.0


def add_at(buffer, start, signal):
    end = min(len(buffer), start + len(signal))
    if end > start >= 0:
        buffer[start:end] += signal[: end - start]


def make_plain_song(seed, bpm, meter, bars=16, accent=0.6, rate=RATE, lead_in=None):
    """Returns (stereo float32 samples of shape (n, 2), [(beat time, position in bar)]).

    accent is the level of the beats after the first of each bar (the first is 1.0);
    lead_in the silence before the first downbeat in seconds (drawn from the seed
    when None)."""
    rng = np.random.default_rng(seed)
    beat = 60.0 / bpm
    start = rng.uniform(0.1, 0.6) if lead_in is None else lead_in
    length = start + bars * meter * beat + 1.0
    mix = np.zeros(int(length * rate) + 1)
    key_hz = 220.0 * 2.0 ** (rng.integers(-5, 5) / 12.0)
    hat_level = rng.uniform(0.08, 0.2)
    chord_level = rng.uniform(0.1, 0.25)
    beats = []
    root = 0
    for b in range(bars):
        bar_start = start + b * meter * beat
        choices = [r for r in ROOTS if r != root]
        root = int(rng.choice(choices)) if b else 0
        add_at(mix, int(round(bar_start * rate)),
               chord(rate, key_hz * 2.0 ** (root / 12.0), meter * beat, chord_level))
        for q in range(meter):
            t = bar_start + q * beat
            beats.append((t, q + 1))
            add_at(mix, int(round(t * rate)), kick(rate, 1.0 if q == 0 else accent))
            add_at(mix, int(round((t + beat / 2.0) * rate)), hat(rng, rate, hat_level))
    mix *= 0.8 / max(1e-9, float(np.max(np.abs(mix))))
    stereo = np.stack([mix, mix], axis=1).astype(np.float32)
    return stereo, beats


def make_plain_training_song(seed, length_range=(30.0, 100.0), tempo_range=(60.0, 200.0)):
    """A training song of the same plain kind with its timbres, levels and layout drawn
    from the seed: returns (stereo float32 samples, beats, description)."""
    rng = np.random.default_rng(seed)
    bpm = math.exp(rng.uniform(math.log(tempo_range[0]), math.log(tempo_range[1])))
    meter = 3 if rng.random() < 0.5 else 4
    beat = 60.0 / bpm
    length = rng.uniform(*length_range)
    bars = max(4, int(length / (meter * beat)))
    start = rng.uniform(0.05, 2.0)
    accent = rng.uniform(0.25, 0.9)
    kick_shape = dict(f0=rng.uniform(90.0, 180.0), f1=rng.uniform(35.0, 70.0),
                      length=rng.uniform(0.12, 0.4), decay=rng.uniform(0.03, 0.12))
    hats = rng.choice(["between", "eighths", "none"], p=[0.6, 0.25, 0.15])
    hat_shape = dict(length=rng.uniform(0.02, 0.08), decay=rng.uniform(0.005, 0.03))
    hat_level = rng.uniform(0.05, 0.3)
    chord_level = rng.uniform(0.05, 0.4)
    harmonics = int(rng.choice([1, 1, 2, 3]))
    restrike = rng.random() < 0.25  # the chord struck again on every beat
    key_hz = 110.0 * 2.0 ** (rng.integers(0, 24) / 12.0)
    mix = np.zeros(int((start + bars * meter * beat + 1.0) * RATE) + 1)
    beats = []
    root = 0
    for b in range(bars):
        bar_start = start + b * meter * beat
        root = int(rng.choice([r for r in ROOTS if r != root])) if b else 0
        minor = root in (2, 4, 9)
        hz = key_hz * 2.0 ** (root / 12.0)
        if restrike:
            for q in range(meter):
                add_at(mix, int(round((bar_start + q * beat) * RATE)),
                       chord(RATE, hz, beat, chord_level, minor, harmonics))
        else:
            add_at(mix, int(round(bar_start * RATE)),
                   chord(RATE, hz, meter * beat, chord_level, minor, harmonics))
        for q in range(meter):
            t = bar_start + q * beat
            beats.append((t, q + 1))
            add_at(mix, int(round(t * RATE)), kick(RATE, 1.0 if q == 0 else accent, **kick_shape))
            if hats != "none":
                add_at(mix, int(round((t + beat / 2.0) * RATE)),
                       hat(rng, RATE, hat_level, **hat_shape))
            if hats == "eighths":
                add_at(mix, int(round(t * RATE)), hat(rng, RATE, 0.6 * hat_level, **hat_shape))
    mix *= 0.8 / max(1e-9, float(np.max(np.abs(mix))))
    stereo = np.stack([mix, mix], axis=1).astype(np.float32)
    meta = {"style": "plain", "drums": True, "meters": [meter], "tempo": round(bpm, 2),
            "tempo_mode": "steady", "accent": round(float(accent), 2), "hats": str(hats),
            "length": round(len(mix) / RATE, 3)}
    return stereo, beats, meta
