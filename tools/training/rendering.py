"""Audio side of the training data, shared by make_dataset.py and midi_dataset.py.

WAV input and output (16-bit, 44.1 kHz), the fluidsynth call with its per-song
variations (gain, reverb, chorus), the training-only degradations of the
recording chain and the plain levelling used for validation and test songs.
The random draws happen in a fixed order, so a song's seed always gives the same
rendering.
"""

import os
import subprocess
import time
import wave

import numpy as np
from scipy import signal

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


def render_midi(rng, soundfont, mid, wav, timeout=None):
    """Renders a MIDI file with fluidsynth; returns the mix settings drawn from rng.
    fluidsynth renders until every voice is silent, so a note that is never
    released runs on: the timeout (seconds) bounds that."""
    reverb = rng.random() < 0.7
    chorus = rng.random() < 0.4
    gain = rng.uniform(0.3, 0.6)
    subprocess.run(["fluidsynth", "-ni", "-q", "-F", wav, "-T", "wav", "-O", "s16",
                    "-r", str(RATE), "-g", "%.2f" % gain,
                    "-R", "1" if reverb else "0", "-C", "1" if chorus else "0",
                    "-o", "synth.cpu-cores=1", "-o", "synth.polyphony=256",
                    # Loads only the samples the song plays: the same audio to the
                    # sample, with a fifth of the time spent unpacking soundfonts.
                    "-o", "synth.dynamic-sample-loading=1",
                    soundfont, mid], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=timeout)
    return {"reverb": bool(reverb), "chorus": bool(chorus), "gain": round(float(gain), 2)}


def level(rng, audio):
    """Validation and test songs: only a peak level of -6 to -1 dBFS."""
    peak = float(np.max(np.abs(audio))) or 1.0
    return audio * (10 ** (rng.uniform(-6, -1) / 20) / peak)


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
        noise = 10 ** (rng.uniform(-60, -35) / 20)
        audio = audio + rng.normal(0, noise, audio.shape).astype(np.float32)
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


def finish_song(rng, audio, args, base, tmp):
    """The last steps every song takes: degraded (with args.augment) or only levelled,
    written as a WAV (kept as base.wav with args.keep_audio) and analysed by the
    args.features tool into tmp. Returns the audio, the degradations, the path of
    the feature file, which the caller moves into place once its other files exist,
    and the time the features took (s)."""
    notes = []
    if args.augment:
        audio, notes = degrade(rng, audio, tmp)
    else:
        audio = level(rng, audio)
    wav = base + ".wav" if args.keep_audio else os.path.join(tmp, "song.wav")
    write_wav(wav, audio)
    features = os.path.join(tmp, "song.feat")
    start = time.time()
    subprocess.run([args.features, wav, features], check=True, stdout=subprocess.DEVNULL)
    return audio, notes, features, time.time() - start
