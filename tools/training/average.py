#!/usr/bin/python3
"""Averages the weights of networks trained on from one starting network.

Runs continued from the same model file stay close enough to it that their
weights can be averaged, and the average keeps what the runs learnt alike while
what each run drifted its own way partly cancels. The result is a checkpoint for
export.py, to be read with mean 0 and deviation 1 like every run continued from a
model file.

Usage: average.py OUT.pt WEIGHT SOURCE [WEIGHT SOURCE ...]
SOURCE: a checkpoint of train.py (continued from a model file) or a model file.
"""

import os
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import export  # noqa: E402
import train  # noqa: E402


def weights_of(source):
    if source.endswith(".json"):
        net, _ = export.network_from_json(source)
        return net.state_dict()
    state = torch.load(source)
    if not (np.allclose(state["mean"], 0.0) and np.allclose(state["std"], 1.0)):
        sys.exit("%s was trained with its own scaling: only runs continued from a model file "
                 "can be averaged" % source)
    return state["model"]


def main():
    args = sys.argv[1:]
    if len(args) < 3 or len(args) % 2 == 0:
        sys.exit(__doc__)
    out, pairs = args[0], list(zip(args[1::2], args[2::2]))
    total = None
    for weight, source in pairs:
        w = float(weight)
        part = {k: v.double() * w for k, v in weights_of(source).items()}
        total = part if total is None else {k: total[k] + part[k] for k in total}
    share = sum(float(w) for w, _ in pairs)
    if abs(share - 1.0) > 1e-6:
        sys.exit("the weights add up to %g, not 1" % share)
    torch.save({"model": {k: v.float() for k, v in total.items()},
                "mean": np.zeros(train.FEATURES, dtype=np.float32),
                "std": np.ones(train.FEATURES, dtype=np.float32), "epoch": 0,
                "val": {"averaged": [s for _, s in pairs]}}, out)
    print("wrote %s from %d networks" % (out, len(pairs)))


if __name__ == "__main__":
    main()
