#!/usr/bin/python3
"""Writes a trained checkpoint of train.py as the tracker's model description.

The input standardisation used in training is folded into the first LSTM
layer (weights divided by the scale, the mean's contribution moved into the
bias), so the model takes the raw features. The layout, encoding and the
double-precision reference of the "tests" case come from
tools/make-random-model.py, so the random and the trained model share one
format; the test input here is 32 real feature frames.

Usage: export.py CHECKPOINT.pt FEATURES.feat [output.json]
(default output: extern/Pendrel/model/pendrel-model.json)
       export.py --check MODEL.json
(reads a model description back into train.py's network and compares its output
with the description's stored test case)
"""

import hashlib
import importlib.util
import json
import os
import sys

import numpy as np
import torch

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import train  # noqa: E402

_spec = importlib.util.spec_from_file_location(
    "make_random_model", os.path.join(HERE, "..", "make-random-model.py"))
model_format = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(model_format)

TEST_OFFSET = 200  # frames into the song, past the silent start


def folded_network(checkpoint):
    """The format's network with the trained weights and the scaling folded in."""
    state = torch.load(checkpoint)
    trained = train.Network()
    trained.load_state_dict(state["model"])
    mean = torch.from_numpy(np.asarray(state["mean"], dtype=np.float64))
    std = torch.from_numpy(np.asarray(state["std"], dtype=np.float64))
    net = model_format.Network()
    net.load_state_dict(trained.state_dict())
    net = net.double()
    with torch.no_grad():
        first = net.lstms[0]
        for suffix in ("", "_reverse"):
            w = getattr(first, "weight_ih_l0" + suffix)
            w.copy_(w / std[None, :])
            b = getattr(first, "bias_ih_l0" + suffix)
            b.copy_(b - w @ mean)
        # Keras has one bias where PyTorch has two: merge them and round every parameter
        # to float32 so the reference below runs with exactly the stored numbers.
        for lstm in net.lstms:
            for suffix in ("", "_reverse"):
                merged = getattr(lstm, "bias_ih_l0" + suffix) + getattr(lstm, "bias_hh_l0" + suffix)
                getattr(lstm, "bias_ih_l0" + suffix).copy_(merged)
                getattr(lstm, "bias_hh_l0" + suffix).zero_()
        for p in net.parameters():
            p.copy_(p.float().double())
    return net, state


def network_from_json(path):
    """train.py's network with the weights of a model description. The description
    reads raw features (its scaling is folded in), so it is used with mean 0 and
    deviation 1; its one bias per LSTM goes to PyTorch's input bias."""
    fm = model_format
    with open(path) as f:
        description = json.load(f)
    params = description["trainable_params"]
    net = train.Network()
    with torch.no_grad():
        for i, lstm in enumerate(net.lstms):
            entry = params["bidirectional" + ("" if i == 0 else "_%d" % i)]
            inputs = fm.INPUTS if i == 0 else 2 * fm.UNITS
            for direction, suffix in (("forward", ""), ("backward", "_reverse")):
                kernel = fm.decode(entry[direction + "_weights"], (inputs, 4 * fm.UNITS))
                recurrent = fm.decode(entry[direction + "_recurrent_weights"], (fm.UNITS, 4 * fm.UNITS))
                bias = fm.decode(entry[direction + "_bias"], (4 * fm.UNITS,))
                getattr(lstm, "weight_ih_l0" + suffix).copy_(torch.from_numpy(kernel.T))
                getattr(lstm, "weight_hh_l0" + suffix).copy_(torch.from_numpy(recurrent.T))
                getattr(lstm, "bias_ih_l0" + suffix).copy_(torch.from_numpy(bias))
                getattr(lstm, "bias_hh_l0" + suffix).zero_()
        dense = params["time_distributed"]
        net.dense.weight.copy_(torch.from_numpy(fm.decode(dense["weights"], (2 * fm.UNITS, fm.OUTPUTS)).T))
        net.dense.bias.copy_(torch.from_numpy(fm.decode(dense["bias"], (fm.OUTPUTS,))))
    return net, description


def check(path):
    """Largest difference between the description's stored test outputs and train.py's
    network loaded from it, in double precision."""
    net, description = network_from_json(path)
    case = description["tests"][0]
    inputs = model_format.decode(case["inputs"][0]["values"], case["inputs"][0]["shape"])
    expected = model_format.decode(case["outputs"][0]["values"], case["outputs"][0]["shape"])
    with torch.no_grad():
        logits = net.double()(torch.from_numpy(inputs.astype(np.float64))[None])[0]
        outputs = torch.softmax(logits, -1).numpy()
    return float(np.abs(outputs - expected).max())


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        difference = check(sys.argv[2])
        print("largest difference from the stored test case: %.2g" % difference)
        sys.exit(0 if difference < 1e-5 else 1)
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out = sys.argv[3] if len(sys.argv) > 3 else os.path.normpath(
        os.path.join(HERE, "..", "..", "extern", "Pendrel", "model", "pendrel-model.json"))
    net, state = folded_network(sys.argv[1])
    fm = model_format

    params = {}
    for i, lstm in enumerate(net.lstms):
        name = "bidirectional" + ("" if i == 0 else "_%d" % i)
        entry = {}
        for direction, suffix in (("forward", ""), ("backward", "_reverse")):
            kernel, recurrent, bias = fm.lstm_parameters(lstm, suffix)
            entry[direction + "_weights"] = fm.encode(kernel)
            entry[direction + "_recurrent_weights"] = fm.encode(recurrent)
            entry[direction + "_bias"] = fm.encode(bias)
        params[name] = entry
    params["time_distributed"] = {
        "weights": fm.encode(net.dense.weight.detach().numpy().T),
        "bias": fm.encode(net.dense.bias.detach().numpy()),
        "td_input_len": fm.encode(np.array([2.0])),
        "td_output_len": fm.encode(np.array([2.0])),
    }

    feats = np.asarray(train.load_features(sys.argv[2]))
    inputs = np.ascontiguousarray(feats[TEST_OFFSET:TEST_OFFSET + fm.TEST_FRAMES], dtype=np.float32)
    with torch.no_grad():
        outputs = net(torch.from_numpy(inputs.astype(np.float64))[None])[0].numpy()

    weights = "".join("".join(v) for layer in params.values() for v in layer.values())
    description = {
        "architecture": fm.architecture(),
        "hash": hashlib.sha256(weights.encode("ascii")).hexdigest(),
        "image_data_format": "channels_last",
        "input_shapes": [[None, fm.INPUTS]],
        "output_shapes": [[None, fm.OUTPUTS]],
        "tests": [{
            "inputs": [{"shape": [fm.TEST_FRAMES, fm.INPUTS], "values": fm.encode(inputs)}],
            "outputs": [{"shape": [fm.TEST_FRAMES, fm.OUTPUTS], "values": fm.encode(outputs)}],
        }],
        "trainable_params": params,
    }
    text = json.dumps(description, indent=2).replace("\n", "\r\n") + "\r\n"
    with open(out, "w", newline="") as f:
        f.write(text)
    print("wrote %s (%d characters) from epoch %d, validation %s"
          % (out, len(text), state["epoch"], json.dumps(state["val"])))


if __name__ == "__main__":
    main()
