/*
 * Checks the queue's sample order, limits and refusals, largely with ramps whose values equal
 * their place in the stream, so that a lost, doubled or shifted sample shows as a wrong number.
 * The tests push blocks with setMono(), look with readMono(), which consumes nothing, and move on
 * with advance(). The queue holds pointers into a pending block, so the tests keep their vectors
 * alive while they are pending.
 */
#include "Resample/CBuffSrc.h"
#include "ResampleTestSignals.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace resampletest;

namespace
{
// Floats hold whole numbers exactly up to 2^24, so these ramps can be compared for equality.
std::vector<float> ramp(int n, float start = 0.f)
{
    std::vector<float> x(static_cast<std::size_t>(n));
    std::iota(x.begin(), x.end(), start);
    return x;
}

/** Reads n samples of a one-channel queue; empty when the read is refused. */
std::vector<float> readMono(const CBuffSrc& queue, int n)
{
    std::vector<float> out(static_cast<std::size_t>(n));
    float* channel = out.data();
    if (!queue.read(&channel, n))
        return {};
    return out;
}

// The queue copies the channel pointer but not the samples, so channel may go out of scope here
// while block may not.
bool setMono(CBuffSrc& queue, const std::vector<float>& block, int offset = 0, int n = -1)
{
    const float* channel = block.data() + offset;
    return queue.setInput(&channel, n < 0 ? static_cast<int>(block.size()) : n);
}
} // namespace

TEST(CBuffSrc, readsThePendingBlockAndKeepsItsRest)
{
    CBuffSrc queue;
    ASSERT_TRUE(queue.init(1, 16384, 0, true));
    const auto block = ramp(1000);
    ASSERT_TRUE(setMono(queue, block));
    EXPECT_EQ(readMono(queue, 1000), block);
    // One sample more than is there refuses the read and leaves the queue unchanged.
    EXPECT_TRUE(readMono(queue, 1001).empty());
    ASSERT_TRUE(queue.advance(512));
    // 1000 - 512 = 488 samples are left to move, beginning with the value 512.
    ASSERT_TRUE(queue.flush());
    EXPECT_EQ(queue.getNumQueued(), 488);
    EXPECT_EQ(readMono(queue, 488), ramp(488, 512.f));
}

TEST(CBuffSrc, readSpansRingsAndPendingBlock)
{
    CBuffSrc queue;
    ASSERT_TRUE(queue.init(1, 100, 0, true));
    const auto first = ramp(60);
    const auto second = ramp(50, 60.f);
    ASSERT_TRUE(setMono(queue, first));
    ASSERT_TRUE(queue.advance(20));
    ASSERT_TRUE(setMono(queue, second)); // flushes the 40 left of the first
    // 40 samples from the rings and all 50 of the block, with values 20 to 109.
    EXPECT_EQ(readMono(queue, 90), ramp(90, 20.f));
    ASSERT_TRUE(queue.advance(70)); // 40 from the rings, 30 from the block
    EXPECT_EQ(readMono(queue, 20), ramp(20, 90.f));
}

TEST(CBuffSrc, initialFillReadsAsZeros)
{
    // A new queue each round, so both settings are tried on freshly allocated rings.
    for (bool clear : {true, false})
    {
        CBuffSrc queue;
        ASSERT_TRUE(queue.init(2, 1024, 157, clear));
        EXPECT_EQ(queue.getNumQueued(), 157);
        // Filled with ones, so that zeros must come from the read.
        std::vector<float> a(157, 1.f), b(157, 1.f);
        float* out[] = {a.data(), b.data()};
        ASSERT_TRUE(queue.read(out, 157));
        EXPECT_EQ(a, std::vector<float>(157, 0.f));
        EXPECT_EQ(b, std::vector<float>(157, 0.f));
    }
}

TEST(CBuffSrc, wrappedRingReadsBackInOrder)
{
    CBuffSrc queue;
    ASSERT_TRUE(queue.init(1, 64, 0, true));
    const auto stream = ramp(1000);
    // 40 samples a round in a ring of 64: the content crosses the ring's end
    // every other round.
    for (int written = 0; written + 40 <= 1000; written += 40)
    {
        // The second round starts at slot 40: 24 samples fit before the ring's end and 16 go to
        // its start.
        ASSERT_TRUE(setMono(queue, stream, written, 40));
        ASSERT_TRUE(queue.flush());
        ASSERT_EQ(readMono(queue, 40), ramp(40, static_cast<float>(written)));
        ASSERT_TRUE(queue.advance(40));
    }
}

// When the ring is full its write slot equals its read slot, just as when it is empty, so this
// fails if the fill level is taken from the indices alone.
TEST(CBuffSrc, fullPowerOfTwoRingKeepsItsSamples)
{
    CBuffSrc queue;
    ASSERT_TRUE(queue.init(1, 16384, 0, true));
    const auto block = ramp(16384);
    ASSERT_TRUE(setMono(queue, block));
    ASSERT_TRUE(queue.flush());
    EXPECT_EQ(queue.getNumQueued(), 16384);
    EXPECT_EQ(readMono(queue, 16384), block);

    const auto more = ramp(1, 5.f);
    // Accepted because nothing is pending at this point; the new block needs no room in the rings
    // until it is flushed.
    ASSERT_TRUE(setMono(queue, more));
    EXPECT_FALSE(queue.flush()); // one beyond the capacity: refused, nothing changes
    EXPECT_EQ(queue.getNumQueued(), 16384);
    EXPECT_EQ(queue.getNumAvailable(), 16385);
}

TEST(CBuffSrc, refusedFlushInsideSetInputReportsAndKeepsTheBlock)
{
    CBuffSrc queue;
    ASSERT_TRUE(queue.init(1, 100, 0, true));
    const auto first = ramp(80);
    const auto second = ramp(80, 80.f);
    ASSERT_TRUE(setMono(queue, first));
    ASSERT_TRUE(queue.flush());
    ASSERT_TRUE(setMono(queue, second));
    const auto third = ramp(10, 160.f);
    EXPECT_FALSE(setMono(queue, third)); // 80 + 80 do not fit 100
    EXPECT_EQ(readMono(queue, 160), ramp(160));
    // Takes the 80 queued samples and 20 of the second block. The 60 left now fit the rings when
    // the third block arrives.
    ASSERT_TRUE(queue.advance(100));
    EXPECT_TRUE(setMono(queue, third));
    // 60 samples of the second block and 10 of the third, with values 100 to 169.
    EXPECT_EQ(readMono(queue, 70), ramp(70, 100.f));
}

TEST(CBuffSrc, readAllIgnoresAPendingBlock)
{
    CBuffSrc queue;
    ASSERT_TRUE(queue.init(1, 256, 0, true));
    const auto first = ramp(30);
    const auto second = ramp(30, 30.f);
    ASSERT_TRUE(setMono(queue, first));
    // This call moves the first block into the rings and leaves the second one pending.
    ASSERT_TRUE(setMono(queue, second));
    std::vector<float> out(64);
    float* channel = out.data();
    EXPECT_EQ(queue.readAll(&channel), 30);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 30), first);
    EXPECT_EQ(queue.getNumQueued(), 0);
    EXPECT_EQ(queue.getNumAvailable(), 30);
}

TEST(CBuffSrc, refusesBadArguments)
{
    CBuffSrc queue;
    const auto block = ramp(10);
    EXPECT_FALSE(setMono(queue, block)); // no rings yet
    EXPECT_FALSE(queue.init(0, 100, 0, true));
    EXPECT_FALSE(queue.init(1, 0, 0, true));
    // An initial fill of 101 would exceed the capacity of 100.
    EXPECT_FALSE(queue.init(1, 100, 101, true));
    ASSERT_TRUE(queue.init(1, 100, 0, true));
    ASSERT_TRUE(setMono(queue, block));
    EXPECT_FALSE(queue.setInput(nullptr, 10)); // keeps the previous block
    EXPECT_EQ(readMono(queue, 10), block);
    EXPECT_FALSE(queue.advance(11));
    EXPECT_FALSE(queue.advance(-1));
    std::vector<float> out(10);
    float* channel = out.data();
    // The output pointer is good here, so the negative count alone causes the refusal.
    EXPECT_FALSE(queue.read(&channel, -1));
    EXPECT_EQ(queue.getNumAvailable(), 10);
}

TEST(CBuffSrc, resetWithReleaseNeedsInitAgain)
{
    CBuffSrc queue;
    ASSERT_TRUE(queue.init(1, 100, 0, true));
    const auto block = ramp(10);
    ASSERT_TRUE(setMono(queue, block));
    ASSERT_TRUE(queue.reset(true));
    EXPECT_EQ(queue.getNumChannels(), 0);
    EXPECT_FALSE(setMono(queue, block));
    EXPECT_TRUE(queue.flush()); // nothing pending
    // The arguments are the same as before, but the release left no rings, so init() allocates
    // again.
    ASSERT_TRUE(queue.init(1, 100, 0, true));
    ASSERT_TRUE(setMono(queue, block));
    EXPECT_TRUE(queue.flush());

    // This form keeps the rings and drops the 10 samples flushed into them.
    ASSERT_TRUE(queue.reset(false));
    EXPECT_EQ(queue.getNumAvailable(), 0);
}

TEST(CBuffSrc, blockSizesDoNotChangeTheFrames)
{
    // The section analyser's protocol: frames of 4096 every 512 samples.
    const auto input = noise(40000, 13);
    std::vector<std::vector<float>> reference;
    for (const std::vector<int>& pattern :
         std::vector<std::vector<int>>{{8192}, {1}, {2}, {3}, {1000}, {1, 2, 3, 1000, 8192, 0}})
    {
        CBuffSrc queue;
        ASSERT_TRUE(queue.init(1, 16384, 0, true));
        std::vector<std::vector<float>> frames;
        std::vector<float> frame(4096);
        float* channel = frame.data();
        std::size_t done = 0;
        for (int n : blocksFor(input.size(), pattern))
        {
            const float* in = input.data() + done;
            ASSERT_TRUE(queue.setInput(&in, n));
            // A frame needs 4096 samples but consumes 512, so at most 4095 are left for the flush.
            // Even with a block of 8192 on top, the capacity of 16384 is not reached.
            while (queue.read(&channel, 4096))
            {
                frames.push_back(frame);
                ASSERT_TRUE(queue.advance(512));
            }
            ASSERT_TRUE(queue.flush());
            done += static_cast<std::size_t>(n);
        }
        // The 71 full frames consume 71 x 512 = 36352 samples; the 3648 left fit into 4096.
        std::vector<float> rest(4096);
        float* restChannel = rest.data();
        const int left = queue.readAll(&restChannel);
        rest.resize(static_cast<std::size_t>(left));
        frames.push_back(rest);
        if (reference.empty())
            reference = frames;
        else
            ASSERT_EQ(frames, reference) << "blocks of " << pattern[0];
    }
    // (40000 - 4096) / 512 is 70 after truncation; the frame at position 0 and the rest make 72.
    EXPECT_EQ(reference.size(), (40000 - 4096) / 512 + 1 + 1);
}
