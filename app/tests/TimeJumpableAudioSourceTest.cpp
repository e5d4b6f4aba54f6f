// The jumpable source against a source whose every sample is its own read
// position, so each output sample tells where it was read from.

#include "TimeJumpableAudioSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

// Counting allocations needs our own global operator new, which the
// sanitizers' own replacements would fight; those builds leave it out.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ORV_COUNT_ALLOCATIONS 1
namespace
{
thread_local long allocationsOnThisThread = 0;
}

void* operator new(std::size_t size)
{
    ++allocationsOnThisThread;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return ::operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif

namespace
{

// Power-of-two rate: every whole sample is an exact number of seconds.
constexpr double rate = 32768.0;
constexpr int blockSize = 512;

double seconds(int64_t sample)
{
    return double(sample) / rate;
}

/* Channel 0 reads its position, channel 1 its negated position. */
class PositionSource : public juce::PositionableAudioSource
{
public:
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        for (int i = 0; i < info.numSamples; ++i)
        {
            const float value = float(position + i);
            info.buffer->setSample(0, info.startSample + i, value);
            if (info.buffer->getNumChannels() > 1)
                info.buffer->setSample(1, info.startSample + i, -value);
        }
        position += info.numSamples;
    }
    void setNextReadPosition(juce::int64 newPosition) override { position = newPosition; }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return 1 << 24; }
    bool isLooping() const override { return false; }

private:
    std::atomic<juce::int64> position{0};
};

struct Rig
{
    PositionSource positions;
    TimeJumpableAudioSource jumps;
    juce::AudioBuffer<float> block{2, blockSize};

    Rig()
    {
        jumps.prepareToPlay(blockSize, rate);
        jumps.setSource(&positions);
    }

    // Renders `blocks` blocks and returns channel 0 of all of them in a row,
    // after checking that channel 1 mirrors it.
    std::vector<float> render(int blocks)
    {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            jumps.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
            for (int i = 0; i < blockSize; ++i)
            {
                EXPECT_EQ(block.getSample(1, i), -block.getSample(0, i));
                out.push_back(block.getSample(0, i));
            }
        }
        return out;
    }
};

// Where the output must come from, sample by sample: the start position
// counting up, then from `jumpAt` on the target counting up.
std::vector<float> expectedOutput(int64_t start, int jumpAt, int64_t target, int length)
{
    std::vector<float> out;
    for (int k = 0; k < length; ++k)
        out.push_back(k < jumpAt ? float(start + k) : float(target + (k - jumpAt)));
    return out;
}

TEST(TimeJumpableAudioSource, splicesAtExactlyTheScheduledSample)
{
    const struct
    {
        const char* what;
        int jumpAt; // output sample, counted from the first block rendered
    } cases[] = {
        {"first sample of the first block", 0},
        {"middle of the first block", 256},
        {"10 samples before the end of the block", blockSize - 10},
        {"last sample of the first block", blockSize - 1},
        {"first sample of the third block", 2 * blockSize},
        {"middle of the third block", 2 * blockSize + 256},
        {"last sample of the third block", 3 * blockSize - 1},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        const int64_t start = 1000, target = 200000;
        rig.positions.setNextReadPosition(start);
        ASSERT_TRUE(rig.jumps.scheduleJump(seconds(start + c.jumpAt), seconds(target)));

        const auto out = rig.render(5);
        EXPECT_EQ(out, expectedOutput(start, c.jumpAt, target, 5 * blockSize)) << c.what;
        EXPECT_FALSE(rig.jumps.isJumpPending()) << c.what;
    }
}

TEST(TimeJumpableAudioSource, jumpPointAlreadyPassedLandsAtTargetPlusOvershoot)
{
    Rig rig;
    rig.positions.setNextReadPosition(5000);
    ASSERT_TRUE(rig.jumps.scheduleJump(seconds(4993), seconds(100)));
    EXPECT_EQ(rig.render(2), expectedOutput(5000, 0, 107, 2 * blockSize));
}

TEST(TimeJumpableAudioSource, honoursTheBlockStartSample)
{
    Rig rig;
    juce::AudioBuffer<float> wide(2, 1000);
    wide.clear();
    ASSERT_TRUE(rig.jumps.scheduleJump(seconds(100), seconds(9000)));
    rig.jumps.getNextAudioBlock(juce::AudioSourceChannelInfo(&wide, 300, 400));
    for (int i = 0; i < 1000; ++i)
    {
        const float expected = i < 300 || i >= 700 ? 0.0f
                               : i < 400           ? float(i - 300)
                                                   : float(9000 + i - 400);
        ASSERT_EQ(wide.getSample(0, i), expected) << i;
    }
}

TEST(TimeJumpableAudioSource, refusesASecondJumpWhilePendingAndDropsACancelledOne)
{
    Rig rig;
    ASSERT_TRUE(rig.jumps.scheduleJump(seconds(600), seconds(50000)));
    EXPECT_FALSE(rig.jumps.scheduleJump(seconds(100), seconds(70000)));
    EXPECT_TRUE(rig.jumps.isJumpPending());

    rig.jumps.cancelJump();
    EXPECT_FALSE(rig.jumps.isJumpPending());
    EXPECT_EQ(rig.render(3), expectedOutput(0, 3 * blockSize, 0, 3 * blockSize));

    // With the old one gone a new request is taken.
    EXPECT_TRUE(rig.jumps.scheduleJump(seconds(3 * blockSize + 5), seconds(40)));
    EXPECT_EQ(rig.render(1), expectedOutput(3 * blockSize, 5, 40, blockSize));
}

TEST(TimeJumpableAudioSource, refusesJumpsItCannotMeasure)
{
    TimeJumpableAudioSource unprepared;
    PositionSource positions;
    unprepared.setSource(&positions);
    EXPECT_FALSE(unprepared.scheduleJump(1.0, 2.0)) << "no rate yet";

    Rig rig;
    EXPECT_FALSE(rig.jumps.scheduleJump(std::nan(""), 1.0));
    EXPECT_FALSE(rig.jumps.scheduleJump(1.0, INFINITY));
    EXPECT_FALSE(rig.jumps.isJumpPending());

    TimeJumpableAudioSource sourceless;
    sourceless.prepareToPlay(blockSize, rate);
    EXPECT_FALSE(sourceless.scheduleJump(1.0, 2.0));
}

TEST(TimeJumpableAudioSource, clearsTheBlockWithoutASource)
{
    TimeJumpableAudioSource jumps;
    jumps.prepareToPlay(blockSize, rate);
    juce::AudioBuffer<float> block(2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(block.getWritePointer(ch), 0.5f, blockSize);
    jumps.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
    EXPECT_EQ(block.getMagnitude(0, blockSize), 0.0f);
}

#ifdef ORV_COUNT_ALLOCATIONS
TEST(TimeJumpableAudioSource, splicingAllocatesNothing)
{
    Rig rig;
    ASSERT_TRUE(rig.jumps.scheduleJump(seconds(300), seconds(80000)));
    const long before = allocationsOnThisThread;
    rig.jumps.getNextAudioBlock(juce::AudioSourceChannelInfo(rig.block));
    EXPECT_EQ(allocationsOnThisThread, before);
    EXPECT_EQ(rig.block.getSample(0, 300), 80000.0f);
}
#endif

// The message thread schedules while an audio thread renders: the jump still
// falls on its sample, whichever moment of a block the request arrives in.
TEST(TimeJumpableAudioSource, splicesExactlyWhileAnotherThreadRenders)
{
    constexpr int blocks = 400;
    Rig rig;
    std::vector<float> recorded(size_t(blocks) * blockSize);
    std::atomic<int> rendered{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> block(2, blockSize);
            for (int b = 0; b < blocks; ++b)
            {
                rig.jumps.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
                std::copy(block.getReadPointer(0), block.getReadPointer(0) + blockSize,
                          recorded.begin() + long(b) * blockSize);
                rendered.store(b + 1);
                // Paced, so the request below arrives long before block 100.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });

    // Schedule about a hundred blocks in, a quarter into a block, while the
    // other thread is running.
    while (rendered.load() < 20)
        std::this_thread::yield();
    const int64_t jumpAt = 100 * blockSize + blockSize / 4 + 3;
    const int64_t target = 3000000;
    const bool scheduled = rig.jumps.scheduleJump(seconds(jumpAt), seconds(target));
    audio.join();

    ASSERT_TRUE(scheduled);
    ASSERT_FALSE(rig.jumps.isJumpPending()) << "the thread rendered past the jump point";
    for (size_t k = 0; k < recorded.size(); ++k)
    {
        const float expected =
            int64_t(k) < jumpAt ? float(k) : float(target + (int64_t(k) - jumpAt));
        ASSERT_EQ(recorded[k], expected) << "at output sample " << k;
    }
}

} // namespace
