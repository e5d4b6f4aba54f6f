/*
 * Checks the resampler's block-size contract, its error reporting and the accuracy of its output.
 * In each round a test asks for the input and output block sizes, builds views of exactly those
 * sizes and calls process. That order matters because the size that is not fixed can change from
 * one block to the next. runBlock does this for mono streams and moves the caller's read position
 * along, while messageOf and names turn a thrown error into a check of its text. Expected sizes
 * are exact numbers derived from the rate ratio, and signals are seeded noise or a sine, so runs
 * repeat.
 */
#include "Resample/Resampler.h"
#include "ResampleTestSignals.h"

#include "Algorithms/AudioBlock.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace resampletest;
using orvale::AudioBlock;
using orvale::AudioBlockView;
using orvale::Resampler;

namespace
{
Resampler::Parameters fixedInput(float inRate, float outRate, std::uint64_t size, int length,
                                 std::uint64_t channels = 1)
{
    Resampler::Parameters p;
    p.numChannels = channels;
    p.inputSampleRate = inRate;
    p.outputSampleRate = outRate;
    p.useFixedInputBlockSize = true;
    p.maxFixedBlockSize = size;
    p.interpolatorLength = length;
    return p;
}

// Here size counts output samples: the flag decides which side maxFixedBlockSize applies to, and
// the input size then follows from the rates.
Resampler::Parameters fixedOutput(float inRate, float outRate, std::uint64_t size, int length,
                                  std::uint64_t channels = 1)
{
    auto p = fixedInput(inRate, outRate, size, length, channels);
    p.useFixedInputBlockSize = false;
    return p;
}

/** Runs one block of input from a mono stream; returns the output samples. */
std::vector<float> runBlock(Resampler& resampler, const std::vector<float>& stream,
                            std::size_t& done)
{
    // Both sizes are read before process, which advances the stream and so may change them. The
    // caller must make sure that stream still holds inSize samples from done on, as nothing here
    // checks it.
    const std::uint64_t inSize = resampler.getInputBlockSize();
    const std::uint64_t outSize = resampler.getOutputBlockSize();
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
    // returning void. A breach is recorded and the run goes on.
    EXPECT_LE(outSize, resampler.getMaxOutputBlockSize());
    EXPECT_LE(inSize, resampler.getMaxInputBlockSize());
    // The extra last element is a guard. The value -7 lies far outside the test signals, which
    // stay within -1 to 1, so a stray write would show.
    std::vector<float> out(outSize + 1, -7.f);
    const AudioBlockView<const float> in(stream.data() + done, inSize);
    resampler.process(in, AudioBlockView<float>(out.data(), outSize));
    done += inSize;
    EXPECT_EQ(out[outSize], -7.f); // nothing written past the block
    out.resize(outSize);
    return out;
}

// Returns an empty string when action does not throw, which names then rejects. Exceptions other
// than runtime_error pass through and fail the test.
std::string messageOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "";
}

// Searching backwards from position 0 makes rfind a prefix test. The line number in the message is
// left open, so edits to the resampler source do not break the tests.
bool names(const std::string& message, const std::string& word, const std::string& condition)
{
    return message.rfind(word + ", condition violated: \"" + condition + "\" (in file ", 0) == 0 &&
           message.find("Resampler.cpp, line ") != std::string::npos;
}
} // namespace

TEST(Resampler, fixedInputSizesFollowTheResampler)
{
    Resampler resampler;
    resampler.prepare(fixedInput(48000.f, 44100.f, 1024, 3));
    EXPECT_EQ(resampler.getMaxOutputBlockSize(), 942u);
    EXPECT_EQ(resampler.getInputBlockSize(), 1024u);
    const auto stream = noise(1024 * 6, 20);
    std::size_t done = 0;
    std::vector<std::uint64_t> sizes;
    for (int block = 0; block < 6; ++block)
        sizes.push_back(runBlock(resampler, stream, done).size());
    // 1024 x 44100 / 48000 is 940.8, so once running, five blocks give 4 x 941 + 940 = 4704
    // samples. The first block is about 7 samples shorter, as the stream is only starting.
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{934, 941, 941, 941, 940, 941}));

    std::vector<float> in(1024), out(1024);
    const std::string message = messageOf(
        [&]
        {
            resampler.process(AudioBlockView<const float>(in.data(), 1024),
                              AudioBlockView<float>(out.data(), 1024));
        });
    EXPECT_TRUE(names(message, "Cannot process",
                      "outputBlock.hasDimensions (ChannelCount{ resampleInstances.size() }, "
                      "SampleCount{ getOutputBlockSize() })"))
        << message;
    const std::string inputMessage = messageOf(
        [&]
        {
            // 941 is the output size due for the seventh block, so only the input size is wrong
            // and the message must name the input condition.
            resampler.process(AudioBlockView<const float>(in.data(), 1000),
                              AudioBlockView<float>(out.data(), 941));
        });
    EXPECT_TRUE(names(inputMessage, "Cannot process",
                      "inputBlock.hasDimensions (ChannelCount{ resampleInstances.size() }, "
                      "SampleCount{ getInputBlockSize() })"))
        << inputMessage;
}

TEST(Resampler, fixedOutputAsksForTheInputItNeeds)
{
    Resampler resampler;
    resampler.prepare(fixedOutput(44100.f, 11025.f, 256, 16));
    EXPECT_EQ(resampler.getMaxInputBlockSize(), 1093u);
    EXPECT_EQ(resampler.getInputBlockSize(), 1093u);
    // Four inputs per output make 256 x 4 = 1024 a block, and the first takes 69 more. The stream
    // holds exactly what the 21 blocks consume.
    const auto stream = noise(1093 + 1024 * 20, 21);
    std::size_t done = 0;
    EXPECT_EQ(runBlock(resampler, stream, done).size(), 256u);
    for (int block = 0; block < 20; ++block)
    {
        EXPECT_EQ(resampler.getInputBlockSize(), 1024u);
        EXPECT_EQ(runBlock(resampler, stream, done).size(), 256u);
    }
}

TEST(Resampler, prepareChecksItsParameters)
{
    struct Case
    {
        Resampler::Parameters parameters;
        const char* condition;
    };
    auto noChannels = fixedInput(48000.f, 44100.f, 1024, 3, 0);
    // Every comparison with NaN is false, so the condition has to be phrased as "rate > 0" to
    // refuse it; a test for "rate <= 0" would let it through.
    auto nanRate = fixedInput(NAN, 44100.f, 1024, 3);
    auto zeroOut = fixedInput(48000.f, 0.f, 1024, 3);
    auto noBlock = fixedInput(48000.f, 44100.f, 0, 3);
    auto shortLength = fixedInput(48000.f, 44100.f, 1024, 0);
    // 0 and 121 sit just outside the accepted range of 1 to 120.
    auto longLength = fixedInput(48000.f, 44100.f, 1024, 121);
    const std::vector<Case> cases = {
        {noChannels, "parameters.numChannels > 0"},
        {nanRate, "parameters.inputSampleRate > 0.f"},
        {zeroOut, "parameters.outputSampleRate > 0.f"},
        {noBlock, "parameters.maxFixedBlockSize > 0"},
        {shortLength, "interpolatorLength > 0 && interpolatorLength <= 120"},
        {longLength, "interpolatorLength > 0 && interpolatorLength <= 120"},
    };
    for (const auto& c : cases)
    {
        Resampler resampler;
        const std::string message = messageOf([&] { resampler.prepare(c.parameters); });
        EXPECT_TRUE(names(message, "Cannot prepare", c.condition)) << message;
    }
}

TEST(Resampler, failedPrepareLeavesThePreviousStateWorking)
{
    Resampler resampler;
    // The twin gets the same valid set-up but none of the failed calls, so any difference between
    // the two comes from state that a failed prepare left behind.
    Resampler twin;
    resampler.prepare(fixedInput(48000.f, 44100.f, 1024, 3, 2));
    twin.prepare(fixedInput(48000.f, 44100.f, 1024, 3, 2));
    auto bad = fixedOutput(22050.f, 8000.f, 512, 121, 1);
    EXPECT_THROW(resampler.prepare(bad), std::runtime_error);
    // With the length valid again, this second attempt gets past the length check and fails on the
    // ratio of 22050 to 1 instead.
    bad.interpolatorLength = 3;
    bad.outputSampleRate = 1.f; // a ratio whose history does not fit
    EXPECT_THROW(resampler.prepare(bad), std::runtime_error);
    EXPECT_EQ(resampler.getNumChannels(), 2u);
    EXPECT_EQ(resampler.getInputBlockSize(), 1024u);
    EXPECT_EQ(resampler.getMaxOutputBlockSize(), 942u);

    AudioBlock<float> in(2, 1024), outA(2, 942), outB(2, 942);
    const auto signal = noise(1024, 22);
    for (int block = 0; block < 3; ++block)
    {
        for (std::uint64_t c = 0; c < 2; ++c)
            std::copy(signal.begin(), signal.end(), in.getChannel(c).data());
        const auto size = resampler.getOutputBlockSize();
        ASSERT_EQ(size, twin.getOutputBlockSize());
        resampler.process(in, outA.getSubBlock(0, size));
        twin.process(in, outB.getSubBlock(0, size));
        // Exact equality is fair here, since both objects run the same arithmetic on the same
        // input.
        for (std::uint64_t c = 0; c < 2; ++c)
            for (std::uint64_t k = 0; k < size; ++k)
                ASSERT_EQ(outA.getChannel(c).data()[k], outB.getChannel(c).data()[k]);
    }
}

TEST(Resampler, defaultsAndRepeatedPrepare)
{
    Resampler resampler;
    EXPECT_EQ(resampler.getInputBlockSize(), 0u);
    EXPECT_EQ(resampler.getOutputBlockSize(), 0u);
    resampler.process(AudioBlockView<const float>(),
                      AudioBlockView<float>()); // unprepared: empty blocks only

    auto parameters = fixedOutput(44100.f, 11025.f, 256, 3, 3);
    // Clearing the optional length selects the default, and the block size below shows that it is
    // 16.
    parameters.interpolatorLength.reset();
    resampler.prepare(parameters);
    // Length 16: the first block also fills 4 x 17 + 1 frames of history.
    EXPECT_EQ(resampler.getInputBlockSize(), 1093u);
    EXPECT_EQ(resampler.getNumChannels(), 3u);
    // The channel count goes from 3 to 1 and then to 4, so repeated set-up has to both drop and
    // add channels.
    resampler.prepare(fixedInput(48000.f, 44100.f, 512, 3, 1));
    EXPECT_EQ(resampler.getNumChannels(), 1u);
    resampler.prepare(fixedInput(48000.f, 44100.f, 512, 3, 4));
    EXPECT_EQ(resampler.getNumChannels(), 4u);
}

TEST(Resampler, fixedBlockSizeCanBeLowered)
{
    Resampler resampler;
    resampler.prepare(fixedInput(48000.f, 44100.f, 1024, 3));
    resampler.setFixedBlockSize(512);
    EXPECT_EQ(resampler.getInputBlockSize(), 512u);
    // The limit is the 1024 given to prepare, not the current 512. The refused call must leave 512
    // in place.
    const std::string message = messageOf([&] { resampler.setFixedBlockSize(2048); });
    EXPECT_TRUE(names(
        message, "Cannot prepare",
        "newFixedBlockSize <= (useFixedInputBlockSize ? maxInputBlockSize : maxOutputBlockSize)"))
        << message;
    EXPECT_EQ(resampler.getInputBlockSize(), 512u);
}

TEST(Resampler, resetStartsANewStream)
{
    Resampler resampler;
    resampler.prepare(fixedInput(48000.f, 44100.f, 1024, 3));
    const auto stream = noise(2048, 23);
    std::size_t done = 0;
    const auto first = runBlock(resampler, stream, done);
    // A second block moves the history and position away from their starting values, so the
    // comparison below fails unless reset restores both.
    runBlock(resampler, stream, done);
    resampler.reset();
    done = 0;
    EXPECT_EQ(runBlock(resampler, stream, done), first);
}

TEST(Resampler, sineKeepsItsTimingAndAmplitude)
{
    Resampler resampler;
    resampler.prepare(fixedInput(48000.f, 44100.f, 1024, 3));
    const auto input = sine(48000, 1000.0, 48000.0);
    std::vector<float> output;
    std::size_t done = 0;
    // Only whole blocks are run: 46 of them fit in 48000 samples, and the last 896 are left
    // unused.
    while (done + 1024 <= input.size())
    {
        const auto block = runBlock(resampler, input, done);
        output.insert(output.end(), block.begin(), block.end());
    }
    // The fit skips 100 outputs at each end to stay clear of the start. It works on phase, so a
    // delay of a whole period, 48 input samples, would go unseen.
    const SineFit fit =
        fitSine(output, 100, output.size() - 200, 2 * pi * 1000.0 / 48000.0, 48000.0 / 44100.0);
    // 0.1 dB is about 1.2 percent in amplitude, and 0.01 input samples is about 0.2 microseconds.
    EXPECT_NEAR(decibels(fit.amplitude), 0.0, 0.1);
    EXPECT_NEAR(fit.delay, 0.0, 0.01);
}

TEST(Resampler, tenThousandBlocksStayWithinTheirBounds)
{
    // Random block sizes, as the tracker front end sets them before each block.
    const std::uint64_t maxBlock = 64;
    std::mt19937 generator(24);
    // 1024 samples cover the largest read: 64 outputs from 96000 Hz take about 139 inputs plus
    // history, starting at an offset of at most 48.
    const auto stream = noise(4 * maxBlock * 4, 25);
    for (const float inRate : {22050.f, 32000.f, 48000.f, 96000.f})
    {
        for (const bool inputFixed : {true, false})
        {
            Resampler resampler;
            resampler.prepare(inputFixed ? fixedInput(inRate, 44100.f, maxBlock, 3)
                                         : fixedOutput(inRate, 44100.f, maxBlock, 3));
            // Both ends are included, so empty blocks occur too, and a size may rise again up to
            // the prepared maximum.
            std::uniform_int_distribution<std::uint64_t> size(0, maxBlock);
            std::vector<float> out(resampler.getMaxOutputBlockSize());
            for (int call = 0; call < 10000; ++call)
            {
                // The fixed size must be set before the sizes are read, since the other side's
                // size is derived from it.
                resampler.setFixedBlockSize(size(generator));
                const std::uint64_t inSize = resampler.getInputBlockSize();
                const std::uint64_t outSize = resampler.getOutputBlockSize();
                // Fatal on purpose: out holds only the maximum output size, so continuing after a
                // breach would write past its end.
                ASSERT_LE(outSize, resampler.getMaxOutputBlockSize())
                    << inRate << ", call " << call;
                ASSERT_LE(inSize, resampler.getMaxInputBlockSize()) << inRate << ", call " << call;
                resampler.process(
                    AudioBlockView<const float>(stream.data() + (call % 7) * 8, inSize),
                    AudioBlockView<float>(out.data(), outSize));
            }
        }
    }
}
