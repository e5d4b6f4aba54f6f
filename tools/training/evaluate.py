#!/usr/bin/python3
"""Measures the whole beat tracker against annotated audio, beside aubio.

For every NAME.wav with NAME.beats (time and position in bar per line) in the
folder, runs pendrel-beats (the tracker through its plain functions, as the
application uses it) and `aubio beat`, then scores both with mir_eval: beat
F-measure (+-70 ms), CMLt and AMLt, and for the tracker the downbeat
F-measure. No part of the songs is skipped (no trimming of the first seconds).
The figures are also broken down by the metrical level the tracker chose (its
median beat interval against the true one), and, when NAME.json holds the
generator's metadata, by meter, tempo band and with or without drums.

Songs whose length lies outside --min-duration ... --max-duration are left out
(the generator's tempo changes can stretch a song past its planned length).

Usage: evaluate.py FOLDER --beats-tool PATH/pendrel-beats [--jobs N]
                   [--min-duration S] [--max-duration S]
                   [--out RESULTS.tsv] [--show NAME ...]
"""

import argparse
import glob
import json
import os
import subprocess
import wave
from multiprocessing import Pool

import mir_eval
import numpy as np


def load_truth(path):
    data = np.loadtxt(path, ndmin=2)
    return data[:, 0], data[:, 1].astype(int)


def run_tools(job):
    wav, tool = job
    out = subprocess.run([tool, wav], check=True, capture_output=True, text=True).stdout
    ours = np.array([[float(v) for v in line.split()] for line in out.splitlines()]).reshape(-1, 3)
    out = subprocess.run(["aubio", "beat", wav], check=True, capture_output=True, text=True).stdout
    aubio = np.array([float(line.split()[0]) for line in out.splitlines() if line.strip()])
    return wav, ours, aubio


def offset_and_phase(times, pos, ours):
    """Mean signed error (ms) of the tracked beats within 70 ms of a true beat, and
    whether the bar phase is off: most tracked downbeats that hit a true beat hit one
    that is not a downbeat (NaN and False with fewer than four such downbeats)."""
    errors = []
    down_positions = []
    for t, p in ours[:, :2]:
        j = int(np.argmin(np.abs(times - t))) if len(times) else -1
        if j >= 0 and abs(times[j] - t) <= 0.07:
            errors.append(t - times[j])
            if p == 1:
                down_positions.append(pos[j])
    offset = 1000.0 * float(np.mean(errors)) if errors else float("nan")
    phase_off = False
    if len(down_positions) >= 4:
        values, counts = np.unique(down_positions, return_counts=True)
        phase_off = bool(values[np.argmax(counts)] != 1)
    return offset, phase_off


LEVELS = [("true tempo", 1.0), ("twice the tempo", 2.0), ("half the tempo", 0.5),
          ("3:2 or 2:3", 1.5), ("3:2 or 2:3", 2.0 / 3.0), ("three or four times", 3.0),
          ("three or four times", 4.0), ("a third or a quarter", 1.0 / 3.0),
          ("a third or a quarter", 0.25)]


def level(times, est):
    """The metrical level of the tracked beats against the true ones: the ratio of the
    median true beat interval to the median tracked one, named when it lies within 8 %
    of a simple ratio ("other" otherwise, and when either side has fewer than 2 beats)."""
    if len(times) < 2 or len(est) < 2:
        return "other"
    ratio = float(np.median(np.diff(times)) / np.median(np.diff(est)))
    for name, value in LEVELS:
        if abs(np.log(ratio / value)) < np.log(1.08):
            return name
    return "other"


def scores(times, pos, ours, aubio):
    est = ours[:, 0]
    cml = mir_eval.beat.continuity(times, est)
    offset, phase_off = offset_and_phase(times, pos, ours)
    return {
        "beat_f": mir_eval.beat.f_measure(times, est),
        "cmlt": cml[1],
        "amlt": cml[3],
        "downbeat_f": mir_eval.beat.f_measure(times[pos == 1], est[ours[:, 1] == 1]),
        "offset_ms": offset,
        "phase_off": float(phase_off),
        "aubio_f": mir_eval.beat.f_measure(times, aubio),
        "aubio_amlt": mir_eval.beat.continuity(times, aubio)[3] if len(aubio) > 1 else 0.0,
        "level": level(times, est),
    }


COLUMNS = ["beat_f", "cmlt", "amlt", "downbeat_f", "offset_ms", "phase_off", "aubio_f",
           "aubio_amlt"]


def table(title, groups):
    print("\n%s" % title)
    print("%-22s %5s %7s %7s %7s %7s %9s %9s %9s %9s" % (
        "", "songs", "beat F", "CMLt", "AMLt", "down F", "offset ms", "phase off", "aubio F",
        "aubio AMLt"))
    for name, rows in groups:
        if not rows:
            continue
        m = {c: np.nanmean([r[c] for r in rows]) for c in COLUMNS}
        print("%-22s %5d %7.3f %7.3f %7.3f %7.3f %9.1f %8.0f%% %9.3f %9.3f" % (
            name, len(rows), m["beat_f"], m["cmlt"], m["amlt"], m["downbeat_f"], m["offset_ms"],
            100.0 * m["phase_off"], m["aubio_f"], m["aubio_amlt"]))


def tempo_band(t):
    return "60-90" if t < 90 else "90-130" if t < 130 else "130-180" if t < 180 else "180-240"


def show(name, times, pos, ours, meta):
    print("\n%s: %s" % (os.path.basename(name), json.dumps(meta)))
    print("%10s %4s   %10s %4s  %8s" % ("truth s", "pos", "tracker s", "pos", "diff ms"))
    j = 0
    for t, p in zip(times, pos):
        if len(ours) == 0:
            break
        j = int(np.argmin(np.abs(ours[:, 0] - t)))
        o = ours[j]
        hit = abs(o[0] - t) <= 0.07
        print("%10.3f %4d   %10s %4s  %8s" % (t, p, "%.3f" % o[0] if hit else "-",
                                             "%d" % o[1] if hit else "", "%+.0f" % ((o[0] - t) * 1000) if hit else ""))
    extra = [o for o in ours if np.min(np.abs(times - o[0])) > 0.07]
    print("tracker beats with no true beat within 70 ms: %d%s" % (
        len(extra), "" if not extra else " (%s)" % ", ".join("%.2f" % o[0] for o in extra[:20])))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("folder")
    ap.add_argument("--beats-tool", required=True)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--min-duration", type=float, default=30.0)
    ap.add_argument("--max-duration", type=float, default=120.0)
    ap.add_argument("--out")
    ap.add_argument("--show", nargs="*", default=[])
    args = ap.parse_args()

    def duration(wav):
        with wave.open(wav, "rb") as w:
            return w.getnframes() / w.getframerate()

    wavs = sorted(w for w in glob.glob(os.path.join(args.folder, "*.wav"))
                  if os.path.exists(w[:-4] + ".beats")
                  and args.min_duration <= duration(w) <= args.max_duration)
    with Pool(args.jobs) as pool:
        results = pool.map(run_tools, [(w, args.beats_tool) for w in wavs])
    rows = []
    for wav, ours, aubio in results:
        base = wav[:-4]
        times, pos = load_truth(base + ".beats")
        meta = {}
        if os.path.exists(base + ".json"):
            with open(base + ".json") as f:
                meta = json.load(f)
        row = scores(times, pos, ours, aubio)
        row.update({"name": os.path.basename(base), "meta": meta})
        rows.append(row)
        if os.path.basename(base) in args.show:
            show(base, times, pos, ours, meta)

    table("All songs", [("all", rows)])
    names = list(dict.fromkeys(name for name, _ in LEVELS)) + ["other"]
    table("By the level of the tracked beats (median beat interval)",
          [(n, [r for r in rows if r["level"] == n]) for n in names])
    with_meta = [r for r in rows if r["meta"]]
    if with_meta:
        table("By meter", [
            ("2 beats a bar", [r for r in with_meta if r["meta"]["meters"] == [2]]),
            ("3/4", [r for r in with_meta if r["meta"]["meters"] == [3]]),
            ("4/4", [r for r in with_meta if r["meta"]["meters"] == [4]]),
            ("mixed", [r for r in with_meta if len(r["meta"]["meters"]) > 1])])
        table("By tempo band (BPM at the start)", [
            (b, [r for r in with_meta if tempo_band(r["meta"]["tempo"]) == b])
            for b in ("60-90", "90-130", "130-180", "180-240")])
        table("By tempo course", [
            (m, [r for r in with_meta if r["meta"]["tempo_mode"] == m])
            for m in ("steady", "drift", "jump")])
        table("Drums", [("with drums", [r for r in with_meta if r["meta"]["drums"]]),
                        ("without drums", [r for r in with_meta if not r["meta"]["drums"]])])
        styles = sorted({r["meta"]["style"] for r in with_meta})
        table("By style", [(s, [r for r in with_meta if r["meta"]["style"] == s]) for s in styles])
    if args.out:
        with open(args.out, "w") as f:
            f.write("name\t" + "\t".join(COLUMNS) + "\tlevel\tstyle\tmeters\ttempo\ttempo_mode\n")
            for r in rows:
                m = r["meta"]
                f.write("%s\t%s\t%s\t%s\t%s\t%s\t%s\n" % (
                    r["name"], "\t".join("%.4f" % r[c] for c in COLUMNS), r["level"],
                    m.get("style", ""), m.get("meters", ""), m.get("tempo", ""),
                    m.get("tempo_mode", "")))


if __name__ == "__main__":
    main()
