#!/usr/bin/python3
"""Writes a model description for the beat tracker's network with random weights.

The network has exactly the tracker's architecture (three bidirectional LSTM
layers of 25 units over 320 features per frame, a time-distributed dense layer
of 3 with softmax), so the tracker runs end to end before a trained model
exists. The description's "tests" case (32 frames in, 32 x 3 activations out)
is computed here by PyTorch in double precision, an implementation independent
of the tracker's own inference, which its unit test compares against.

Usage: /usr/bin/python3 tools/make-random-model.py [output.json]
(default: extern/Pendrel/model/pendrel-model.json)
"""

import base64
import hashlib
import json
import os
import sys

import numpy as np
import torch

SEED = 20240517
INPUTS = 320
UNITS = 25
LAYERS = 3
OUTPUTS = 3
TEST_FRAMES = 32
CHUNK = 1024  # longest Base64 string of a parameter list


def encode(values):
    """Little-endian float32 as Base64, cut into strings of at most CHUNK characters."""
    data = np.ascontiguousarray(values, dtype="<f4").tobytes()
    text = base64.b64encode(data).decode("ascii")
    return [text[i:i + CHUNK] for i in range(0, len(text), CHUNK)]


def decode(chunks, shape):
    """The inverse of encode: the strings back to a float32 array of the given shape."""
    data = base64.b64decode("".join(chunks))
    return np.frombuffer(data, dtype="<f4").reshape(shape).copy()


def lstm_config(name):
    return {
        "name": name, "trainable": True, "dtype": "float32",
        "return_sequences": True, "return_state": False, "go_backwards": False,
        "stateful": False, "unroll": False, "time_major": False,
        "units": UNITS, "activation": "tanh", "recurrent_activation": "sigmoid",
        "use_bias": True, "unit_forget_bias": True,
        "dropout": 0.0, "recurrent_dropout": 0.0, "implementation": 2,
    }


def architecture():
    layers = [{
        "class_name": "InputLayer",
        "config": {"batch_input_shape": [None, None, INPUTS], "dtype": "float32",
                   "sparse": False, "ragged": False, "name": "input_1"},
        "name": "input_1",
        "inbound_nodes": [],
    }]
    previous = "input_1"
    for i in range(LAYERS):
        name = "bidirectional" + ("" if i == 0 else "_%d" % i)
        lstm = "lstm" + ("" if i == 0 else "_%d" % i)
        layers.append({
            "class_name": "Bidirectional",
            "config": {"name": name, "trainable": True, "dtype": "float32",
                       "layer": {"class_name": "LSTM", "config": lstm_config(lstm)},
                       "merge_mode": "concat"},
            "name": name,
            "inbound_nodes": [[[previous, 0, 0, {}]]],
        })
        previous = name
    layers.append({
        "class_name": "TimeDistributed",
        "config": {"name": "time_distributed", "trainable": True, "dtype": "float32",
                   "layer": {"class_name": "Dense",
                             "config": {"name": "dense", "trainable": True, "dtype": "float32",
                                        "units": OUTPUTS, "activation": "softmax",
                                        "use_bias": True}}},
        "name": "time_distributed",
        "inbound_nodes": [[[previous, 0, 0, {}]]],
    })
    return {
        "class_name": "Functional",
        "config": {"name": "model", "layers": layers,
                   "input_layers": [["input_1", 0, 0]],
                   "output_layers": [["time_distributed", 0, 0]]},
        "keras_version": "2.8.0",
        "backend": "tensorflow",
    }


class Network(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.lstms = torch.nn.ModuleList(
            torch.nn.LSTM(INPUTS if i == 0 else 2 * UNITS, UNITS,
                          batch_first=True, bidirectional=True)
            for i in range(LAYERS))
        self.dense = torch.nn.Linear(2 * UNITS, OUTPUTS)

    def forward(self, x):
        # PyTorch's bidirectional LSTM starts both directions from zero, returns the
        # backward outputs in frame order and concatenates forward then backward.
        for lstm in self.lstms:
            x, _ = lstm(x)
        return torch.softmax(self.dense(x), dim=-1)


def lstm_parameters(lstm, suffix):
    """Keras layout from PyTorch's: both use the gate order input, forget, cell, output;
    Keras keeps the kernels transposed and one bias where PyTorch has two."""
    get = lambda n: getattr(lstm, n + suffix).detach().double().numpy()
    kernel = get("weight_ih_l0").T
    recurrent = get("weight_hh_l0").T
    bias = get("bias_ih_l0") + get("bias_hh_l0")
    return kernel, recurrent, bias


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "extern", "Pendrel", "model",
        "pendrel-model.json"))

    torch.manual_seed(SEED)
    network = Network()
    with torch.no_grad():
        # Rounded to float32 first, so that the stored weights are exactly the ones the
        # reference runs with.
        for p in network.parameters():
            p.copy_(p.float())
        # Lean the dense layer towards "no beat", like a trained network on most frames,
        # so the decoder sees plausible activations.
        network.dense.bias.copy_(torch.tensor([0.0, -0.5, 1.5]))
        # Merging PyTorch's two LSTM biases into Keras's one rounds once more; give the
        # reference the merged float32 bias so both sides use identical numbers.
        for lstm in network.lstms:
            for suffix in ("", "_reverse"):
                merged = (getattr(lstm, "bias_ih_l0" + suffix) +
                          getattr(lstm, "bias_hh_l0" + suffix)).float()
                getattr(lstm, "bias_ih_l0" + suffix).copy_(merged)
                getattr(lstm, "bias_hh_l0" + suffix).zero_()
    network = network.double()

    params = {}
    for i, lstm in enumerate(network.lstms):
        name = "bidirectional" + ("" if i == 0 else "_%d" % i)
        entry = {}
        for direction, suffix in (("forward", ""), ("backward", "_reverse")):
            kernel, recurrent, bias = lstm_parameters(lstm, suffix)
            entry[direction + "_weights"] = encode(kernel)
            entry[direction + "_recurrent_weights"] = encode(recurrent)
            entry[direction + "_bias"] = encode(bias)
        params[name] = entry
    params["time_distributed"] = {
        "weights": encode(network.dense.weight.detach().numpy().T),
        "bias": encode(network.dense.bias.detach().numpy()),
        "td_input_len": encode(np.array([2.0])),
        "td_output_len": encode(np.array([2.0])),
    }

    # Feature-like input: non-negative log energies and changes, mostly below 1.5.
    rng = np.random.default_rng(SEED)
    inputs = rng.gamma(2.0, 0.3, size=(TEST_FRAMES, INPUTS)).astype(np.float32)
    with torch.no_grad():
        outputs = network(torch.from_numpy(inputs.astype(np.float64))[None])[0].numpy()

    weights = "".join("".join(v) for layer in params.values() for v in layer.values())
    description = {
        "architecture": architecture(),
        "hash": hashlib.sha256(weights.encode("ascii")).hexdigest(),
        "image_data_format": "channels_last",
        "input_shapes": [[None, INPUTS]],
        "output_shapes": [[None, OUTPUTS]],
        "tests": [{
            "inputs": [{"shape": [TEST_FRAMES, INPUTS], "values": encode(inputs)}],
            "outputs": [{"shape": [TEST_FRAMES, OUTPUTS], "values": encode(outputs)}],
        }],
        "trainable_params": params,
    }
    text = json.dumps(description, indent=2).replace("\n", "\r\n") + "\r\n"
    with open(out, "w", newline="") as f:
        f.write(text)
    print("wrote %s (%d characters)" % (out, len(text)))


if __name__ == "__main__":
    main()
