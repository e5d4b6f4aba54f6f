/*
 * Tests the tracker core in the order its callers use it: set parameters, feed audio in blocks,
 * run the network, decode. The Core helper wraps these steps for mono or stereo tracks. The main
 * concern is the non-final network run, which appends flush frames for the moment and must leave
 * the buffered features as they were, even when an allocation fails halfway; the tests compare
 * such a run with an undisturbed one. The rest covers the state space, decoding after a reset and
 * the count of tempi.
 */
#include "PendrelTrackerCore.h"
#include "PendrelTestAudio.h"
#include "VectorFft/AlignedMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

using namespace orvale;
using pendreltest::channelPointers;
using pendreltest::makeClickTrack;

namespace
{
constexpr int blockSize = 1024;
constexpr std::uint64_t valuesPerFrame = PendrelFrontEnd::featuresPerFrame;

/** A core set up as the tracker sets it up, for mono audio at 44.1 kHz. */
struct Core
{
    PendrelTrackerCore core;

    Core() { core.setParameters({44100.0f, blockSize}, PendrelParameters()); }

    // Feeds samples first up to but not including last. The final block may be shorter: one second
    // is 43 blocks of 1024 samples and one of 68.
    void feed(const std::vector<std::vector<float>>& audio, std::size_t first, std::size_t last)
    {
        for (std::size_t start = first; start < last; start += blockSize)
        {
            const auto pointers = channelPointers(audio, start);
            const auto n = std::min<std::size_t>(blockSize, last - start);
            core.process(AudioBlockView<const float>(pointers.data(), audio.size(), n));
        }
    }

    std::uint64_t numFrames() const { return core.getFeatures().size() / valuesPerFrame; }

    // Returns a copy, so an earlier output can still be compared after the core has run again.
    std::vector<float> output() const
    {
        const auto out = core.getNetworkOutput();
        return {out.begin(), out.end()};
    }
};

/** Allocation hooks of the vector library that refuse one block size. */
struct RefusingHooks
{
    // The hook is a plain function without access to an object, so its state is static; two
    // instances must not be alive at once.
    static inline std::size_t refusedBytes = 0;
    static inline MemoryHooks saved{};

    static void* allocate(size_t bytes, int alignment)
    {
        if (bytes == refusedBytes)
            return nullptr;
        return saved.allocate(bytes, alignment);
    }

    explicit RefusingHooks(std::size_t bytes)
    {
        refusedBytes = bytes;
        // Saved before the replacement, because allocate passes the other sizes on to the saved
        // hook and the destructor puts it back.
        saved = memoryHooks;
        memoryHooks.allocate = allocate;
    }
    ~RefusingHooks() { memoryHooks = saved; }
};

} // namespace

TEST(PendrelTrackerCore, buildsTheTrackersStateSpace)
{
    Core c;
    ASSERT_NE(c.core.getStateSpace(), nullptr);
    // Every whole interval from 100 to 25 frames, bars of 3 and 4 beats: 7 x (25 + ... + 100).
    EXPECT_EQ(c.core.getStateSpace()->getNumStates(), 7 * (25 + 100) * 76 / 2);
    EXPECT_FALSE(c.core.isStarted());
    EXPECT_FALSE(c.core.hasNetworkOutput());
}

TEST(PendrelTrackerCore, nonFinalFlushKeepsTheFeaturesAndCoversTheFlushFrames)
{
    const auto audio = makeClickTrack(1.0, 1);
    Core c;
    c.feed(audio, 0, audio[0].size());
    // The features hold 96 frames while the output covers 101: the five flush frames are appended
    // for the run and dropped afterwards.
    ASSERT_EQ(c.numFrames(), 96u);
    c.core.runNetwork(false);
    EXPECT_EQ(c.numFrames(), 96u);
    EXPECT_EQ(c.core.getNetworkOutput().size(), 101u * 3u);
}

TEST(PendrelTrackerCore, nonFinalFlushLeavesLaterOutputUnchanged)
{
    const auto audio = makeClickTrack(4.0, 2);
    const std::size_t half = 2 * 44100;

    Core interrupted;
    interrupted.feed(audio, 0, half);
    interrupted.core.runNetwork(false);
    interrupted.feed(audio, half, audio[0].size());
    interrupted.core.runNetwork(true);

    Core straight;
    straight.feed(audio, 0, audio[0].size());
    straight.core.runNetwork(true);

    // Exact equality is intended: an interruption halfway must not change a single value of the
    // final output.
    EXPECT_EQ(interrupted.output(), straight.output());
}

TEST(PendrelTrackerCore, failedFlushRestoresTheFeaturesAndKeepsTheOutput)
{
    const auto audio = makeClickTrack(3.0, 1);
    const std::size_t second = 44100;
    Core reference;
    reference.feed(audio, 0, 2 * second);
    reference.core.runNetwork(false);
    // The reference run shows how many frames the output has at this point, and so the size in
    // bytes of the allocation to refuse.
    const std::uint64_t flushFrames = reference.core.getNetworkOutput().size() / 3;

    Core c;
    c.feed(audio, 0, second);
    // This successful run leaves an output behind, so the test can tell whether the failed one
    // overwrites it.
    c.core.runNetwork(false);
    const auto earlierOutput = c.output();
    c.feed(audio, second, 2 * second);
    const auto length = c.core.getFeatures().size();
    {
        // The activations are allocated after the flush has appended its frames, so the
        // network fails with the list at its longest.
        const RefusingHooks refuse(flushFrames * 3 * sizeof(float));
        EXPECT_THROW(c.core.runNetwork(false), std::bad_alloc);
    }
    // The hooks are restored at the end of the block above, so the runs from here on can allocate
    // again.
    EXPECT_EQ(c.core.getFeatures().size(), length);
    EXPECT_EQ(c.output(), earlierOutput);

    // The signal goes on as if the failed flush had not happened.
    c.feed(audio, 2 * second, audio[0].size());
    c.core.runNetwork(true);
    reference.feed(audio, 2 * second, audio[0].size());
    reference.core.runNetwork(true);
    EXPECT_EQ(c.output(), reference.output());
}

TEST(PendrelTrackerCore, decodeAfterResetDecodesThePreviousOutput)
{
    const auto audio = makeClickTrack(10.0, 1);
    Core c;
    c.feed(audio, 0, audio[0].size());
    c.core.runNetwork(true);
    PendrelDecodeResult before;
    c.core.decode(before);
    EXPECT_FALSE(before.beatTimes.empty());

    // A reset drops the features and the started state but keeps the network output, so decoding
    // again must give the same times.
    c.core.reset();
    EXPECT_FALSE(c.core.isStarted());
    EXPECT_TRUE(c.core.getFeatures().empty());
    PendrelDecodeResult after;
    c.core.decode(after);
    EXPECT_EQ(after.beatTimes, before.beatTimes);
    EXPECT_EQ(after.downbeatTimes, before.downbeatTimes);
}

// At 119 to 121 BPM the limits are 50.4 and 49.6 frames; rounding outwards gives 51, 50 and 49, so
// 3 tempi. At 100 to 101.5 BPM, 60 and 59.1 give 60 and 59, so 2. An empty or reversed range or a
// tempo of zero gives 0.
TEST(PendrelTrackerCore, numTempiFollowsTheTempoRange)
{
    struct Case
    {
        float minBpm, maxBpm;
        int tempi;
    };
    // One tempo per whole interval of 10 ms frames, from the slowest rounded up to the
    // fastest rounded down.
    for (const auto& c :
         {Case{60, 240, 76}, Case{60, 100, 41}, Case{100, 101.5f, 2}, Case{100, 101.4f, 2},
          Case{119, 121, 3}, Case{100, 100, 0}, Case{120, 100, 0}, Case{0, 100, 0}})
        EXPECT_EQ(pendrelNumTempi(c.minBpm, c.maxBpm), c.tempi) << c.minBpm << "-" << c.maxBpm;
}
