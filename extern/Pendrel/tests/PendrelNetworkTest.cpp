/*
 * Runs the network end to end on whole sequences and checks properties of its output rows. Most
 * tests share one lazily built network and go through the local predict wrapper, which takes a
 * flat vector of frames, one after the other, and returns a flat vector with one row per frame.
 * Random frames come from fixed seeds, so a failure repeats. The saturation test builds a network
 * of its own, because it alters the weights.
 */
#include "PendrelNetwork.h"
#include "PendrelModel.h"
#include "PendrelModelJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

using namespace orvale;

namespace
{
constexpr int inputs = PendrelNetworkShape::inputsPerFrame;
constexpr int outputs = PendrelNetworkShape::outputsPerFrame;

/** The built-in model, loaded once per test program: parsing it takes a while. */
const PendrelNetwork& network()
{
    static const PendrelNetwork shared(pendrelModelJson);
    return shared;
}

/** Feature-like frames: non-negative, mostly below 1.5. */
std::vector<float> randomFrames(std::uint64_t numFrames, unsigned seed)
{
    std::mt19937 random(seed);
    // Shape 2 and scale 0.3 give a mean of 0.6, with about 4 % of the values above 1.5.
    std::gamma_distribution<float> value(2.0f, 0.3f);
    std::vector<float> frames(numFrames * inputs);
    for (auto& v : frames)
        v = value(random);
    return frames;
}

Vector<float> predict(const PendrelNetwork& net, const std::vector<float>& frames)
{
    return net.predict(VectorView<const float>(frames.data(), frames.size()));
}

float rowDifference(const Vector<float>& a, const Vector<float>& b, std::uint64_t row)
{
    float largest = 0.0f;
    for (int j = 0; j < outputs; ++j)
        largest = std::max(largest, std::abs(a[row * outputs + j] - b[row * outputs + j]));
    return largest;
}

} // namespace

TEST(PendrelNetwork, agreesWithTheIndependentReferenceOnTheStoredCase)
{
    // The stored case was computed by PyTorch in double precision from the same weights.
    const auto reference = readPendrelModelTestCase(pendrelModelJson);
    ASSERT_EQ(reference.numFrames, 32u);
    const auto activations = predict(network(), reference.inputs);
    // Must stop the test on a mismatch, since the loop below indexes both arrays by the
    // reference's size.
    ASSERT_EQ(activations.size(), reference.outputs.size());
    for (std::size_t i = 0; i < reference.outputs.size(); ++i)
        EXPECT_NEAR(activations[i], reference.outputs[i], 1e-4) << "frame " << i / outputs;
}

TEST(PendrelNetwork, givesOneRowPerFrameAndRowsAddUpToOne)
{
    for (const std::uint64_t numFrames : {1u, 2u, 7u, 300u})
    {
        const auto activations = predict(network(), randomFrames(numFrames, 11));
        ASSERT_EQ(activations.size(), numFrames * outputs);
        for (std::uint64_t f = 0; f < numFrames; ++f)
        {
            float sum = 0.0f;
            for (int j = 0; j < outputs; ++j)
            {
                EXPECT_GT(activations[f * outputs + j], 0.0f);
                sum += activations[f * outputs + j];
            }
            EXPECT_NEAR(sum, 1.0f, 1e-6f) << numFrames << " frames, row " << f;
        }
    }
}

TEST(PendrelNetwork, repeatedPredictionsAreBitIdentical)
{
    const auto frames = randomFrames(500, 3);
    const auto first = predict(network(), frames);
    const auto second = predict(network(), frames);
    ASSERT_EQ(first.size(), second.size());
    // Compared without tolerance: state carried over from the first call on the shared network
    // would show here.
    for (std::uint64_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << "value " << i;
}

TEST(PendrelNetwork, seesTheWholeSequenceInBothDirections)
{
    const auto frames = randomFrames(6, 5);
    const auto original = predict(network(), frames);

    // The last frame reaches row 0 only through the backward direction, the first frame
    // the last row only through the forward one.
    auto lastChanged = frames;
    // With six frames the last is frame 5, so its values start at 5 * inputs.
    for (int i = 0; i < inputs; ++i)
        lastChanged[5 * inputs + i] += 1.0f;
    EXPECT_GT(rowDifference(original, predict(network(), lastChanged), 0), 1e-6f);

    auto firstChanged = frames;
    for (int i = 0; i < inputs; ++i)
        firstChanged[i] += 1.0f;
    EXPECT_GT(rowDifference(original, predict(network(), firstChanged), 5), 1e-6f);
}

TEST(PendrelNetwork, softmaxStaysFiniteForHugeLogits)
{
    auto model = readPendrelModel(pendrelModelJson);
    // exp(1e4) overflows to infinity, and a softmax dividing infinity by infinity would give NaN.
    // Relative to the largest logit, the third is near -2e4, whose exponential underflows to
    // exactly 0, hence the exact comparison below.
    model.denseBias = {1.0e4f, 0.0f, -1.0e4f};
    const PendrelNetwork saturated(std::move(model));
    const auto activations = predict(saturated, randomFrames(4, 9));
    for (std::uint64_t f = 0; f < 4; ++f)
    {
        EXPECT_FLOAT_EQ(activations[f * outputs + 0], 1.0f);
        EXPECT_EQ(activations[f * outputs + 2], 0.0f);
    }
}

TEST(PendrelNetwork, refusesInputThatIsNotWholeFramesAndAcceptsNone)
{
    // One whole frame plus one value, so the size is no multiple of inputs.
    const std::vector<float> partial(inputs + 1, 0.0f);
    EXPECT_THROW(predict(network(), partial), std::invalid_argument);
    // Zero is a whole number of frames: an empty input gives an empty result instead of throwing.
    EXPECT_EQ(predict(network(), {}).size(), 0u);
}
