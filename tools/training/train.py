#!/usr/bin/python3
"""Trains the beat tracker's network on a folder made by make_dataset.py.

The network is exactly the tracker's: three bidirectional LSTM layers of 25
units over the 320 features, a dense layer of 3 per frame (softmax at run time;
column 0 beat, 1 downbeat, 2 no beat). Inputs are standardised for training;
export.py folds the scaling into the first layer so the model takes raw
features. Training uses random crops of the songs; the folder is rescanned at
every epoch, so training may start while songs are still being made. After
every epoch a checkpoint is written (last.pt, and best.pt for the best
validation score) so a usable model exists whenever training must stop.

Usage: train.py --train DIR --val DIR --out DIR [--epochs N] [--steps N]
                [--batch N] [--frames N] [--lr X] [--seed N] [--hours H]
                [--threads N] [--val-songs N] [--init CHECKPOINT | --init-json MODEL]
                [--nobeat-weight W] [--nobeat-weight-drumless W] [--nobeat-weight-noise W]
                [--offbeat-weight W] [--offbeat-below BPM] [--offbeat-drumless-only]
                [--fastbeat-weight W] [--fastbeat-above BPM]
                [--real-weight W] [--clicks-weight W]
                [--anchor-weight W] [--anchor-only | --anchor-only-real]
                [--anchor-beat-emphasis K] [--stop-after N]
"""

import argparse
import copy
import glob
import json
import math
import os
import time

# OpenBLAS otherwise starts a thread per core for these small matrices; on a busy
# machine the threads wait for each other and a step runs ten times slower.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
os.environ.setdefault("OMP_NUM_THREADS", "1")

import mir_eval
import numpy as np
import torch

FEATURES = 320
# Kinds of training song that a continuation teaches the network anew (synthesised
# plain songs, metronome tracks, stationary noise): the anchor holds every other song.
UNANCHORED_STYLES = ("plain", "clicks", "noise")
UNITS = 25
LAYERS = 3
HEADER = 16  # "PNDRFEAT", frame count, values per frame


class Network(torch.nn.Module):
    """The tracker's network, returning logits (the softmax belongs to the loss)."""

    def __init__(self):
        super().__init__()
        self.lstms = torch.nn.ModuleList(
            torch.nn.LSTM(FEATURES if i == 0 else 2 * UNITS, UNITS, batch_first=True,
                          bidirectional=True) for i in range(LAYERS))
        self.dense = torch.nn.Linear(2 * UNITS, 3)

    def forward(self, x):
        for lstm in self.lstms:
            x, _ = lstm(x)
        return self.dense(x)


def load_features(path):
    with open(path, "rb") as f:
        head = f.read(HEADER)
    if head[:8] != b"PNDRFEAT":
        raise ValueError("%s: not a feature file" % path)
    frames = int.from_bytes(head[8:12], "little")
    if int.from_bytes(head[12:16], "little") != FEATURES:
        raise ValueError("%s: not %d values per frame" % (path, FEATURES))
    return np.memmap(path, dtype="<f4", mode="r", offset=HEADER, shape=(frames, FEATURES))


def read_crop(features, start, frames):
    """Frames [start, start + frames) of a feature file. A plain read: the training
    set is larger than the page cache, and a memory map's page-by-page faults made
    random crops several times slower to fetch."""
    with open(features.filename, "rb", buffering=0) as f:
        data = os.pread(f.fileno(), frames * FEATURES * 4, HEADER + start * FEATURES * 4)
    return np.frombuffer(data, dtype="<f4").reshape(-1, FEATURES)


def offbeat_frames(times, frames, below_bpm):
    """Frames midway between two consecutive beats (the frame there and its two
    neighbours) where the beats are slower than below_bpm."""
    mask = np.zeros(frames, dtype=bool)
    for a, b in zip(times[:-1], times[1:]):
        if b - a <= 60.0 / below_bpm:
            continue
        f = int(round((a + b) * 50))
        mask[max(0, f - 1):min(frames, f + 2)] = True
    return mask


def fast_beat_frames(times, frames, above_bpm):
    """Frames of the beats (and their two neighbours) where the beats are faster than
    above_bpm, judged by the interval to the next beat (the last beat by the previous)."""
    mask = np.zeros(frames, dtype=bool)
    for i, t in enumerate(times):
        interval = times[i + 1] - t if i + 1 < len(times) else t - times[i - 1] if i else 1.0
        if interval >= 60.0 / above_bpm:
            continue
        f = int(round(t * 100))
        mask[max(0, f - 1):min(frames, f + 2)] = True
    return mask


def load_beats(path):
    # A song without a beat (stationary noise) has an empty beat file.
    if os.path.getsize(path) == 0:
        return np.zeros(0), np.zeros(0, dtype=int)
    data = np.loadtxt(path, ndmin=2)
    return data[:, 0], data[:, 1].astype(int)


def targets(times, positions, frames, widen=0.5):
    """Per-frame class probabilities: the frame round(t x 100) of each beat gets its
    class, its two neighbours share it with weight `widen`."""
    y = np.zeros((frames, 3), dtype=np.float32)
    y[:, 2] = 1.0
    for t, pos in zip(times, positions):
        f = int(round(t * 100))
        c = 1 if pos == 1 else 0
        for g, w in ((f - 1, widen), (f + 1, widen), (f, 1.0)):
            if 0 <= g < frames and y[g, 2] > 0 and (w == 1.0 or y[g, 0] + y[g, 1] < w):
                y[g] = 0.0
                y[g, c] = w
                y[g, 2] = 1.0 - w
    return y


class Songs:
    """Memory-mapped features and their targets of every complete song in some folders."""

    def __init__(self, folders, offbeat_below=100.0, fastbeat_above=140.0):
        self.folders = [folders] if isinstance(folders, str) else list(folders)
        self.names = []
        self.feats = []
        self.ys = []
        self.beats = []
        self.meta = []
        self.offbeats = []
        self.offbeat_below = offbeat_below
        self.fastbeats = []
        self.fastbeat_above = fastbeat_above

    def rescan(self):
        found = [js for folder in self.folders for js in glob.glob(os.path.join(folder, "*.json"))]
        for js in sorted(found):
            name = js[:-5]
            if name in self.names or not os.path.exists(name + ".feat"):
                continue
            x = load_features(name + ".feat")
            times, pos = load_beats(name + ".beats")
            self.names.append(name)
            self.feats.append(x)
            self.ys.append(targets(times, pos, len(x)))
            self.beats.append((times, pos))
            self.offbeats.append(offbeat_frames(times, len(x), self.offbeat_below))
            self.fastbeats.append(fast_beat_frames(times, len(x), self.fastbeat_above))
            with open(js) as f:
                self.meta.append(json.load(f))
        return len(self.names)


def standardisation(songs, limit=300):
    total = np.zeros(FEATURES)
    squares = np.zeros(FEATURES)
    n = 0
    for x in songs.feats[:limit]:
        x = np.asarray(x, dtype=np.float64)
        total += x.sum(0)
        squares += (x * x).sum(0)
        n += len(x)
    mean = total / n
    std = np.sqrt(np.maximum(squares / n - mean * mean, 1e-8))
    return mean.astype(np.float32), np.maximum(std, 1e-3).astype(np.float32)


def peaks(act, threshold, distance=5):
    """Frames of local maxima above the threshold, at least `distance` frames apart."""
    out = []
    for f in np.flatnonzero(act > threshold):
        lo, hi = max(0, f - distance), min(len(act), f + distance + 1)
        if act[f] == act[lo:hi].max() and (not out or f - out[-1] > distance):
            out.append(f)
    return np.array(out, dtype=float) / 100.0


def validate(net, songs, mean, std, limit):
    """Validation loss and beat/downbeat F-measure of simple peak picking over the
    first `limit` songs."""
    net.eval()
    loss = 0.0
    frames = 0
    fb, fd = [], []
    with torch.no_grad():
        for x, y, (times, pos) in list(zip(songs.feats, songs.ys, songs.beats))[:limit]:
            inp = torch.from_numpy((np.asarray(x) - mean) / std)[None]
            logits = net(inp)[0]
            loss += float(-(torch.from_numpy(y) * torch.log_softmax(logits, -1)).sum())
            frames += len(y)
            p = torch.softmax(logits, -1).numpy()
            est = peaks(p[:, 0] + p[:, 1], 0.4)
            fb.append(mir_eval.beat.f_measure(mir_eval.beat.trim_beats(times), mir_eval.beat.trim_beats(est)))
            down = times[pos == 1]
            fd.append(mir_eval.beat.f_measure(down, peaks(p[:, 1], 0.2, 20)))
    net.train()
    return loss / frames, float(np.mean(fb)), float(np.mean(fd))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--train", required=True, nargs="+", help="folders of training songs")
    ap.add_argument("--val", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--epochs", type=int, default=12)
    ap.add_argument("--steps", type=int, default=150, help="steps per epoch")
    ap.add_argument("--batch", type=int, default=64)
    ap.add_argument("--frames", type=int, default=500, help="frames per training crop")
    ap.add_argument("--lr", type=float, default=2e-3)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--hours", type=float, default=0.0, help="stop after this long (0: no limit)")
    ap.add_argument("--threads", type=int, default=1)
    ap.add_argument("--init", help="checkpoint to continue from")
    ap.add_argument("--init-json", help="model description (as export.py writes it) to continue "
                                        "from; it reads raw features, so no scaling is applied")
    ap.add_argument("--nobeat-weight", type=float, default=1.0, help="loss weight of class 2")
    ap.add_argument("--nobeat-weight-drumless", type=float,
                    help="loss weight of class 2 in songs without drums (default: --nobeat-weight)")
    ap.add_argument("--nobeat-weight-noise", type=float,
                    help="loss weight of class 2 in songs of noise alone (default: "
                         "--nobeat-weight-drumless)")
    ap.add_argument("--offbeat-weight", type=float, default=1.0,
                    help="extra loss weight of class 2 at the frames midway between two beats")
    ap.add_argument("--offbeat-below", type=float, default=100.0,
                    help="--offbeat-weight applies where the beats are slower than this (BPM)")
    ap.add_argument("--offbeat-drumless-only", action="store_true",
                    help="--offbeat-weight only in songs without drums")
    ap.add_argument("--fastbeat-weight", type=float, default=1.0,
                    help="extra loss weight of the beat and downbeat classes at the beats of "
                         "fast passages")
    ap.add_argument("--fastbeat-above", type=float, default=140.0,
                    help="--fastbeat-weight applies where the beats are faster than this (BPM)")
    ap.add_argument("--real-weight", type=float, default=1.0,
                    help="how much more often a frame of a real song is drawn than one of a "
                         "generated song")
    ap.add_argument("--clicks-weight", type=float, default=1.0,
                    help="how much more often a frame of a metronome track or of noise is drawn "
                         "than one of a generated song")
    ap.add_argument("--anchor-weight", type=float, default=0.0,
                    help="weight of a term that keeps the output on songs other than the "
                         "synthesised kinds (plain, clicks, noise) close to the starting network's (its KL divergence from it)")
    only = ap.add_mutually_exclusive_group()
    only.add_argument("--anchor-only", action="store_true",
                    help="songs the anchor holds are learnt from the anchor alone, not from "
                         "their beat lists")
    only.add_argument("--anchor-only-real", action="store_true",
                    help="as --anchor-only for the real songs alone (those rendered from the "
                         "MIDI corpus); generated songs are learnt from both")
    ap.add_argument("--anchor-beat-emphasis", type=float, default=0.0,
                    help="frames count 1 + this times the starting network's beat probability "
                         "in the anchor, so its beats are held harder than the rest")
    ap.add_argument("--stop-after", type=int, default=0,
                    help="end after this epoch, with the learning rate planned for --epochs "
                         "(0: train them all)")
    ap.add_argument("--val-songs", type=int, default=30, help="songs scored after each epoch")
    args = ap.parse_args()
    if (args.anchor_only or args.anchor_only_real) and args.anchor_weight <= 0:
        ap.error("--anchor-only and --anchor-only-real need an --anchor-weight above 0")
    os.makedirs(args.out, exist_ok=True)
    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)

    train = Songs(args.train, args.offbeat_below, args.fastbeat_above)
    val = Songs(args.val)
    train.rescan()
    val.rescan()
    net = Network()
    if args.init:
        # Continue from a checkpoint, with the scaling it was trained with.
        state = torch.load(args.init)
        net.load_state_dict(state["model"])
        mean, std = state["mean"], state["std"]
    elif args.init_json:
        import export
        net, _ = export.network_from_json(args.init_json)
        mean = np.zeros(FEATURES, dtype=np.float32)
        std = np.ones(FEATURES, dtype=np.float32)
    else:
        mean, std = standardisation(train)
    np.savez(os.path.join(args.out, "scaling.npz"), mean=mean, std=std)
    opt = torch.optim.Adam(net.parameters(), lr=args.lr)
    # Teaching a continued network a new kind of song moves its output on every other
    # kind as well; the anchor holds that output where the starting network had it, so
    # what it learnt before is kept while the new kind is learnt.
    anchor = None
    if args.anchor_weight > 0:
        anchor = copy.deepcopy(net).eval()
        for p in anchor.parameters():
            p.requires_grad_(False)
    log = open(os.path.join(args.out, "train.log"), "a")

    def say(text):
        print(text, flush=True)
        log.write(text + "\n")
        log.flush()

    # A weight above 1 on "no beat" lowers the activations where the network is unsure,
    # such as the off-beats of slow songs, which the decoder would otherwise take for
    # beats of twice the tempo.
    # Songs without drums get their own weight: their beats are the soft ones, and
    # lowering their activations as well leaves the decoder at half their tempo.
    drumless_weight = args.nobeat_weight if args.nobeat_weight_drumless is None \
        else args.nobeat_weight_drumless
    weights_by_drums = {True: torch.tensor([1.0, 1.0, args.nobeat_weight]),
                        False: torch.tensor([1.0, 1.0, drumless_weight])}
    # Noise alone has no beat to lose: a heavier "no beat" there teaches the network not
    # to hear the regular beat it learnt from metronomes in the swells of noise.
    noise_weight = torch.tensor([1.0, 1.0, drumless_weight if args.nobeat_weight_noise is None
                                 else args.nobeat_weight_noise])
    say("config %s" % json.dumps(vars(args)))
    best = -1.0
    start = time.time()
    for epoch in range(1, args.epochs + 1):
        n = train.rescan()
        val.rescan()
        lengths = np.array([len(x) - args.frames for x in train.feats], dtype=float)
        # A crop starts at any frame of any song alike; --real-weight and --clicks-weight can
        # favour real songs and metronome tracks.
        prob = np.maximum(lengths, 1) * np.array(
            [args.real_weight if "source" in m else
             args.clicks_weight if m.get("style") in ("clicks", "noise") else 1.0
             for m in train.meta])
        prob /= prob.sum()
        # Cosine decay of the learning rate over the planned epochs, or over the time
        # limit when one is given.
        progress = (epoch - 1) / args.epochs
        if args.hours:
            progress = min(1.0, (time.time() - start) / (args.hours * 3600))
        lr = args.lr * (0.05 + 0.95 * 0.5 * (1 + math.cos(math.pi * progress)))
        for g in opt.param_groups:
            g["lr"] = lr
        t0 = time.time()
        total = 0.0
        for step in range(args.steps):
            xb = np.empty((args.batch, args.frames, FEATURES), dtype=np.float32)
            yb = np.empty((args.batch, args.frames, 3), dtype=np.float32)
            class_weights = torch.empty((args.batch, args.frames, 3))
            anchored = torch.zeros(args.batch, dtype=torch.bool)
            for i, s in enumerate(rng.choice(n, size=args.batch, p=prob)):
                drums = bool(train.meta[s].get("drums", True))
                class_weights[i, :] = noise_weight if train.meta[s].get("style") == "noise" \
                    else weights_by_drums[drums]
                anchored[i] = train.meta[s].get("style") not in UNANCHORED_STYLES
                if anchored[i] and (args.anchor_only or
                                    (args.anchor_only_real and "source" in train.meta[s])):
                    class_weights[i, :] = 0.0
                o = int(rng.integers(0, max(1, len(train.feats[s]) - args.frames)))
                xb[i] = read_crop(train.feats[s], o, args.frames)
                yb[i] = train.ys[s][o:o + args.frames]
                if args.offbeat_weight != 1.0 and not (drums and args.offbeat_drumless_only):
                    off = torch.from_numpy(train.offbeats[s][o:o + args.frames])
                    class_weights[i, :len(off), 2][off] *= args.offbeat_weight
                if args.fastbeat_weight != 1.0:
                    fast = torch.from_numpy(train.fastbeats[s][o:o + args.frames])
                    class_weights[i, :len(fast), :2][fast] *= args.fastbeat_weight
            xb = (xb - mean) / std
            logits = net(torch.from_numpy(xb))
            loss = -(torch.from_numpy(yb) * class_weights * torch.log_softmax(logits, -1)).sum(-1).mean()
            if anchor is not None and bool(anchored.any()):
                with torch.no_grad():
                    before = torch.softmax(anchor(torch.from_numpy(xb[anchored.numpy()])), -1)
                now = torch.log_softmax(logits[anchored], -1)
                divergence = (before * (torch.log(before.clamp_min(1e-8)) - now)).sum(-1)
                emphasis = 1.0 + args.anchor_beat_emphasis * (before[..., 0] + before[..., 1])
                divergence = (emphasis * divergence).mean()
                loss = loss + args.anchor_weight * float(anchored.float().mean()) * divergence
            opt.zero_grad()
            loss.backward()
            torch.nn.utils.clip_grad_norm_(net.parameters(), 1.0)
            opt.step()
            total += float(loss)
        dt = time.time() - t0
        vloss, fb, fd = validate(net, val, mean, std, args.val_songs)
        score = fb + fd
        state = {"model": net.state_dict(), "mean": mean, "std": std, "epoch": epoch,
                 "val": {"loss": vloss, "beat_f": fb, "downbeat_f": fd}}
        torch.save(state, os.path.join(args.out, "last.pt"))
        if score > best:
            best = score
            torch.save(state, os.path.join(args.out, "best.pt"))
        say("epoch %d songs %d lr %.5f train loss %.4f  %.2f s/step %.0f frames/s  val loss %.4f "
            "beat F %.3f downbeat F %.3f (peak picking)  %.0f s"
            % (epoch, n, lr, total / args.steps, dt / args.steps,
               args.steps * args.batch * args.frames / dt, vloss, fb, fd, time.time() - start))
        if epoch == args.stop_after:
            break
        if args.hours and time.time() - start > args.hours * 3600:
            say("time limit reached")
            break


if __name__ == "__main__":
    main()
