#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvale
{

/** The fixed shape of the beat tracker's network: three bidirectional LSTM layers
    of 25 units over 320 features per frame, then a per-frame dense layer of 3 with
    softmax (beat, downbeat, no beat). */
struct PendrelNetworkShape
{
    static constexpr int inputsPerFrame = 320;
    static constexpr int lstmUnits = 25;
    static constexpr int gatesPerUnit = 4; ///< input, forget, cell, output (Keras order)
    static constexpr int gateWidth = gatesPerUnit * lstmUnits;
    static constexpr int numRecurrentLayers = 3;
    static constexpr int outputsPerFrame = 3;
};

/** One LSTM direction's parameters, Keras layout, row-major:
    kernel inputs x 100, recurrent 25 x 100, bias 100; the 100 columns are the gates
    input, forget, cell, output of 25 units each. */
struct PendrelLstmParameters
{
    int numInputs = 0;
    std::vector<float> kernel;
    std::vector<float> recurrentKernel;
    std::vector<float> bias;
};

/** A bidirectional layer: the forward LSTM and the one that runs over the reversed frames. */
struct PendrelBidirectionalParameters
{
    PendrelLstmParameters forward;
    PendrelLstmParameters backward;
};

/** Every parameter of the network, checked against PendrelNetworkShape. */
struct PendrelModel
{
    std::vector<PendrelBidirectionalParameters> recurrentLayers; ///< input side first
    std::vector<float> denseKernel;                              ///< 50 x 3, row-major
    std::vector<float> denseBias;                                ///< 3
};

/** A stored input/output pair of the model, row-major. */
struct PendrelModelTestCase
{
    std::uint64_t numFrames = 0;
    std::vector<float> inputs;  ///< numFrames x 320
    std::vector<float> outputs; ///< numFrames x 3
};

/** Reads a model description (Keras functional model as JSON: "architecture",
    "input_shapes", "output_shapes", "trainable_params" with Base64 little-endian floats).

    The architecture must be exactly the tracker's network, layer by layer (kinds,
    names, chaining, units, activations, directions, shapes), and every parameter
    array must have its exact size, because a model that merely parses could still
    compute something else entirely. Anything else throws std::runtime_error naming
    the first mismatch; text that is not JSON throws the JSON library's parse error.
*/
PendrelModel readPendrelModel(const std::string& jsonText);

/** The first entry of the description's "tests" list (one input tensor of
    frames x 320, one output tensor of frames x 3); throws like readPendrelModel. */
PendrelModelTestCase readPendrelModelTestCase(const std::string& jsonText);

} // namespace orvale
