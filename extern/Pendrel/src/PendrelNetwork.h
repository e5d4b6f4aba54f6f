#pragma once

#include "Algorithms/Vector.h"
#include "PendrelModel.h"
#include "PendrelNetworkKernels.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvale
{

/** The beat tracker's recurrent network: frames x 320 features in, frames x 3
    activations (beat, downbeat, no beat) out, over the whole sequence at once.

    Keras semantics throughout: each of the three bidirectional layers runs one
    LSTM forwards and one over the reversed frames, both from a zero state, puts
    the backward outputs back into frame order and concatenates per frame the 25
    forward values, then the 25 backward ones; the gates are the logistic sigmoid
    (input, forget, output) and tanh (cell input and output). A dense layer of 3
    with a softmax then scores every frame on its own.

    The network keeps no state between predictions, and a prediction depends only
    on its input: the same frames give bit-identical activations. Single precision.
    Each direction of a layer walks the frames in blocks: one matrix product gives
    the block's input projections, then a tight loop runs the recurrence over it.
    Both run on the processor's widest build of the network kernels
    (PendrelNetworkKernels.h), chosen when the network is made; the builds agree
    bit for bit. The activations take their exponentials from the vector-operation
    table, so their last bits follow the table's level and the processor maker.
    Blocks keep the projections in cache and the working memory small (two
    frames x 50 buffers beside the caller's features), where whole-sequence
    projections would take 24 MB per layer for five minutes of audio.

    @code
    PendrelNetwork network (pendrelModelJson);
    Vector<float> activations = network.predict (features);  // frames x 3
    @endcode
*/
class PendrelNetwork
{
public:
    /** Loads and checks a model description (std::runtime_error for a mismatch). */
    explicit PendrelNetwork(const std::string& modelJson);

    /** Takes checked parameters. */
    explicit PendrelNetwork(PendrelModel model);

    /** The activations of frames x 320 features, row after row; std::invalid_argument when
        the count is not a whole number of frames. No frames give no activations. */
    Vector<float> predict(VectorView<const float> features) const;

private:
    /** One LSTM direction's weights with gate rows padded to paddedGateWidth columns. */
    struct PaddedLstm
    {
        int numInputs = 0;
        std::vector<float> kernel;
        std::vector<float> recurrentKernel;
        std::vector<float> bias;
    };

    static PaddedLstm pad(const PendrelLstmParameters& lstm);
    void runDirection(const PaddedLstm& lstm, const float* input, std::uint64_t numFrames,
                      bool backwards, float* projections, float* output) const;

    PendrelModel model;
    std::vector<PaddedLstm> directions; ///< forward, backward of each layer, input side first
    PendrelNetworkKernels kernels;
};

} // namespace orvale
