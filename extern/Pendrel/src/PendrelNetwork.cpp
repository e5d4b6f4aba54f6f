#include "PendrelNetwork.h"
#include "PendrelLargeArray.h"

#include "VectorFft/VectorOps.h"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orvale
{
namespace
{
using Shape = PendrelNetworkShape;
// Eigen keeps the dense layer, three columns per frame, far from the hot loops.
using RowMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ConstRowMap = Eigen::Map<const RowMatrix>;
using RowMap = Eigen::Map<RowMatrix>;
using ConstRowVectorMap = Eigen::Map<const Eigen::RowVectorXf>;

constexpr int units = Shape::lstmUnits;
constexpr int gateWidth = Shape::gateWidth;
constexpr int layerOutputs = 2 * units;

// Frames per input-projection product: large enough for an efficient product, small enough
// that the block's projections (256 x 104 floats, 104 KB) stay in cache for the recurrence.
constexpr std::uint64_t blockFrames = 256;

// Both activations are built on e^x: the C library's tanhf goes through expm1f and costs several
// times as much, and the recurrence evaluates 125 activations per frame and direction, each
// step's in two calls of the vector-operation table's exponential (the gates, then the new cell
// values). An overflowing exponential gives the exact limits (0 and 1, -1 and 1), never NaN; near
// 0 tanh loses relative but not absolute accuracy, which is what the network needs.
inline float sigmoidOfExp(float expOfMinusX)
{
    return 1.0f / (1.0f + expOfMinusX);
}

inline float tanhOfExp(float expOfTwiceX)
{
    return 1.0f - 2.0f / (1.0f + expOfTwiceX);
}

/** The hidden and cell state of one LSTM direction; zero at the start of a sequence. */
struct LstmState
{
    float hidden[units] = {};
    float cell[units] = {};
};

/** The recurrence over count frames whose input projections (x W + b, paddedGateWidth values per
    frame) are given in frame order. The backward direction walks them from the last. The hidden
    state of frame t goes to outputs[t * 50 ...], i.e. always in frame order. */
void runRecurrence(PendrelRecurrentGates addRecurrent, void (*exp)(float*, int),
                   const float* projections, std::uint64_t count, const float* recurrentKernel,
                   bool backwards, LstmState& state, float* outputs)
{
    float gates[paddedGateWidth];
    float cellExp[units];
    for (std::uint64_t step = 0; step < count; ++step)
    {
        const std::uint64_t t = backwards ? count - 1 - step : step;
        addRecurrent(projections + t * paddedGateWidth, state.hidden, recurrentKernel, gates);
        // Keras gate order: input, forget, cell, output; the cell input is a tanh, the others
        // are sigmoids.
        for (int j = 0; j < 2 * units; ++j)
            gates[j] = -gates[j];
        for (int j = 2 * units; j < 3 * units; ++j)
            gates[j] = 2.0f * gates[j];
        for (int j = 3 * units; j < gateWidth; ++j)
            gates[j] = -gates[j];
        exp(gates, gateWidth);
        for (int u = 0; u < units; ++u)
        {
            const float inputGate = sigmoidOfExp(gates[u]);
            const float forgetGate = sigmoidOfExp(gates[units + u]);
            const float cellInput = tanhOfExp(gates[2 * units + u]);
            state.cell[u] = forgetGate * state.cell[u] + inputGate * cellInput;
            cellExp[u] = 2.0f * state.cell[u];
        }
        exp(cellExp, units);
        for (int u = 0; u < units; ++u)
            state.hidden[u] = sigmoidOfExp(gates[3 * units + u]) * tanhOfExp(cellExp[u]);
        std::copy(state.hidden, state.hidden + units, outputs + t * layerOutputs);
    }
}

/** rows x 100 values, row-major, as rows x paddedGateWidth with zero padding. */
std::vector<float> padGateRows(const std::vector<float>& values, int rows)
{
    std::vector<float> padded(static_cast<std::size_t>(rows) * paddedGateWidth, 0.0f);
    for (int r = 0; r < rows; ++r)
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(r) * gateWidth, gateWidth,
                    padded.begin() + static_cast<std::ptrdiff_t>(r) * paddedGateWidth);
    return padded;
}

/** Softmax of each row of three, shifted by the row's maximum so that no exponential
    overflows whatever the logits. */
void softmaxRows(float* values, std::uint64_t numFrames)
{
    constexpr int n = Shape::outputsPerFrame;
    for (std::uint64_t t = 0; t < numFrames; ++t)
    {
        float* row = values + t * n;
        const float largest = *std::max_element(row, row + n);
        float sum = 0.0f;
        for (int j = 0; j < n; ++j)
        {
            row[j] = std::exp(row[j] - largest);
            sum += row[j];
        }
        for (int j = 0; j < n; ++j)
            row[j] /= sum;
    }
}

} // namespace

PendrelNetwork::PendrelNetwork(const std::string& modelJson)
    : PendrelNetwork(readPendrelModel(modelJson))
{
}

PendrelNetwork::PendrelNetwork(PendrelModel checkedModel)
    : model(std::move(checkedModel)), kernels(choosePendrelNetworkKernels())
{
    for (const auto& layer : model.recurrentLayers)
    {
        directions.push_back(pad(layer.forward));
        directions.push_back(pad(layer.backward));
    }
}

PendrelNetwork::PaddedLstm PendrelNetwork::pad(const PendrelLstmParameters& lstm)
{
    return {lstm.numInputs, padGateRows(lstm.kernel, lstm.numInputs),
            padGateRows(lstm.recurrentKernel, units), padGateRows(lstm.bias, 1)};
}

/** One LSTM direction over all frames of input (numFrames x lstm.numInputs); writes the 25
    hidden values of every frame to output + frame * 50. */
void PendrelNetwork::runDirection(const PaddedLstm& lstm, const float* input,
                                  std::uint64_t numFrames, bool backwards, float* projections,
                                  float* output) const
{
    const std::uint64_t numBlocks = (numFrames + blockFrames - 1) / blockFrames;
    LstmState state;
    for (std::uint64_t b = 0; b < numBlocks; ++b)
    {
        const std::uint64_t block = backwards ? numBlocks - 1 - b : b;
        const std::uint64_t first = block * blockFrames;
        const std::uint64_t count = std::min(blockFrames, numFrames - first);
        kernels.project(input + first * static_cast<std::uint64_t>(lstm.numInputs), count,
                        lstm.numInputs, lstm.kernel.data(), lstm.bias.data(), projections);
        runRecurrence(kernels.addRecurrent, vectorOps().vecExpInPlace, projections, count,
                      lstm.recurrentKernel.data(), backwards, state, output + first * layerOutputs);
    }
}

Vector<float> PendrelNetwork::predict(VectorView<const float> features) const
{
    if (features.size() % Shape::inputsPerFrame != 0)
        throw std::invalid_argument("network input is not a whole number of frames of " +
                                    std::to_string(Shape::inputsPerFrame) + " features");
    const std::uint64_t numFrames = features.size() / Shape::inputsPerFrame;
    Vector<float> activations(numFrames * Shape::outputsPerFrame);
    if (numFrames == 0)
        return activations;

    const auto rows = static_cast<Eigen::Index>(numFrames);
    std::vector<float> projections(std::min(blockFrames, numFrames) * paddedGateWidth);
    // Every value of the layers' outputs is written before it is read.
    PendrelLargeArray<float> layerInput;
    PendrelLargeArray<float> layerOutput(numFrames * layerOutputs);
    const float* input = features.data();

    for (std::size_t d = 0; d < directions.size(); d += 2)
    {
        // Forward values in columns 0-24, backward values in 25-49 of each frame.
        runDirection(directions[d], input, numFrames, false, projections.data(), layerOutput.get());
        runDirection(directions[d + 1], input, numFrames, true, projections.data(),
                     layerOutput.get() + units);
        std::swap(layerInput, layerOutput);
        if (layerOutput.get() == nullptr)
            layerOutput = PendrelLargeArray<float>(numFrames * layerOutputs);
        input = layerInput.get();
    }

    const ConstRowMap hidden(input, rows, layerOutputs);
    const ConstRowMap kernel(model.denseKernel.data(), layerOutputs, Shape::outputsPerFrame);
    const ConstRowVectorMap bias(model.denseBias.data(), Shape::outputsPerFrame);
    RowMap logits(activations.data(), rows, Shape::outputsPerFrame);
    logits = bias.replicate(rows, 1);
    logits.noalias() += hidden * kernel;
    softmaxRows(activations.data(), numFrames);
    return activations;
}

} // namespace orvale
