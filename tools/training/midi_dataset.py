#!/usr/bin/python3
"""Turns the real-song MIDI corpus into annotated song folders for training.

The beats and bar lines come from each file's own tempo map and time
signatures (ticks to seconds exactly through the tempo map; the beat is the
notated unit, a dotted one in compound meters). Transcribed files often have a
bar grid that disagrees with the music, so every file is checked before use:
note onsets must sit on the beat grid, the tempo must be plausible, the meter
one the tracker knows, and where crashes, kicks, bass and chord changes fall
must agree with the bar lines (a grid off by a whole number of beats
throughout is shifted; other disagreements drop the file).

Songs are split into training, validation and test by a hash of their path,
before any other choice. Each kept song gives one excerpt of 60-100 s, rendered
with fluidsynth (validation and test only in the soundfont training never uses,
levelled only; training with the degradations of make_dataset.py under
--augment), with the drum channel muted in about 30 % of the multi-instrument
songs (only where the bass and chord changes alone still show the bar;
--mute-drums draws every such song and keeps only those it could mute, and
--tempo-below keeps the songs slower than a tempo, for a set of slow songs
without drums). Each
song leaves NAME.beats, NAME.json, NAME.feat (and NAME.wav with --keep-audio)
like make_dataset.py; complete songs are skipped, so a run can be resumed. The
file's own text (track names, lyrics, markers) is never used.

Usage: midi_dataset.py --out DIR --split {train,val,test} --features PATH
                       --soundfont SF [SF ...] [--corpus DIR] [--augment]
                       [--keep-audio] [--limit N] [--jobs N]
                       [--mute-drums] [--tempo-below BPM] [--source groove|lakh-clean-midi]
       midi_dataset.py --check-only [--corpus DIR] [--summary FILE] [--jobs N]
       midi_dataset.py --show PATH [--corpus DIR]
       midi_dataset.py --self-test
"""

import argparse
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import time
from collections import Counter
from fractions import Fraction
from multiprocessing import Pool

import mido
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rendering import RATE, finish_song, read_wav, render_midi  # noqa: E402

CORPUS = "/work/shared/training-midi"
DRUM_CHANNEL = 9
CRASHES = (49, 57)
KICKS = (35, 36)
SNARES = (38, 40)
SUPPORTED_BEATS_PER_BAR = (2, 3, 4)
MIN_BPM, MAX_BPM = 50.0, 250.0
EXCERPT_SECONDS = (60.0, 100.0)
MUTE_DRUMS_SHARE = 0.3
# One bar position's phase evidence is clearly above another's when the other has
# less than this share of it (the bar-grid check and the muting check alike).
CLEAR_PHASE = 0.85


def song_hash(path):
    return hashlib.sha1(path.encode("utf-8")).hexdigest()


def split_of(path):
    """About 80/10/10 by song, from the path alone."""
    h = int(song_hash(path)[:8], 16) % 10
    return "test" if h == 0 else "val" if h == 1 else "train"


def song_name(path, source):
    return "%s-%s" % ("groove" if source == "groove" else "real", song_hash(path)[:8])


# ---------------------------------------------------------------------------
# Tempo map and beat grid


class TempoMap:
    """Ticks to seconds through the file's set_tempo events (500000 us per quarter
    before the first one)."""

    def __init__(self, tempos, tpb):
        self.tpb = tpb
        changes = [(0, 500000)]
        for tick, tempo in sorted(tempos, key=lambda e: e[0]):
            if tick == changes[-1][0]:
                changes[-1] = (tick, tempo)
            elif tempo != changes[-1][1]:
                changes.append((tick, tempo))
        self.ticks = np.array([c[0] for c in changes], dtype=np.float64)
        self.tempos = np.array([c[1] for c in changes], dtype=np.float64)
        seconds = [0.0]
        for i in range(1, len(changes)):
            seconds.append(seconds[-1] + (self.ticks[i] - self.ticks[i - 1]) * self.tempos[i - 1]
                           / (1e6 * tpb))
        self.seconds = np.array(seconds)

    def time(self, ticks):
        t = np.asarray(ticks, dtype=np.float64)
        i = np.searchsorted(self.ticks, t, side="right") - 1
        i = np.maximum(i, 0)
        return self.seconds[i] + (t - self.ticks[i]) * self.tempos[i] / (1e6 * self.tpb)

    def tick(self, seconds):
        s = np.asarray(seconds, dtype=np.float64)
        i = np.maximum(np.searchsorted(self.seconds, s, side="right") - 1, 0)
        return self.ticks[i] + (s - self.seconds[i]) * 1e6 * self.tpb / self.tempos[i]


def beat_unit(numerator, denominator):
    """Beats per bar and the beat's length in quarter notes for a time signature:
    the notated unit, a dotted one in compound meters (6/8, 9/8, 12/8)."""
    unit = Fraction(4, denominator)
    if numerator % 3 == 0 and numerator >= 6 and denominator >= 8:
        return numerator // 3, unit * 3
    return numerator, unit


def beat_grid(signatures, tpb, end_tick, tempo_map):
    """Beats from tick 0 to end_tick as (tick, position, beats per bar, quarters per
    beat); positions restart at every time-signature event. A first segment of
    at most one bar, shorter than the next meter's bar, is a pickup: its beats
    are counted back from the next bar line. x/2 meters whose half notes are
    slower than MIN_BPM are counted in quarter notes."""
    sigs = []
    for tick, num, den in sorted(signatures, key=lambda s: s[0]):
        if sigs and sigs[-1][0] == tick:
            sigs[-1] = (tick, num, den)
        else:
            sigs.append((tick, num, den))
    if not sigs or sigs[0][0] > 0:
        sigs.insert(0, (0, 4, 4))
    beats = []
    for k, (start, num, den) in enumerate(sigs):
        stop = sigs[k + 1][0] if k + 1 < len(sigs) else end_tick
        if stop <= start:
            continue
        bpb, unit = beat_unit(num, den)
        length = unit * tpb
        if den == 2 and stop - start >= length:
            span = float(tempo_map.time(min(stop, start + 8 * length)) - tempo_map.time(start))
            n = min(8, int((stop - start) / length))
            if n and span / n > 60.0 / MIN_BPM:
                bpb, unit, length = bpb * 2, unit / 2, length / 2
        count = int(-(-(stop - start) // length))  # beats starting before stop
        first = 0
        nbpb = beat_unit(sigs[1][1], sigs[1][2])[0] if len(sigs) > 1 else 0
        if k == 0 and count <= bpb and count < nbpb:
            first = nbpb - count
            bpb = nbpb
        for i in range(count):
            beats.append((start + i * length, (first + i) % bpb + 1, bpb, unit))
    return beats


# ---------------------------------------------------------------------------
# Reading a file


class Song:
    """What the checks and the renderer need of one MIDI file."""

    def __init__(self, path):
        mid = mido.MidiFile(path)
        if mid.type == 2:
            raise ValueError("MIDI type 2 (independent sequences)")
        if mid.ticks_per_beat <= 0:
            raise ValueError("no ticks per quarter note")
        self.tpb = mid.ticks_per_beat
        events = []
        for ti, track in enumerate(mid.tracks):
            tick = 0
            for j, msg in enumerate(track):
                tick += msg.time
                events.append((tick, ti, j, msg))
        events.sort(key=lambda e: (e[0], e[1], e[2]))
        self.events = [(e[0], e[3]) for e in events]
        tempos = [(t, m.tempo) for t, m in self.events if m.type == "set_tempo" and m.tempo > 0]
        self.signatures = [(t, m.numerator, m.denominator) for t, m in self.events
                           if m.type == "time_signature"]
        self.tempo_map = TempoMap(tempos, self.tpb)
        # Notes as (start tick, end tick, channel, pitch).
        notes = []
        sounding = {}
        for t, m in self.events:
            if m.type == "note_on" and m.velocity > 0:
                key = (m.channel, m.note)
                if key in sounding:
                    notes.append((sounding[key], t, m.channel, m.note))
                sounding[key] = t
            elif m.type == "note_off" or (m.type == "note_on" and m.velocity == 0):
                key = (m.channel, m.note)
                if key in sounding:
                    notes.append((sounding.pop(key), t, m.channel, m.note))
        last = self.events[-1][0] if self.events else 0
        for (ch, note), start in sounding.items():
            notes.append((start, max(last, start + 1), ch, note))
        if not notes:
            raise ValueError("no notes")
        notes.sort()
        self.notes = np.array(notes, dtype=np.int64)
        self.end_tick = int(self.notes[:, 1].max())
        self.beats = beat_grid(self.signatures, self.tpb, self.end_tick, self.tempo_map)
        self.beat_ticks = np.array([float(b[0]) for b in self.beats])
        self.beat_times = self.tempo_map.time(self.beat_ticks)
        self.positions = np.array([b[1] for b in self.beats])
        self.bpb = np.array([b[2] for b in self.beats])


# ---------------------------------------------------------------------------
# Checks


def beat_coordinates(song, ticks):
    """Fractional beat index of ticks (beat i at i.0)."""
    idx = np.arange(len(song.beat_ticks), dtype=np.float64)
    last = song.beat_ticks[-1] + (song.beat_ticks[-1] - song.beat_ticks[-2] if len(idx) > 1 else 1)
    return np.interp(ticks, np.append(song.beat_ticks, last), np.append(idx, len(idx)))


def cue_per_beat(song, first=0, last=None):
    """Per beat: crash, kick, snare onsets, bass changes and chord changes (0..1)."""
    n = len(song.beats)
    notes = song.notes
    coord = beat_coordinates(song, notes[:, 0].astype(np.float64))
    near = np.rint(coord).astype(np.int64)
    on_beat = np.abs(coord - near) <= 0.125
    drums = notes[:, 2] == DRUM_CHANNEL
    cues = {name: np.zeros(n) for name in ("crash", "kick", "snare", "bass", "chord")}
    for name, pitches in (("crash", CRASHES), ("kick", KICKS), ("snare", SNARES)):
        sel = drums & on_beat & np.isin(notes[:, 3], pitches) & (near < n)
        np.add.at(cues[name], near[sel], 1.0)
    # Chroma of what sounds within each beat (duration-weighted), from the pitched parts.
    chroma = np.zeros((n + 1, 12))
    bass = np.full(n + 1, -1)
    end_coord = beat_coordinates(song, notes[:, 1].astype(np.float64))
    for (s, e, ch, pitch), cs, ce in zip(notes, coord, end_coord):
        if ch == DRUM_CHANNEL:
            continue
        b = int(np.floor(cs + 0.125))
        while b < min(ce, n):
            overlap = min(ce, b + 1) - max(cs, b)
            if overlap > 0:
                chroma[b, pitch % 12] += overlap
            b += 1
    for (s, e, ch, pitch), cs in zip(notes, coord):
        if ch == DRUM_CHANNEL or pitch >= 55:
            continue
        b = int(np.rint(cs))
        if abs(cs - b) <= 0.125 and b < n and (bass[b] < 0 or pitch < bass[b]):
            bass[b] = pitch
    prev_bass = -1
    for b in range(n):
        if bass[b] >= 0:
            if prev_bass >= 0 and bass[b] % 12 != prev_bass % 12:
                cues["bass"][b] = 1.0
            prev_bass = bass[b]
    norms = np.linalg.norm(chroma, axis=1)
    for b in range(1, n):
        if norms[b] > 0 and norms[b - 1] > 0:
            cues["chord"][b] = max(0.0, 1.0 - chroma[b] @ chroma[b - 1] / (norms[b] * norms[b - 1]))
    return cues


def phase_evidence(song, cues, select):
    """For bars of the dominant length among the selected beats: per position, the
    share each cue puts there, averaged over cues with enough events. Index k
    says how strongly the music starts its bars k beats after the notated
    downbeat."""
    bpb = Counter(song.bpb[select].tolist()).most_common(1)[0][0]
    mask = select & (song.bpb == bpb)
    shares = []
    used = []
    for name, weight_min in (("crash", 4), ("kick", 16), ("bass", 8), ("chord", 4)):
        v = cues[name][mask]
        if v.sum() < weight_min:
            continue
        pos = song.positions[mask] - 1
        hist = np.array([v[pos == p].mean() if np.any(pos == p) else 0.0 for p in range(bpb)])
        if name == "kick" and bpb == 4:
            # Kicks on 1 and 3 alike are common: they tell 1/3 from 2/4, not 1 from 3.
            hist = (hist + np.roll(hist, 2)) / 2
        if hist.sum() <= 0:
            continue
        shares.append(hist / hist.sum())
        used.append(name)
    if not shares:
        return bpb, None, used
    return bpb, np.mean(shares, axis=0), used


def bar_heard_without_drums(song, cues, select, shift):
    """Whether the bass and chord changes of the selected beats alone start the bars
    where the (shifted) grid does, as clearly as the grid check asks of all cues.
    Where crashes and kicks carry the bar, muting them leaves audio whose bar
    phase cannot be told, so such an excerpt keeps its drums."""
    if not np.any(select):
        return False
    pitched = dict(cues, crash=np.zeros(len(cues["crash"])), kick=np.zeros(len(cues["kick"])))
    bpb, ev, _ = phase_evidence(song, pitched, select)
    if ev is None:
        return False
    downbeat = shift % bpb
    return bool(ev[downbeat] > 0 and np.delete(ev, downbeat).max() < CLEAR_PHASE * ev[downbeat])


def phase_shares(song, pitches=None):
    """Shares of note onsets (all notes, or the drum notes of the given pitches)
    within 0.1 beat of the beat and of the three other sixteenth positions.
    Beats carry the most onsets where the grid follows the music; a grid a
    fraction of a beat off, or one that does not follow an unquantised
    performance, does not show that."""
    notes = song.notes
    if pitches is not None:
        notes = notes[(notes[:, 2] == DRUM_CHANNEL) & np.isin(notes[:, 3], pitches)]
    coord = beat_coordinates(song, notes[:, 0].astype(np.float64))
    if len(coord) == 0:
        return [0.0] * 4
    frac = coord - np.floor(coord)
    dist = lambda c: np.abs((frac - c + 0.5) % 1.0 - 0.5)  # noqa: E731
    return [float(np.mean(dist(c) <= 0.1)) for c in (0.0, 0.25, 0.5, 0.75)]


def drifts_off_click(song, parts=16):
    """Whether the kicks and snares of some stretch of a take sit clearly off the
    beats (more than 0.2 beat on average where they are regular enough to say):
    a drummer who drifted from the click, or a take that starts off it."""
    notes = song.notes[(song.notes[:, 2] == DRUM_CHANNEL) & np.isin(song.notes[:, 3], KICKS + SNARES)]
    coord = beat_coordinates(song, notes[:, 0].astype(np.float64))
    for part in np.array_split(coord, parts):
        if len(part) < 8:
            continue
        mean = np.mean(np.exp(2j * np.pi * part))
        if abs(mean) >= 0.25 and abs(np.angle(mean)) / (2 * np.pi) > 0.2:
            return True
    return False


def choose_excerpt(song, rng, mute_drums):
    """An excerpt of 60-100 s (the whole song if shorter) starting a random share of
    a beat before a random beat, with enough sounding notes. Returns (start
    second, end second) or None."""
    length = rng.uniform(*EXCERPT_SECONDS)
    notes = song.notes if not mute_drums else song.notes[song.notes[:, 2] != DRUM_CHANNEL]
    if len(notes) == 0:
        return None
    starts = song.tempo_map.time(notes[:, 0])
    ends = song.tempo_map.time(notes[:, 1])
    music_start, music_end = float(starts.min()), float(ends.max())
    # Candidate beats: the excerpt must fit before the end of the music.
    bt = song.beat_times
    latest = max(music_start, music_end - length)
    cand = np.flatnonzero((bt >= music_start - 0.5) & (bt <= latest + 1e-9))
    if len(cand) == 0:
        cand = np.array([int(np.argmin(np.abs(bt - music_start)))])
    order = rng.permutation(cand)[:6]
    lead = rng.uniform(0.0, 1.0)
    for i in order:
        period = bt[i + 1] - bt[i] if i + 1 < len(bt) else bt[i] - bt[i - 1]
        start = max(0.0, bt[i] - lead * period)
        end = min(start + length, music_end + 0.5)
        # Sounding share over 0.5 s steps: mostly silent excerpts are skipped.
        grid = np.arange(start, end, 0.5)
        active = np.zeros(len(grid), dtype=bool)
        for s, e in zip(starts, ends):
            if e < start or s > end:
                continue
            active[(grid >= s - 0.25) & (grid <= e)] = True
        if len(grid) and active.mean() >= 0.8 and end - start >= 25.0:
            return start, end
    return None


def examine(job):
    """Reads and checks one corpus file; returns its record (status "ok" or the
    reason it is dropped) with everything the renderer needs."""
    path, source, corpus, mute_share = job
    rec = {"path": path, "source": source, "split": split_of(path), "name": song_name(path, source)}
    try:
        song = Song(os.path.join(corpus, path))
    except Exception as e:  # a broken file is a reason to drop it, never to stop
        rec.update(status="unreadable", detail=str(e)[:200])
        return rec
    n = len(song.beats)
    if n < 16:
        rec.update(status="too few beats", detail="%d" % n)
        return rec
    periods = np.diff(song.beat_times)
    bpm = 60.0 / np.maximum(periods, 1e-6)
    # Meter: the beats-per-bar of the notated bars, ignoring single odd bars.
    counts = Counter(song.bpb.tolist())
    unsupported = sum(c for b, c in counts.items() if b not in SUPPORTED_BEATS_PER_BAR)
    rec["meters"] = sorted(b for b in counts if counts[b] >= 8)
    rec["signatures"] = ["%d/%d" % (s[1], s[2]) for s in song.signatures][:20]
    rec["tempo_median"] = round(float(np.median(bpm)), 2)
    if unsupported > max(8, 0.05 * n):
        rec.update(status="unsupported meter", detail=",".join(sorted(set(rec["signatures"]))))
        return rec
    if not (MIN_BPM <= np.median(bpm) <= MAX_BPM):
        rec.update(status="implausible tempo", detail="median %.1f BPM" % np.median(bpm))
        return rec
    if np.mean((bpm < MIN_BPM * 0.8) | (bpm > MAX_BPM * 1.2)) > 0.05:
        rec.update(status="implausible tempo", detail="tempo map outside %.0f-%.0f BPM"
                   % (MIN_BPM * 0.8, MAX_BPM * 1.2))
        return rec
    # The drum takes' human sixteenths and ghost notes spread all onsets over the
    # beat, so they are judged by their kicks and snares, which mostly fall on beats.
    if source == "groove":
        shares = phase_shares(song, KICKS + SNARES)
        bad = shares[0] < max(shares[1:]) or drifts_off_click(song)
    else:
        shares = phase_shares(song)
        bad = shares[0] < 0.25 or shares[0] < 0.8 * max(shares[1:])
    rec["phase_shares"] = [round(x, 3) for x in shares]
    if bad:
        rec.update(status="notes off the beat grid",
                   detail="onsets at 0, 1/4, 1/2, 3/4 beat: %s" % " ".join("%.2f" % x for x in shares))
        return rec
    cues = cue_per_beat(song)
    everything = np.ones(n, dtype=bool)
    bpb, ev, used = phase_evidence(song, cues, everything)
    rec["evidence"] = None if ev is None else [round(float(x), 3) for x in ev]
    rec["cues"] = used
    shift = 0
    if ev is not None and bpb > 1:
        best = int(np.argmax(ev))
        if best != 0 and ev[0] < CLEAR_PHASE * ev[best]:
            # A constant offset is fixed only when both halves of the song show it
            # clearly and the song has one meter; anything else is dropped.
            halves = [np.arange(n) < n // 2, np.arange(n) >= n // 2]
            agree = True
            for h in halves:
                _, evh, _ = phase_evidence(song, cues, h)
                if evh is None or int(np.argmax(evh)) != best or evh[0] >= CLEAR_PHASE * evh[best]:
                    agree = False
            if agree and len(counts) == 1 and ev[best] >= 1.3 / bpb:
                shift = best
            else:
                rec.update(status="bar grid disagrees",
                           detail="evidence %s" % " ".join("%.2f" % x for x in ev))
                return rec
    rec["shift"] = shift
    rng = np.random.default_rng(int(song_hash(path)[8:16], 16))
    mute = source != "groove" and rng.random() < mute_share
    window = choose_excerpt(song, rng, mute)
    if window is None:
        rec.update(status="mostly silent")
        return rec
    sel = (song.beat_times >= window[0]) & (song.beat_times < window[1])
    if mute and not bar_heard_without_drums(song, cues, sel, shift):
        mute = False
    rec.update(status="ok", mute_drums=bool(mute), start=round(window[0], 6), end=round(window[1], 6),
               render_seed=int(song_hash(path)[16:24], 16))
    # The excerpt's own bar phase must agree too (a grid that slips part-way).
    if sel.sum() >= 16 and ev is not None:
        _, evx, _ = phase_evidence(song, cues, sel)
        if evx is not None:
            best = int(np.argmax(evx))
            if best != shift and evx[shift] < 0.7 * evx[best]:
                rec.update(status="bar grid disagrees",
                           detail="excerpt evidence %s" % " ".join("%.2f" % x for x in evx))
    return rec


def excerpt_truth(song, rec):
    """The excerpt's beats: (seconds from its start, position), shift applied."""
    start, end = rec["start"], rec["end"]
    out = []
    for t, pos, bpb in zip(song.beat_times, song.positions, song.bpb):
        if start - 1e-9 <= t < end - 0.01:
            p = (pos - 1 - rec["shift"]) % bpb + 1 if rec["shift"] else pos
            out.append((float(t - start), int(p), int(bpb)))
    return out


def write_excerpt_midi(song, rec, path):
    """The excerpt as a one-track MIDI file with the original ticks and tempo map:
    controller, program and pitch-bend state from before the start is replayed
    at tick 0; notes start only inside the excerpt; text events are left out."""
    start_tick = int(np.ceil(song.tempo_map.tick(rec["start"]) - 1e-6))
    end_tick = int(np.floor(song.tempo_map.tick(rec["end"])))
    mute = rec["mute_drums"]
    i = int(np.searchsorted(song.tempo_map.ticks, start_tick, side="right")) - 1
    track = mido.MidiTrack()
    # Exact start: a partial tick would shift every beat by up to one tick.
    out = [(0, mido.MetaMessage("set_tempo", tempo=int(song.tempo_map.tempos[i])))]
    bends = {}
    sounding = set()
    for t, m in song.events:
        if t > end_tick:
            break
        if m.is_meta:
            if m.type == "set_tempo" and t >= start_tick and m.tempo > 0:
                out.append((t - start_tick, m))
            continue
        if m.type == "sysex":
            out.append((max(t - start_tick, 0), m))
            continue
        if not hasattr(m, "channel") or (mute and m.channel == DRUM_CHANNEL):
            continue
        if m.type in ("note_on", "note_off"):
            key = (m.channel, m.note)
            if m.type == "note_on" and m.velocity > 0:
                if t >= start_tick:
                    sounding.add(key)
                    out.append((t - start_tick, m))
            elif key in sounding:
                sounding.discard(key)
                out.append((t - start_tick, m))
        elif t < start_tick:
            if m.type == "pitchwheel":
                bends[m.channel] = m
            elif m.type in ("control_change", "program_change"):
                out.append((0, m))
        else:
            out.append((t - start_tick, m))
    for m in bends.values():
        out.append((0, m))
    # Release everything at the end: fluidsynth renders until every voice has
    # died away, and a looped sample with its note still on never does.
    end = end_tick - start_tick + 1
    for ch in range(16):
        out.append((end, mido.Message("control_change", channel=ch, control=64, value=0)))
        out.append((end, mido.Message("control_change", channel=ch, control=123, value=0)))
        out.append((end, mido.Message("control_change", channel=ch, control=120, value=0)))
    out.sort(key=lambda e: e[0])
    # The tempo at the start applies from the excerpt's first tick; the start
    # itself lies up to one tick after rec["start"], which the truth accounts for.
    last = 0
    for t, m in out:
        track.append(m.copy(time=t - last))
        last = t
    track.append(mido.MetaMessage("end_of_track", time=song.tpb))
    mid = mido.MidiFile(type=0, ticks_per_beat=song.tpb)
    mid.tracks.append(track)
    mid.save(path)
    return float(song.tempo_map.time(start_tick))


def tempo_course(truth):
    times = np.array([t for t, _, _ in truth])
    bpm = 60.0 / np.diff(times)
    if len(bpm) < 2:
        return "steady", float(bpm[0]) if len(bpm) else 0.0
    ratio = bpm[1:] / bpm[:-1]
    if np.any(np.abs(np.log(ratio)) > np.log(1.1)):
        return "jump", float(bpm[0])
    if bpm.max() / bpm.min() > 1.04:
        return "drift", float(bpm[0])
    return "steady", float(bpm[0])


def render_one(job):
    rec, args = job
    base = os.path.join(args.out, rec["name"])
    if os.path.exists(base + ".feat") and os.path.exists(base + ".json"):
        return rec["name"], 0.0, 0.0, 0.0, "done before"
    if os.path.exists(base + ".skip"):
        return rec["name"], 0.0, 0.0, 0.0, "skipped before"
    t0 = time.time()
    song = Song(os.path.join(args.corpus, rec["path"]))
    rng = np.random.default_rng(rec["render_seed"])
    soundfont = args.soundfont[int(rng.integers(len(args.soundfont)))]
    with tempfile.TemporaryDirectory(dir=args.out) as tmp:
        mid = os.path.join(tmp, "song.mid")
        raw = os.path.join(tmp, "raw.wav")
        start = write_excerpt_midi(song, rec, mid)
        rec = dict(rec, start=start)
        truth = excerpt_truth(song, rec)
        duration = rec["end"] - start
        try:
            mix = render_midi(rng, soundfont, mid, raw, timeout=600)
        except (subprocess.TimeoutExpired, subprocess.CalledProcessError) as e:
            with open(base + ".skip", "w") as f:
                f.write("fluidsynth failed: %s\n" % type(e).__name__)
            return rec["name"], time.time() - t0, 0.0, 0.0, "render failed"
        audio = read_wav(raw)[: int(round(duration * RATE))]
        if len(audio) < int(round(duration * RATE)):
            audio = np.concatenate([audio, np.zeros((int(round(duration * RATE)) - len(audio),
                                                    audio.shape[1]), np.float32)])
        # Mostly silent audio (a muted part, an instrument the soundfont lacks).
        frames = audio[: len(audio) // RATE * RATE].reshape(-1, RATE, audio.shape[1])
        rms = np.sqrt(np.mean(frames.astype(np.float64) ** 2, axis=(1, 2)))
        if len(rms) == 0 or np.mean(rms < max(rms.max(), 1e-9) * 10 ** (-40 / 20)) > 0.2:
            with open(base + ".skip", "w") as f:
                f.write("mostly silent audio\n")
            return rec["name"], time.time() - t0, 0.0, 0.0, "silent"
        audio, notes, features, feature_seconds = finish_song(rng, audio, args, base, tmp)
        with open(base + ".beats", "w") as f:
            for t, pos, _ in truth:
                f.write("%.6f\t%d\n" % (t, pos))
        os.replace(features, base + ".feat")
        t2 = time.time()
        t1 = t2 - feature_seconds
    mode, tempo = tempo_course(truth)
    drums_in = song.notes[(song.notes[:, 2] == DRUM_CHANNEL)
                          & (song.tempo_map.time(song.notes[:, 0]) >= start)
                          & (song.tempo_map.time(song.notes[:, 0]) < rec["end"])]
    meters = sorted({b for _, _, b in truth})
    meta = {
        "source": rec["source"], "path": rec["path"], "split": rec["split"],
        "style": rec["source"], "drums": bool(not rec["mute_drums"] and len(drums_in) >= 8),
        "drums_muted": rec["mute_drums"],
        "meter": Counter(b for _, _, b in truth).most_common(1)[0][0], "meters": meters,
        "time_signatures": sorted(set(rec["signatures"])), "tempo": round(tempo, 2),
        "tempo_mode": mode, "grid_shift": rec["shift"],
        "excerpt_start": round(start, 6), "length": round(duration, 3),
        "soundfont": os.path.basename(soundfont), "reverb": mix["reverb"],
        "chorus": mix["chorus"], "gain": mix["gain"], "degradations": notes,
        "duration": round(len(audio) / RATE, 3),
    }
    with open(base + ".json", "w") as f:
        json.dump(meta, f)
    return rec["name"], t1 - t0, t2 - t1, duration, "made"


# ---------------------------------------------------------------------------
# Driver


def read_index(corpus):
    rows = []
    with open(os.path.join(corpus, "index.tsv")) as f:
        head = f.readline().rstrip("\n").split("\t")
        for line in f:
            r = dict(zip(head, line.rstrip("\n").split("\t")))
            rows.append((r["path"], r["source"]))
    # Deterministic order within a split: by hash, so --limit takes a fair sample.
    rows.sort(key=lambda r: song_hash(r[0]))
    return rows


def examine_all(rows, corpus, jobs, mute_share=MUTE_DRUMS_SHARE):
    with Pool(jobs) as pool:
        return pool.map(examine, [(p, s, corpus, mute_share) for p, s in rows], chunksize=4)


def write_summary(records, path):
    counts = Counter()
    for r in records:
        counts[(r["split"], r["source"], r["status"])] += 1
    lines = []
    statuses = sorted({r["status"] for r in records}, key=lambda s: (s != "ok", s))
    lines.append("%-26s %7s %7s %7s %7s %7s" % ("status", "train", "val", "test", "groove", "all"))
    for st in statuses:
        row = [sum(v for (sp, so, s), v in counts.items() if s == st and sp == split)
               for split in ("train", "val", "test")]
        g = sum(v for (sp, so, s), v in counts.items() if s == st and so == "groove")
        lines.append("%-26s %7d %7d %7d %7d %7d" % (st, row[0], row[1], row[2], g, sum(row)))
    fixed = sum(1 for r in records if r["status"] == "ok" and r.get("shift"))
    muted = sum(1 for r in records if r["status"] == "ok" and r.get("mute_drums"))
    lines.append("kept with the bar grid shifted: %d; kept with drums muted: %d" % (fixed, muted))
    text = "\n".join(lines)
    if path:
        with open(path, "w") as f:
            f.write(text + "\n\npath\tname\tsplit\tstatus\tshift\tmute\tdetail\tevidence\n")
            for r in records:
                f.write("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n" % (
                    r["path"], r["name"], r["split"], r["status"], r.get("shift", ""),
                    r.get("mute_drums", ""), r.get("detail", ""), r.get("evidence", "")))
    return text


def show(corpus, path, limit=64):
    """Prints a file's truth beside the drum hits and chord changes on each beat."""
    song = Song(os.path.join(corpus, path))
    rec = examine((path, "groove" if path.startswith("groove/") else "lakh-clean-midi", corpus))
    print(json.dumps({k: v for k, v in rec.items()}, default=str))
    cues = cue_per_beat(song)
    sigs = {int(t): "%d/%d" % (a, b) for t, a, b in song.signatures}
    print("%9s %4s %3s %5s %5s %5s %5s %6s  %s" % ("time s", "pos", "bpb", "crash", "kick",
                                                 "snare", "bass", "chord", "time signature"))
    first = int(np.searchsorted(song.beat_times, rec.get("start", 0.0)))
    for i in range(first, min(len(song.beats), first + limit)):
        print("%9.3f %4d %3d %5d %5d %5d %5d %6.2f  %s" % (
            song.beat_times[i], song.positions[i], song.bpb[i], cues["crash"][i], cues["kick"][i],
            cues["snare"][i], cues["bass"][i], cues["chord"][i],
            sigs.get(int(song.beat_ticks[i]), "")))
    for p in range(1, int(song.bpb.max()) + 1):
        m = song.positions == p
        print("position %d: %d beats, kicks %.2f, snares %.2f, crashes %.2f, chord change %.2f"
              % (p, m.sum(), cues["kick"][m].mean(), cues["snare"][m].mean(),
                 cues["crash"][m].mean(), cues["chord"][m].mean()))


def self_test():
    """Tempo map and meter change of a synthetic file against hand-computed times."""
    tpb = 480
    mid = mido.MidiFile(type=1, ticks_per_beat=tpb)
    meta = mido.MidiTrack()
    # 4/4 at 120 BPM for 2 bars (8 beats, 0.5 s each, 4 s), then 100 BPM (0.6 s per
    # quarter) from tick 3840; 6/8 from bar 3 (tick 3840): dotted quarter 0.9 s,
    # 2 beats per bar; at tick 3840 + 2 * 1440 = 6720 the tempo changes to 150 BPM
    # (dotted quarter 0.6 s) and the meter to 3/4 (quarter 0.4 s).
    meta.append(mido.MetaMessage("time_signature", numerator=4, denominator=4, time=0))
    meta.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
    meta.append(mido.MetaMessage("set_tempo", tempo=600000, time=3840))
    meta.append(mido.MetaMessage("time_signature", numerator=6, denominator=8, time=0))
    meta.append(mido.MetaMessage("set_tempo", tempo=400000, time=2880))
    meta.append(mido.MetaMessage("time_signature", numerator=3, denominator=4, time=0))
    mid.tracks.append(meta)
    notes = mido.MidiTrack()
    notes.append(mido.Message("note_on", channel=0, note=60, velocity=90, time=0))
    notes.append(mido.Message("note_off", channel=0, note=60, velocity=0, time=6720 + 6 * 480))
    mid.tracks.append(notes)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "t.mid")
        mid.save(path)
        song = Song(path)
    expected = [(0.5 * i, i % 4 + 1) for i in range(8)]
    expected += [(4.0 + 0.9 * i, i % 2 + 1) for i in range(4)]
    expected += [(7.6 + 0.4 * i, i % 3 + 1) for i in range(6)]
    got = list(zip(song.beat_times.tolist(), song.positions.tolist()))
    ok = len(got) == len(expected) and all(
        abs(a[0] - b[0]) < 1e-9 and a[1] == b[1] for a, b in zip(got, expected))
    # A pickup bar of one beat before 3/4 counts back from the next bar line.
    grid = beat_grid([(0, 1, 4), (480, 3, 4)], 480, 480 * 7, TempoMap([], 480))
    ok_pickup = [b[1] for b in grid] == [3, 1, 2, 3, 1, 2, 3]
    # Seconds back to ticks, used to cut excerpts.
    ok_inverse = abs(float(song.tempo_map.tick(7.6 + 0.4)) - (6720 + 480)) < 1e-6
    # Muting: the bar must still be told by bass and chords alone (16 bars of 4/4).
    bars = type("Bars", (), {"bpb": np.full(64, 4), "positions": np.tile([1, 2, 3, 4], 16)})
    everything = np.ones(64, dtype=bool)

    def heard(chords, crashes, shift=0):
        cues = {name: np.zeros(64) for name in ("crash", "kick", "snare", "bass", "chord")}
        cues["chord"][:] = np.tile(chords, 16)
        cues["crash"][:] = np.tile(crashes, 16)
        return bar_heard_without_drums(bars, cues, everything, shift)

    ok_mute = (heard([1, 0, 0, 0], [1, 0, 0, 0])  # chords change on the downbeat
               and not heard([1, 0, 1, 0], [1, 0, 0, 0])  # as often on 3: only crashes tell
               and not heard([0, 0, 0, 0], [1, 0, 0, 0])  # no pitched cue at all
               and heard([0, 0, 1, 0], [0, 0, 0, 0], shift=2)  # a grid shifted by two beats
               and not heard([1, 0, 0, 0], [0, 0, 0, 0], shift=2))
    for name, good in (("tempo and meter changes", ok), ("pickup bar", ok_pickup),
                       ("seconds to ticks", ok_inverse), ("bar heard without drums", ok_mute)):
        print("%-24s %s" % (name, "ok" if good else "FAILED"))
    if not ok:
        for a, b in zip(got, expected):
            print("  got %.6f %d, expected %.6f %d" % (a[0], a[1], b[0], b[1]))
    return 0 if ok and ok_pickup and ok_inverse and ok_mute else 1


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out")
    p.add_argument("--split", choices=("train", "val", "test"))
    p.add_argument("--features")
    p.add_argument("--soundfont", nargs="+")
    p.add_argument("--corpus", default=CORPUS)
    p.add_argument("--augment", action="store_true")
    p.add_argument("--keep-audio", action="store_true")
    p.add_argument("--limit", type=int, default=0)
    p.add_argument("--source", choices=("groove", "lakh-clean-midi"),
                   help="only the songs of this part of the corpus")
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--check-only", action="store_true")
    p.add_argument("--summary")
    p.add_argument("--show")
    p.add_argument("--self-test", action="store_true")
    p.add_argument("--mute-drums", action="store_true",
                   help="only songs rendered without their drums, drawing every song for it")
    p.add_argument("--tempo-below", type=float, default=0.0,
                   help="only songs whose median tempo is below this (BPM)")
    args = p.parse_args()
    if args.self_test:
        return self_test()
    if args.show:
        show(args.corpus, args.show)
        return 0
    rows = read_index(args.corpus)
    if args.check_only:
        records = examine_all(rows, args.corpus, args.jobs)
        print(write_summary(records, args.summary))
        return 0
    if not (args.out and args.split and args.features and args.soundfont):
        p.error("--out, --split, --features and --soundfont are needed to render")
    os.makedirs(args.out, exist_ok=True)
    rows = [r for r in rows if split_of(r[0]) == args.split
            and (not args.source or r[1] == args.source)]
    t0 = time.time()
    records = examine_all(rows, args.corpus, args.jobs,
                          1.0 if args.mute_drums else MUTE_DRUMS_SHARE)
    summary = write_summary(records, args.summary or os.path.join(
        args.out, "midi-checks-%s.tsv" % args.split))
    print(summary, flush=True)
    kept = [r for r in records if r["status"] == "ok"
            and (not args.mute_drums or r["mute_drums"])
            and (not args.tempo_below or r["tempo_median"] < args.tempo_below)]
    if args.limit:
        kept = kept[: args.limit]
    print("checks: %.0f s; rendering %d songs" % (time.time() - t0, len(kept)), flush=True)
    render = feat = audio = 0.0
    outcomes = Counter()
    with Pool(args.jobs) as pool:
        jobs = [(r, args) for r in kept]
        for i, (name, r, f, a, outcome) in enumerate(pool.imap_unordered(render_one, jobs)):
            render += r
            feat += f
            audio += a
            outcomes[outcome] += 1
            if (i + 1) % 20 == 0 or i + 1 == len(jobs):
                print("%d/%d songs (%s), %.0f s elapsed, %.0f s of audio (render %.0f s, features "
                      "%.0f s in all workers)" % (i + 1, len(jobs), ", ".join(
                          "%s %d" % kv for kv in sorted(outcomes.items())), time.time() - t0,
                          audio, render, feat), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
