/*
 * Checks the fast resampler's delay, output counts, sine accuracy, independence from block sizes
 * and refusals. runStream() feeds a mono stream block by block, compares each count with its
 * prediction and joins the outputs. Position and history carry over between calls, so each stream
 * gets its own instance, set up with init() before use.
 */
#include "Resample/CFastResample.h"
#include "ResampleTestSignals.h"

#include "VectorFft/VectorOps.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace resampletest;

namespace
{
constexpr int cubicMode = 0;
constexpr int hermiteMode = 1;

/** Runs a mono stream through the fast resampler in the given blocks. */
std::vector<float> runStream(CFastResample& resampler, const std::vector<float>& input,
                             const std::vector<int>& blocks, float step)
{
    std::vector<float> output;
    // A block of n samples gives at most n / step + 1 outputs, one of them at its very start; the
    // second extra slot is spare.
    std::vector<float> out(static_cast<std::size_t>(resampler.getMaxBlockSize() / step) + 2);
    std::size_t done = 0;
    for (int n : blocks)
    {
        const float* in = input.data() + done;
        float* o = out.data();
        // Asked before process(), which moves the position that the count depends on.
        const int predicted = resampler.getNumOutputSamples(n, step);
        const int produced = resampler.process(&in, n, &o, step);
        EXPECT_EQ(produced, predicted);
        output.insert(output.end(), out.begin(), out.begin() + produced);
        done += static_cast<std::size_t>(n);
    }
    return output;
}
} // namespace

// At step 1 the fraction stays 0, where both sets of weights leave just the sample two places
// back, so exact equality can be asked for. The first two outputs come from the zeroed history.
TEST(CFastResample, unitStepDelaysByTwoSamples)
{
    for (int mode : {cubicMode, hermiteMode})
    {
        CFastResample resampler(1, 4096, mode);
        ASSERT_EQ(resampler.init(1024), 0);
        const auto input = noise(3000, 11);
        const auto output = runStream(resampler, input, blocksFor(input.size(), {1024}), 1.f);
        ASSERT_EQ(output.size(), input.size());
        EXPECT_EQ(output[0], 0.f);
        EXPECT_EQ(output[1], 0.f);
        for (std::size_t k = 2; k < output.size(); ++k)
            ASSERT_EQ(output[k], input[k - 2]) << "mode " << mode << ", sample " << k;
    }
}

TEST(CFastResample, countsFollowTheStep)
{
    CFastResample resampler(2, 4096, hermiteMode);
    ASSERT_EQ(resampler.init(1024), 0);
    std::vector<float> left(1024), right(1024), outLeft(300), outRight(300);
    const float* in[] = {left.data(), right.data()};
    float* out[] = {outLeft.data(), outRight.data()};
    for (int block = 0; block < 4; ++block)
        EXPECT_EQ(resampler.process(in, 1024, out, 4.f), 256);

    // 48000 / 11025 does not divide 1024: after n blocks the total is the number
    // of k with k x step below n x 1024, nothing lost or doubled at the seams.
    CFastResample uneven(1, 4096, hermiteMode);
    ASSERT_EQ(uneven.init(1024), 0);
    const float step = 48000.f / 11025.f;
    long total = 0;
    for (int block = 1; block <= 50; ++block)
    {
        // The first block gives 236 outputs, as 235 x 4.3537 is about 1023.1. The second starts at
        // 3.48 and gives 235. This instance has one channel and uses the first entry of in and
        // out.
        total += uneven.process(in, 1024, out, step);
        long expected = 0;
        while (static_cast<double>(expected) * step < block * 1024.0)
            ++expected;
        ASSERT_EQ(total, expected) << "after block " << block;
    }
}

TEST(CFastResample, sineKeepsItsTimingAndAmplitude)
{
    for (const float inRate : {44100.f, 48000.f})
    {
        for (int mode : {cubicMode, hermiteMode})
        {
            const float step = inRate / 11025.f;
            CFastResample resampler(1, 4096, mode);
            ASSERT_EQ(resampler.init(4096), 0);
            const auto input = sine(static_cast<std::size_t>(inRate), 1000.0, inRate);
            const auto output = runStream(resampler, input, blocksFor(input.size(), {4096}), step);
            // 2 pi x 1000 / inRate is the phase the sine gains per input sample, and neighbouring
            // outputs lie step input samples apart.
            const SineFit fit =
                fitSine(output, 10, output.size() - 20, 2 * pi * 1000.0 / inRate, step);
            EXPECT_NEAR(decibels(fit.amplitude), 0.0, 0.1) << inRate << ", mode " << mode;
            // Output k sits at input position k x step - 2: a delay of two samples.
            EXPECT_NEAR(fit.delay, 2.0, 0.01) << inRate << ", mode " << mode;
        }
    }
}

TEST(CFastResample, blockSizesDoNotChangeTheOutput)
{
    const int maxBlock = 4096;
    const auto input = noise(10000, 12);
    // Equality can be exact because the position is a double and the step a float: for these steps
    // and block sizes the sums have bits to spare, so taking off the block length loses nothing.
    for (const float step : {4.f, 48000.f / 11025.f, 0.7f})
    {
        std::vector<float> reference;
        // At step 4, single samples give an output on every fourth call, while at 0.7 some calls
        // give two. A block of 0 must change nothing.
        for (const std::vector<int>& pattern : std::vector<std::vector<int>>{
                 {maxBlock}, {1}, {2}, {3}, {1000}, {1, 2, 3, 1000, maxBlock, 0}})
        {
            CFastResample resampler(1, 4096, hermiteMode);
            ASSERT_EQ(resampler.init(maxBlock), 0);
            const auto output = runStream(resampler, input, blocksFor(input.size(), pattern), step);
            if (reference.empty())
                reference = output;
            else
                ASSERT_EQ(output, reference) << "step " << step << ", blocks of " << pattern[0];
        }
    }
}

TEST(CFastResample, refusesBlockLargerThanPrepared)
{
    CFastResample resampler(1, 4096, hermiteMode);
    std::vector<float> in(2048), outBuffer(2048);
    const float* input = in.data();
    float* output = outBuffer.data();
    EXPECT_THROW(resampler.process(&input, 16, &output, 1.f), std::invalid_argument); // before init
    ASSERT_EQ(resampler.init(1024), 0);
    // The limit is the 1024 given to init(), not the 4096 of the constructor.
    EXPECT_THROW(resampler.process(&input, 1025, &output, 4.f), std::invalid_argument);
    EXPECT_THROW(resampler.process(&input, 16, &output, 0.f), std::invalid_argument);
    EXPECT_THROW(resampler.process(&input, 16, &output, NAN), std::invalid_argument);
    EXPECT_THROW(resampler.process(nullptr, 16, &output, 1.f), std::invalid_argument);
    // The refused calls moved nothing, so a full block still starts at position 0 and gives 1024 /
    // 4 outputs.
    EXPECT_EQ(resampler.process(&input, 1024, &output, 4.f), 256);
    EXPECT_EQ(resampler.init(0), vectorLibInvalidArgument);
}
