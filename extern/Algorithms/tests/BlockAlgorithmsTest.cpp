/*
 * Tests the channel mean of Downmixer and the sliding frame of Hopping, together with the errors
 * both raise for wrong shapes. The Hopping tests mostly feed a counting stream through fillHop, so
 * a sample's value tells its position in the stream and a misplaced sample shows up at once.
 * Failure tests compare the step, the condition text and the header that raised it, which ties
 * them to the exact wording of the checks.
 */
#include "Algorithms/AudioBlock.h"
#include "Algorithms/Downmixer.h"
#include "Algorithms/Hopping.h"
#include "Algorithms/Vector.h"

#include "PreconditionMatchers.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace orvale;

namespace
{
// Paths the failure message is expected to name; moving a header means changing them here.
const std::string downmixerHeader = "extern/Algorithms/include/Algorithms/Downmixer.h";
const std::string hoppingHeader = "extern/Algorithms/include/Algorithms/Hopping.h";

/** A one-channel stream whose sample i is i + 1, cut into hops. */
void fillHop(AudioBlock<float>& hop, std::uint64_t hopIndex)
{
    const std::uint64_t size = hop.getNumSamples();
    for (std::uint64_t i = 0; i < size; ++i)
        hop.getChannel(0)[i] = static_cast<float>(hopIndex * size + i + 1);
}
} // namespace

TEST(Downmixer, writesTheChannelMean)
{
    AudioBlock<float> input(3, 4);
    // The first output sample is (1 + 5 + 0) / 3 = 2, the last (4 + 8 + 0.5) / 3, about 4.1667.
    const float values[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {0, -2, 2, 0.5f}};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i)
            input.getChannel(c)[i] = values[c][i];
    Vector<float> output(4);
    Downmixer().process(input, output);
    for (int i = 0; i < 4; ++i)
    {
        const double mean = (double(values[0][i]) + values[1][i] + values[2][i]) / 3.0;
        EXPECT_NEAR(output[i], mean, 1e-6) << i;
    }

    // With one channel the samples must come through unchanged, so equality is exact here.
    AudioBlock<float> mono(1, 4);
    for (int i = 0; i < 4; ++i)
        mono.getChannel(0)[i] = values[2][i];
    Downmixer().process(mono, output);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(output[i], values[2][i]);
}

TEST(Downmixer, checksChannelsBeforeSizes)
{
    Vector<float> output(3);
    // A default view has no channels, and the error has to name that rather than the size of the
    // output.
    EXPECT_TRUE(failsWith([&] { Downmixer().process(AudioBlockView<const float>(), output); },
                          "Cannot process", "inputBlock.getNumChannels() >= 1", downmixerHeader));
    AudioBlock<float> input(2, 4);
    EXPECT_TRUE(failsWith([&] { Downmixer().process(input, output); }, "Cannot process",
                          "inputBlock.getNumSamples() == outputBlock.size()", downmixerHeader));
}

TEST(Hopping, firstOutputIsZerosThenTheHop)
{
    Hopping hopping;
    hopping.prepare({4096, 441, 1});
    AudioBlock<float> hop(1, 441);
    AudioBlock<float> frame(1, 4096);
    // Ten hops of 441 make 4410 samples, the first total to exceed the 4096 of a frame.
    for (std::uint64_t k = 0; k < 10; ++k)
    {
        fillHop(hop, k);
        hopping.process(hop, frame);
        // Output k holds the last 4096 samples of the stream up to the end of hop k.
        const std::int64_t streamEnd = static_cast<std::int64_t>((k + 1) * 441);
        for (std::int64_t i = 0; i < 4096; ++i)
        {
            // For k = 0 the stream index starts at 441 - 4096 = -3655, so 3655 zeros come first
            // and element 3655 holds 1. Values stay small enough for float to hold them exactly,
            // which allows the exact comparison.
            const std::int64_t streamIndex = streamEnd - 4096 + i;
            const float expected = streamIndex < 0 ? 0.0f : static_cast<float>(streamIndex + 1);
            ASSERT_EQ(frame.getChannel(0)[i], expected) << "hop " << k << " sample " << i;
        }
    }
    EXPECT_EQ(hopping.getHopCount(), 10u);
    // After ten hops (4410 samples) no zero is left.
    EXPECT_EQ(frame.getChannel(0)[0], static_cast<float>(4410 - 4096 + 1));
}

TEST(Hopping, hopAsLongAsTheBlockPassesStraightThrough)
{
    Hopping hopping;
    hopping.prepare({64, 64, 2});
    AudioBlock<float> hop(2, 64);
    AudioBlock<float> frame(2, 64);
    for (std::uint64_t c = 0; c < 2; ++c)
        for (std::uint64_t i = 0; i < 64; ++i)
            hop.getChannel(c)[i] = static_cast<float>(100 * c + i);
    hopping.process(hop, frame);
    for (std::uint64_t c = 0; c < 2; ++c)
        for (std::uint64_t i = 0; i < 64; ++i)
            EXPECT_EQ(frame.getChannel(c)[i], hop.getChannel(c)[i]);
}

TEST(Hopping, copiesSaveAndRestoreTheState)
{
    Hopping hopping;
    hopping.prepare({8, 2, 1});
    AudioBlock<float> hop(1, 2);
    AudioBlock<float> frame(1, 8);
    fillHop(hop, 0);
    hopping.process(hop, frame);
    // The frame ends in 0, 1, 2 at this point.
    const Hopping saved = hopping;
    fillHop(hop, 1);
    hopping.process(hop, frame);
    hopping = saved;
    // The second hop had made elements 5 and 7 equal to 2 and 4. Finding 0 and 2 shows that the
    // samples came back along with the count, and that the saved copy did not share storage with
    // the running object.
    EXPECT_EQ(hopping.getHopCount(), 1u);
    EXPECT_EQ(hopping.getBlock().getChannel(0)[5], 0.0f);
    EXPECT_EQ(hopping.getBlock().getChannel(0)[7], 2.0f);

    hopping.reset();
    EXPECT_EQ(hopping.getHopCount(), 0u);
    EXPECT_EQ(hopping.getBlock().getChannel(0)[7], 0.0f);
}

TEST(Hopping, prepareChecksInOrder)
{
    struct Case
    {
        Hopping::PrepareParameters parameters;
        const char* condition;
    };
    // The fields are block size, hop size and channel count. Several rows break more than one
    // rule, and the expected text fixes which one is reported: {441, 4096, 0} has too long a hop
    // and no channels, and the hop is named.
    const Case cases[] = {
        {{0, 0, 0}, "prepareParameters.blockSize > 0"},
        {{0, 1, 1}, "prepareParameters.blockSize > 0"},
        {{4096, 0, 1}, "prepareParameters.hopSize > 0"},
        {{4096, 0, 0}, "prepareParameters.hopSize > 0"},
        {{441, 4096, 0}, "prepareParameters.hopSize <= prepareParameters.blockSize"},
        {{4096, 441, 0}, "prepareParameters.numChannels > 0"},
    };
    for (const Case& c : cases)
    {
        Hopping hopping;
        EXPECT_TRUE(failsWith([&] { hopping.prepare(c.parameters); }, "Cannot prepare", c.condition,
                              hoppingHeader));
    }
}

TEST(Hopping, processChecksShapesBeforeMovingSamples)
{
    // Without prepare, even a well-formed hop does not match the dimensions held.
    Hopping unprepared;
    AudioBlock<float> hop(1, 441);
    AudioBlock<float> frame(1, 4096);
    EXPECT_TRUE(failsWith([&] { unprepared.process(hop, frame); }, "Cannot process",
                          "inputHop.hasDimensions (numChannels, hopSize)", hoppingHeader));

    Hopping hopping;
    hopping.prepare({4096, 441, 1});
    AudioBlock<float> wrongFrame(1, 4095);
    fillHop(hop, 0);
    EXPECT_TRUE(failsWith([&] { hopping.process(hop, wrongFrame); }, "Cannot process",
                          "outputBlock.hasDimensions (numChannels, blockSize)", hoppingHeader));
    AudioBlock<float> stereoHop(2, 441);
    EXPECT_TRUE(failsWith([&] { hopping.process(stereoHop, frame); }, "Cannot process",
                          "inputHop.hasDimensions (numChannels, hopSize)", hoppingHeader));
    // The refused hop ended in 441, so a zero in the last element shows that nothing was shifted
    // in before the checks.
    EXPECT_EQ(hopping.getHopCount(), 0u);
    EXPECT_EQ(hopping.getBlock().getChannel(0)[4095], 0.0f);
}

TEST(Hopping, failedPrepareKeepsThePreviousSetUp)
{
    Hopping hopping;
    hopping.prepare({16, 4, 1});
    // The hop of 32 exceeds the block of 16; the getters below must still report the first set-up.
    EXPECT_THROW(hopping.prepare({16, 32, 1}), std::runtime_error);
    EXPECT_EQ(hopping.getBlockSize(), 16u);
    EXPECT_EQ(hopping.getHopSize(), 4u);
    EXPECT_EQ(hopping.getNumChannels(), 1u);
}
