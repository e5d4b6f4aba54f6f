"""Generates songs as MIDI together with their exact beat and downbeat times.

A song is first laid out as a list of beats (time, position in the bar) from its
sections, meters and tempo curve; every note is then placed at a fraction of a
beat, so the annotation is exact by construction. The MIDI file runs at a fixed
120 BPM with 960 ticks per quarter, so a tick is 1/1920 s and note times in
seconds map to ticks directly; the musical tempo lives only in the note times.
Timing jitter is applied to the notes, never to the annotation.
"""

import math

import mido
import numpy as np

TICKS_PER_SECOND = 1920
DRUM_CHANNEL = 9

# General MIDI drum notes.
KICK, RIM, SNARE, CLAP, HAT, PEDAL, OPEN = 36, 37, 38, 39, 42, 44, 46
CRASH, RIDE, TAMB, COWBELL, SHAKER = 49, 51, 54, 56, 70
TOM_LO, TOM_MID, TOM_HI, CONGA_HI, CONGA_LO, CLAVE = 45, 47, 50, 62, 64, 75

# Round tempi that sequencer-made music uses exactly; a share of the songs takes one
# of them, so that the network sees such steady tempi as often as real files have them.
DAW_TEMPI = [80, 85, 90, 95, 100, 105, 110, 115, 120, 120, 120, 124, 125, 126, 128, 128, 130,
             135, 140, 140, 145, 150, 160, 170, 174, 175, 180]
DAW_TEMPO_SHARE = 0.2

DRUM_STYLES = ["rock", "four", "funk", "shuffle", "half", "waltz", "bossa", "reggae", "ballad"]
# Drum-less arrangements; "folk" is a tune on soft-attack instruments (fiddle, flute,
# accordion) over a light accompaniment, where the beat lives in the melody's notes.
DRUMLESS = ["piano", "strings", "guitar", "choir", "organ", "folk"]

PIANOS = [0, 1, 2, 4, 5]
GUITARS = [24, 25, 26, 27, 28]
DIST_GUITARS = [29, 30]
BASSES = [32, 33, 34, 35, 38, 39]
STRINGS = [48, 49, 50]
PADS = [88, 89, 90, 91, 94, 95, 48, 52]
LEADS = [56, 61, 65, 66, 68, 71, 73, 80, 81, 11, 40, 22]
ORGANS = [16, 17, 19]
MALLETS = [8, 11, 12, 46]

MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]
PROGRESSIONS_MAJOR = [
    [0, 4, 5, 3], [5, 3, 0, 4], [0, 3, 4, 3], [1, 4, 0, 0], [0, 5, 3, 4],
    [0, 3, 0, 4], [0, 2, 3, 4], [3, 4, 0, 5], [0, 4, 5, 2, 3, 0, 3, 4], [0, 0, 3, 3, 4, 4, 0, 4],
]
PROGRESSIONS_MINOR = [
    [0, 5, 2, 6], [0, 3, 4, 0], [0, 6, 5, 4], [0, 3, 6, 2], [0, 5, 3, 4], [0, 0, 3, 4],
]


class Song:
    """Beats, notes and metadata of one generated song."""

    def __init__(self):
        self.beats = []  # (time, position in bar from 1)
        self.notes = []  # (channel, pitch, velocity, start s, end s)
        self.programs = []  # (time, channel, program)
        self.controls = []  # (time, channel, controller, value)
        self.meta = {}


def pick_tempo(rng):
    lo, hi = (80, 180) if rng.random() < 0.7 else (60, 240)
    return math.exp(rng.uniform(math.log(lo), math.log(hi)))


def beat_grid(rng, sections, tempo, length, steady=False):
    """Beat start times and bar positions of the sections, with the tempo curve.

    Returns the beat list and, per section, the index of its first beat."""
    song_beats = []
    starts = []
    t = rng.uniform(0.3, 1.5)
    mode = rng.choice(["steady", "drift", "jump"], p=[0.55, 0.28, 0.17])
    if steady:
        mode = "steady"
    bpm = tempo
    drift_sections = set()
    jump_section = None
    if mode == "drift":
        drift_sections = {int(rng.integers(0, len(sections)))}
        if rng.random() < 0.5:
            drift_sections.add(len(sections) - 1)
    if mode == "jump" and len(sections) > 2:
        jump_section = int(rng.integers(1, len(sections)))
    changes = []
    for si, sec in enumerate(sections):
        if si == jump_section:
            old = bpm
            factor = rng.choice([rng.uniform(0.7, 0.88), rng.uniform(1.14, 1.4)])
            bpm = min(240.0, max(60.0, bpm * factor))
            changes.append(("jump", round(t, 3), round(old, 1), round(bpm, 1)))
        nbeats = sec["bars"] * sec["meter"] + sec.get("pickup", 0)
        target = bpm
        if si in drift_sections:
            target = min(240.0, max(60.0, bpm * rng.uniform(0.8, 1.2)))
            changes.append(("drift", round(t, 3), round(bpm, 1), round(target, 1)))
        starts.append(len(song_beats))
        pos0 = sec["meter"] - sec.get("pickup", 0)
        for k in range(nbeats):
            cur = bpm + (target - bpm) * k / max(1, nbeats)
            song_beats.append([t, (pos0 + k) % sec["meter"] + 1, 60.0 / cur])
            t += 60.0 / cur
        bpm = target
    # The final downbeat on which the last chord sounds.
    song_beats.append([t, 1, 60.0 / bpm])
    return song_beats, starts, mode, changes


def plan_sections(rng, meter, tempo, length, drums, one_meter=False):
    """Sections (name, bars, meter, parts) until the song reaches its length."""
    sections = []
    bar_s = meter * 60.0 / tempo
    total = 0.0
    other = 3 if meter == 4 else 4
    change_meter = rng.random() < 0.12 and not one_meter
    intro_bars = int(rng.choice([2, 4, 4, 8]))
    sections.append({"name": "intro", "bars": intro_bars, "meter": meter})
    total += intro_bars * bar_s
    order = ["verse", "chorus", "verse", "chorus", "bridge", "chorus", "verse", "chorus"]
    i = 0
    while total < length - 2 * bar_s:
        name = order[i % len(order)]
        bars = int(rng.choice([4, 8, 8])) if name != "bridge" else int(rng.choice([4, 8]))
        m = meter
        if change_meter and name == "bridge":
            m = other
        sec_bar = m * 60.0 / tempo
        bars = max(2, min(bars, int((length - total) / sec_bar)))
        sections.append({"name": name, "bars": bars, "meter": m})
        total += bars * sec_bar
        i += 1
    if rng.random() < 0.35:
        sections[0]["pickup"] = int(rng.integers(1, meter))
    return sections


class Arranger:
    """Places the parts' notes on the beat grid with humanised timing."""

    def __init__(self, rng, song, beats, jitter):
        self.rng = rng
        self.song = song
        self.beats = beats
        self.jitter = jitter

    def time(self, beat, frac=0.0):
        b = self.beats[min(beat, len(self.beats) - 1)]
        return b[0] + frac * b[2]

    def note(self, ch, pitch, vel, beat, frac, dur_beats, human=True):
        start = self.time(beat, frac)
        end_beat = beat + frac + dur_beats
        whole = int(end_beat)
        end = self.time(whole, end_beat - whole) if whole < len(self.beats) else start + dur_beats * 0.5
        if human:
            start += float(np.clip(self.rng.normal(0, self.jitter), -2.5 * self.jitter, 2.5 * self.jitter))
        vel = int(np.clip(vel + self.rng.normal(0, 6), 12, 127))
        pitch = int(np.clip(pitch, 0, 127))
        if end <= start + 0.02:
            end = start + 0.02
        self.song.notes.append((ch, pitch, vel, max(0.0, start), end))


def chord_tones(key, scale, degree, seventh=False):
    root = key + scale[degree % 7] + 12 * (degree // 7)
    tones = [root, key + scale[(degree + 2) % 7] + 12 * ((degree + 2) // 7),
             key + scale[(degree + 4) % 7] + 12 * ((degree + 4) // 7)]
    if seventh:
        tones.append(key + scale[(degree + 6) % 7] + 12 * ((degree + 6) // 7))
    return tones


def drum_bar(arr, style, b0, meter, vel, fill, crash, density):
    """One bar of the drum part starting at beat index b0."""
    rng = arr.rng
    n = lambda p, v, beat, frac=0.0: arr.note(DRUM_CHANNEL, p, v, b0 + beat, frac, 0.25)
    if crash:
        n(CRASH, vel + 10, 0)
    last = meter - (2 if fill == 2 else 1) if fill else meter
    for beat in range(meter):
        if beat >= last:
            toms = [SNARE, TOM_HI, TOM_MID, TOM_LO]
            steps = 4 if rng.random() < 0.7 else 3
            for s in range(steps):
                n(toms[(beat * steps + s) % 4] if rng.random() < 0.7 else SNARE, vel - 5 + 4 * s, beat, s / steps)
            continue
        down = beat == 0
        if style == "rock":
            if down or (meter == 4 and beat == 2) or (meter == 3 and beat == 0):
                n(KICK, vel + 5, beat)
            if density > 0.5 and beat == meter - 2 and rng.random() < 0.4:
                n(KICK, vel - 10, beat, 0.5)
            if beat % 2 == 1 or (meter == 3 and beat == 2):
                n(SNARE, vel, beat)
            hat = RIDE if density > 0.8 else HAT
            n(hat, vel - 12 + (6 if down else 0), beat)
            n(hat, vel - 22, beat, 0.5)
        elif style == "four":
            n(KICK, vel + 5, beat)
            n(OPEN if density > 0.4 else HAT, vel - 15, beat, 0.5)
            if beat % 2 == 1:
                n(CLAP, vel - 3, beat)
            if density > 0.6:
                n(HAT, vel - 25, beat, 0.25)
                n(HAT, vel - 25, beat, 0.75)
        elif style == "funk":
            for s in range(4):
                n(HAT, vel - 18 + (8 if s == 0 else 0), beat, s / 4)
            if down:
                n(KICK, vel + 5, beat)
                n(KICK, vel - 8, beat, 0.75)
            if beat == 2 % meter and meter == 4:
                n(KICK, vel - 5, beat, 0.5)
            if beat % 2 == 1:
                n(SNARE, vel + 3, beat)
            elif rng.random() < 0.5:
                n(SNARE, vel - 40, beat, 0.75)
        elif style == "shuffle":
            n(RIDE, vel - 12, beat)
            n(RIDE, vel - 24, beat, 2 / 3)
            n(PEDAL, vel - 25, beat) if beat % 2 == 1 else None
            if down or (meter == 4 and beat == 2):
                n(KICK, vel - 2, beat)
            if beat % 2 == 1:
                n(SNARE, vel - 4, beat)
        elif style == "half":
            if down:
                n(KICK, vel + 5, beat)
                if rng.random() < 0.5:
                    n(KICK, vel - 10, beat, 0.5)
            if beat == meter // 2 + (1 if meter == 3 else 0):
                n(SNARE, vel + 3, beat)
            n(HAT, vel - 14, beat)
            n(HAT, vel - 24, beat, 0.5)
        elif style == "waltz":
            if down:
                n(KICK, vel, beat)
            else:
                n(SNARE if density > 0.5 else RIM, vel - 14, beat)
            n(HAT, vel - 20, beat)
        elif style == "bossa":
            if beat % 2 == 0:
                n(KICK, vel - 2, beat)
                n(KICK, vel - 12, beat, 0.75) if beat + 1 < meter else None
            n(SHAKER if density < 0.5 else HAT, vel - 20, beat)
            n(SHAKER if density < 0.5 else HAT, vel - 28, beat, 0.5)
            clave = {0: [0.0], 1: [0.5], 2: [0.5], 3: [0.0]} if meter == 4 else {0: [0.0], 1: [0.5], 2: [0.5]}
            for f in clave[beat]:
                n(RIM, vel - 10, beat, f)
        elif style == "reggae":
            one = meter // 2 if meter == 4 else 2
            if beat == one:
                n(KICK, vel + 2, beat)
                n(RIM if density < 0.5 else SNARE, vel - 2, beat)
            n(HAT, vel - 20, beat)
            n(HAT, vel - 26, beat, 0.5)
            if down and density > 0.6:
                n(KICK, vel - 12, beat)
        elif style == "ballad":
            if down:
                n(KICK, vel - 4, beat)
            if meter == 4 and beat == 2:
                n(SNARE if density > 0.5 else RIM, vel - 8, beat)
            if meter == 3 and beat == 1 and density > 0.5:
                n(RIM, vel - 14, beat)
            n(HAT if density > 0.3 else SHAKER, vel - 22, beat)
        if density > 0.75 and style in ("rock", "four", "funk") and rng.random() < 0.3:
            n(TAMB, vel - 25, beat, 0.5)


def make_song(seed, length_range=(30.0, 120.0), tempo=None, meter=None, drums=None,
              tempo_range=None):
    """One song; its layout depends only on the seed and the settings given.

    tempo, meter and drums, when given, fix those choices, and a given tempo also
    makes the song steady (one tempo, one meter throughout): the tempo sweep asks
    for such songs. tempo_range (lowest, highest BPM) draws the starting tempo
    log-uniformly from that range instead of the usual spread; the tempo may
    still change within the song."""
    rng = np.random.default_rng(seed)
    song = Song()
    length = rng.uniform(*length_range)
    fixed = tempo is not None
    drawn_drums = rng.random() > 0.25
    drums = drawn_drums if drums is None else bool(drums)
    style = str(rng.choice(DRUM_STYLES)) if drums else str(rng.choice(DRUMLESS))
    if meter == 4 and style == "waltz":
        style = "rock"
    if style == "waltz":
        drawn_meter = 3
    elif style in ("four", "funk", "reggae", "bossa", "half"):
        drawn_meter = 3 if rng.random() < 0.12 else 4
    else:
        drawn_meter = 3 if rng.random() < 0.4 else 4
    meter = drawn_meter if meter is None else int(meter)
    drawn_tempo = pick_tempo(rng)
    if not fixed:
        tempo = drawn_tempo
        if rng.random() < DAW_TEMPO_SHARE:
            # Produced music sits on a few round tempi, often exactly.
            tempo = float(rng.choice(DAW_TEMPI))
        if tempo_range is not None:
            lo, hi = tempo_range
            tempo = math.exp(rng.uniform(math.log(lo), math.log(hi)))
        if style == "shuffle" and tempo > 200:
            tempo = rng.uniform(100, 180)
    sections = plan_sections(rng, meter, tempo, length, drums, fixed)
    beats, starts, mode, changes = beat_grid(rng, sections, tempo, length, fixed)
    jitter = rng.uniform(0.0, 0.010)
    arr = Arranger(rng, song, beats, jitter)

    key = int(rng.integers(0, 12))
    minor = rng.random() < 0.35
    scale = MINOR if minor else MAJOR
    progs = PROGRESSIONS_MINOR if minor else PROGRESSIONS_MAJOR
    verse_prog = progs[int(rng.integers(len(progs)))]
    chorus_prog = progs[int(rng.integers(len(progs)))]
    bridge_prog = progs[int(rng.integers(len(progs)))]
    two_bar_chords = rng.random() < 0.15

    # Channels: 0 bass, 1 comp, 2 pad, 3 melody, 4 arpeggio, 9 drums.
    if style in DRUM_STYLES:
        bass_prog = int(rng.choice(BASSES))
        comp_prog = int(rng.choice(PIANOS + GUITARS + ORGANS + (DIST_GUITARS if style == "rock" else [])))
        pad_prog = int(rng.choice(PADS))
        lead_prog = int(rng.choice(LEADS))
        arp_prog = int(rng.choice(PIANOS + MALLETS + GUITARS))
    elif style == "piano":
        bass_prog = comp_prog = arp_prog = lead_prog = int(rng.choice(PIANOS))
        pad_prog = int(rng.choice(STRINGS))
    elif style == "strings":
        bass_prog, comp_prog, pad_prog, lead_prog = 42, int(rng.choice([48, 49, 41])), 49, 40
        arp_prog = int(rng.choice([45, 46, 48]))
    elif style == "guitar":
        bass_prog = comp_prog = arp_prog = int(rng.choice([24, 25]))
        pad_prog = int(rng.choice(STRINGS))
        lead_prog = int(rng.choice([24, 25, 73, 40]))
    elif style == "choir":
        bass_prog, comp_prog, pad_prog, lead_prog = 43, 52, 53, int(rng.choice([52, 53, 54]))
        arp_prog = int(rng.choice([46, 0, 52]))
    elif style == "folk":
        bass_prog = int(rng.choice([32, 42, 43]))
        comp_prog = int(rng.choice([21, 23, 24, 25, 46]))
        pad_prog = int(rng.choice([48, 49, 21]))
        lead_prog = int(rng.choice([40, 110, 73, 72, 21, 22, 41]))
        arp_prog = int(rng.choice([40, 73, 21]))
    else:
        bass_prog = comp_prog = pad_prog = arp_prog = int(rng.choice(ORGANS + [19, 20, 21]))
        lead_prog = int(rng.choice(LEADS))
    for ch, prog in ((0, bass_prog), (1, comp_prog), (2, pad_prog), (3, lead_prog), (4, arp_prog)):
        song.programs.append((0.0, ch, prog))
    for ch in (0, 1, 2, 3, 4, 9):
        song.controls.append((0.0, ch, 7, int(rng.integers(70, 120))))
        song.controls.append((0.0, ch, 10, int(np.clip(64 + rng.normal(0, 25), 10, 118))))
        song.controls.append((0.0, ch, 91, int(rng.integers(0, 90))))
        song.controls.append((0.0, ch, 93, int(rng.integers(0, 50))))
    song.controls.append((0.0, 0, 7, int(rng.integers(95, 125))))

    comp_styles = ["block", "halves", "strum", "offbeat", "arp", "bossa", "pad"]
    drum_intro = rng.random() < 0.5
    base_vel = int(rng.integers(70, 100))
    melody_octave = 60 + key + (12 if rng.random() < 0.3 else 0)
    has_bass = style not in ("guitar",) or rng.random() < 0.5

    for si, sec in enumerate(sections):
        meter_s = sec["meter"]
        name = sec["name"]
        b_start = starts[si] + sec.get("pickup", 0)
        prog = {"intro": verse_prog, "verse": verse_prog, "chorus": chorus_prog, "bridge": bridge_prog}[name]
        density = {"intro": 0.3, "verse": 0.5, "chorus": 0.85, "bridge": 0.6}[name] + rng.uniform(-0.2, 0.2)
        use_drums = drums and (name != "intro" or drum_intro)
        use_bass = has_bass and (name != "intro" or rng.random() < 0.4)
        use_melody = name != "intro" or rng.random() < 0.3
        use_pad = rng.random() < (0.7 if name == "chorus" else 0.35)
        use_arp = rng.random() < 0.35
        if style in DRUM_STYLES:
            comp = {"reggae": "offbeat", "bossa": "bossa", "waltz": "waltz"}.get(style, str(rng.choice(comp_styles)))
        else:
            comp = str(rng.choice(["block", "arp", "pad", "halves", "arp"]))
            if meter_s == 3 and rng.random() < 0.5:
                comp = "waltz"
        if comp == "waltz" and meter_s != 3:
            comp = "halves"
        if name == "intro" and not use_bass and not use_drums and comp == "offbeat":
            comp = "block"
        if sec.get("pickup", 0):
            # The pickup: a short melodic lead-in before the first downbeat.
            for k in range(sec["pickup"]):
                arr.note(3, melody_octave + scale[(4 + k) % 7], base_vel - 10, starts[si] + k, 0.0, 0.9)
        sec_vel = base_vel + (8 if name == "chorus" else 0)
        motif = [int(v) for v in rng.integers(-3, 5, size=8)]
        rhythm_pool = [[0, 1], [0, 0.5, 1, 1.5], [0, 1.5], [0, 0.5], [0, 0.75, 1.5], [0]]
        for bar in range(sec["bars"]):
            b0 = b_start + bar * meter_s
            ci = (bar // 2) if two_bar_chords else bar
            degree = prog[ci % len(prog)]
            tones = chord_tones(key, scale, degree, seventh=rng.random() < 0.2)
            root = tones[0]
            phrase_len = 8 if sec["bars"] >= 8 and rng.random() < 0.5 else 4
            phrase_end = (bar + 1) % phrase_len == 0
            # Drums
            if use_drums:
                fill = (1 if rng.random() < 0.7 else 2) if phrase_end and rng.random() < 0.55 else 0
                crash = bar == 0 and name in ("chorus", "verse", "bridge") or (bar % 8 == 0 and rng.random() < 0.3)
                drum_bar(arr, style, b0, meter_s, sec_vel, fill, crash, density)
            # Bass: root with emphasis on the downbeat.
            if use_bass:
                bass = 36 + (root - 36) % 12
                if style in ("piano", "guitar") and bass < 40:
                    bass += 12
                if style == "shuffle" or (style in ("strings", "choir") and rng.random() < 0.3):
                    walk = [bass, bass + 4 if not minor else bass + 3, bass + 7, bass + 9]
                    for k in range(meter_s):
                        arr.note(0, walk[k % 4], sec_vel + (15 if k == 0 else 0), b0 + k, 0.0, 0.9)
                elif style == "funk":
                    for f, o, d in ((0, 0, 0.4), (0.75, 12, 0.2), (1.5, 0, 0.3), (2.5, 7, 0.3), (3.25, 12, 0.2)):
                        if f < meter_s:
                            arr.note(0, bass + o, sec_vel + (15 if f == 0 else -5), b0 + int(f), f - int(f), d)
                elif style == "four":
                    arr.note(0, bass, sec_vel + 12, b0, 0.0, 0.4)
                    for k in range(meter_s):
                        arr.note(0, bass + 12 * (k % 2), sec_vel - 5, b0 + k, 0.5, 0.4)
                elif style == "reggae":
                    arr.note(0, bass, sec_vel + 12, b0, 0.0, 1.4)
                    arr.note(0, bass + 7, sec_vel - 2, b0 + meter_s - 2, 0.5, 0.4)
                    arr.note(0, bass + 5, sec_vel - 2, b0 + meter_s - 1, 0.0, 0.8)
                elif style in ("rock", "half") and density > 0.5:
                    for k in range(meter_s * 2):
                        arr.note(0, bass, sec_vel + (15 if k == 0 else -6), b0 + k // 2, (k % 2) * 0.5, 0.45)
                elif style == "bossa":
                    for f, o in ((0, 0), (1.5, 7), (2, 7), (3.5, 0)):
                        if f < meter_s:
                            arr.note(0, bass + o, sec_vel + (12 if f == 0 else -4), b0 + int(f), f - int(f), 0.45)
                elif meter_s == 3 and style != "rock":
                    arr.note(0, bass, sec_vel + 15, b0, 0.0, 0.95 if rng.random() < 0.7 else 2.9)
                else:
                    arr.note(0, bass, sec_vel + 15, b0, 0.0, meter_s / 2 - 0.1)
                    arr.note(0, bass + (7 if rng.random() < 0.5 else 0), sec_vel - 3, b0 + meter_s // 2 + (meter_s % 2), 0.0, 0.9)
            # Comping chords.
            voicing = [60 + (t - 60) % 12 for t in tones]
            vel_c = sec_vel - 12
            if comp == "block":
                for k in range(meter_s):
                    for p in voicing:
                        arr.note(1, p, vel_c + (10 if k == 0 else 0), b0 + k, 0.0, 0.85)
            elif comp == "halves":
                for k in range(0, meter_s, 2):
                    for p in voicing:
                        arr.note(1, p, vel_c + (10 if k == 0 else 0), b0 + k, 0.0, min(2, meter_s - k) - 0.1)
            elif comp == "strum":
                for k in range(meter_s * 2):
                    for i, p in enumerate(voicing):
                        arr.note(1, p - 12, vel_c + (12 if k == 0 else 0) - (k % 2) * 8, b0 + k // 2, (k % 2) * 0.5 + 0.01 * i, 0.45)
            elif comp == "offbeat":
                for k in range(meter_s):
                    for p in voicing:
                        arr.note(1, p, vel_c, b0 + k, 0.5, 0.3)
            elif comp == "waltz":
                arr.note(1, voicing[0] - 12, vel_c + 10, b0, 0.0, 0.9)
                for k in (1, 2):
                    for p in voicing:
                        arr.note(1, p, vel_c - 4, b0 + k, 0.0, 0.6)
            elif comp == "bossa":
                for f in (0, 1.5, 2.5, 3.0) if meter_s == 4 else (0, 1.5, 2.5):
                    for p in voicing:
                        arr.note(1, p, vel_c + (8 if f == 0 else 0), b0 + int(f), f - int(f), 0.4)
            elif comp == "arp":
                steps = 2 if rng.random() < 0.6 else 4
                pattern = voicing + [voicing[0] + 12]
                for k in range(meter_s * steps):
                    p = pattern[[0, 1, 2, 3, 2, 1][k % 6] if steps == 2 else k % 4]
                    arr.note(1, p, vel_c + (14 if k == 0 else 0), b0 + k // steps, (k % steps) / steps, 1.0 / steps + 0.3)
            if comp == "pad" or use_pad:
                for p in voicing:
                    arr.note(2, p - (12 if rng.random() < 0.3 else 0), vel_c - 5, b0, 0.0, meter_s - 0.05, human=False)
            if use_arp and comp != "arp":
                pattern = voicing + [voicing[0] + 12]
                for k in range(meter_s * 2):
                    arr.note(4, pattern[k % 4] + 12, vel_c - 8 + (10 if k == 0 else 0), b0 + k // 2, (k % 2) * 0.5, 0.4)
            # Melody: a motif per phrase, chord tones on strong beats, a rest at phrase ends.
            if use_melody and not (phrase_end and rng.random() < 0.6):
                pos = 0.0
                while pos < meter_s - 0.01:
                    beat = int(pos)
                    frac = pos - beat
                    rh = rhythm_pool[int(rng.integers(len(rhythm_pool)))]
                    step = (rh[1] - rh[0]) if len(rh) > 1 else 1.0
                    step = min(step if step > 0 else 1.0, meter_s - pos)
                    if frac == 0.0 and beat == 0:
                        p = tones[int(rng.integers(3))]
                        p = melody_octave + (p - melody_octave) % 12
                    else:
                        idx = motif[(bar * 4 + beat) % len(motif)] + int(rng.integers(-1, 2))
                        p = melody_octave + scale[idx % 7] + 12 * (idx // 7)
                    if rng.random() > 0.12 or (beat == 0 and frac == 0.0):
                        arr.note(3, p, sec_vel - 4 + (10 if beat == 0 and frac == 0.0 else 0), b0 + beat, frac, step * 0.9)
                    pos += step
    # Final chord on the closing downbeat.
    last = len(beats) - 1
    tones = chord_tones(key, scale, 0)
    for p in tones:
        arr.note(1, 60 + (p - 60) % 12, base_vel, last, 0.0, 2.0)
    arr.note(0, 36 + (tones[0] - 36) % 12, base_vel + 10, last, 0.0, 2.0)
    if drums:
        arr.note(DRUM_CHANNEL, CRASH, base_vel + 10, last, 0.0, 1.0)
        arr.note(DRUM_CHANNEL, KICK, base_vel + 10, last, 0.0, 1.0)

    song.beats = [(round(b[0], 6), int(b[1])) for b in beats]
    meters = sorted({s["meter"] for s in sections})
    song.meta = {
        "seed": int(seed), "style": style, "drums": bool(drums), "meter": int(meter),
        "meters": meters, "tempo": round(float(tempo), 2), "tempo_mode": str(mode),
        "tempo_changes": changes, "pickup": int(sections[0].get("pickup", 0)),
        "jitter_ms": round(jitter * 1000, 2), "length": round(beats[-1][0] + 2.5, 2),
    }
    return song


def write_midi(song, path):
    """Type-1 MIDI at 120 BPM, 960 ticks per quarter: one tick per 1/1920 s."""
    events = []
    for t, ch, prog in song.programs:
        events.append((t, 0, mido.Message("program_change", channel=ch, program=prog)))
    for t, ch, cc, val in song.controls:
        events.append((t, 0, mido.Message("control_change", channel=ch, control=cc, value=val)))
    for ch, pitch, vel, start, end in song.notes:
        events.append((start, 2, mido.Message("note_on", channel=ch, note=pitch, velocity=vel)))
        events.append((end, 1, mido.Message("note_off", channel=ch, note=pitch, velocity=0)))
    events.sort(key=lambda e: (e[0], e[1]))
    mid = mido.MidiFile(type=1, ticks_per_beat=960)
    meta = mido.MidiTrack()
    meta.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
    mid.tracks.append(meta)
    track = mido.MidiTrack()
    last = 0
    for t, _, msg in events:
        tick = int(round(t * TICKS_PER_SECOND))
        track.append(msg.copy(time=tick - last))
        last = tick
    track.append(mido.MetaMessage("end_of_track", time=TICKS_PER_SECOND * 2))
    mid.tracks.append(track)
    mid.save(path)


def write_beats(song, path):
    """One beat per line: time in seconds and position in the bar (1 = downbeat)."""
    with open(path, "w") as f:
        for t, pos in song.beats:
            f.write("%.6f\t%d\n" % (t, pos))
