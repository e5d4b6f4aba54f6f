/*
 * Tests SampleRingBuffer as a first-in, first-out store that starts with a chosen number of zeros
 * as latency. The blocks written are ramps, so the value of a sample tells its place in the stream
 * and a lost, repeated or swapped one shows up. Refused calls are compared by their exact text,
 * and several tests then check that the ring is still usable.
 */
#include "Algorithms/SampleRingBuffer.h"
#include "Algorithms/Vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

using namespace orvale;

namespace
{
Vector<float> ramp(std::uint64_t n, float first)
{
    Vector<float> v(n);
    for (std::uint64_t i = 0; i < n; ++i)
        v[i] = first + static_cast<float>(i);
    return v;
}

// Returns a text that matches none of the expected messages when the call succeeds, so a missing
// exception fails the comparison.
template <typename Call>
std::string messageOf(Call&& call)
{
    try
    {
        call();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "nothing thrown";
}

const std::string tooBig = "Block is too big to copy it to the buffer.";
const std::string notEnough = "Not enough samples to fill the block.";
} // namespace

TEST(SampleRingBuffer, latencyComesOutAsZerosFirst)
{
    SampleRingBuffer ring;
    // The arguments are channel count, ring length and initial latency.
    ring.prepare(1, 1024 + 441, 157);
    EXPECT_EQ(ring.getNumAvailable(), 157u);
    ring.write(ramp(441, 1.0f));
    Vector<float> out(441);
    ring.read(out);
    for (std::uint64_t i = 0; i < 157; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    // After the 157 zeros there is room for 441 - 157 = 284 ramp samples, 1 to 284. The last 157
    // stay in the ring, so the delay remains constant.
    for (std::uint64_t i = 157; i < 441; ++i)
        ASSERT_EQ(out[i], static_cast<float>(i - 157 + 1)) << i;
    EXPECT_EQ(ring.getNumAvailable(), 157u);
}

TEST(SampleRingBuffer, holdsAtMostItsLengthMinusOne)
{
    const std::uint64_t length = 32;
    SampleRingBuffer ring;
    ring.prepare(1, length, 5);
    // Replaces the latency of 5 from prepare, so the ring is empty and its whole capacity can be
    // tested.
    ring.setInitialLatency(0);
    EXPECT_EQ(ring.getNumAvailable(), 0u);
    EXPECT_EQ(messageOf([&] { ring.write(ramp(length, 0.0f)); }), tooBig);
    // A ring of length 32 takes 31 samples. The 32nd is refused both as part of one block and on
    // its own.
    ring.write(ramp(length - 1, 0.0f));
    EXPECT_EQ(ring.getNumAvailable(), length - 1);
    EXPECT_EQ(messageOf([&] { ring.write(ramp(1, 0.0f)); }), tooBig);
}

TEST(SampleRingBuffer, wrapsInTheOrderWritten)
{
    SampleRingBuffer ring;
    ring.prepare(1, 10, 0);
    Vector<float> out(7);
    float next = 1.0f;
    float expected = 1.0f;
    // Relative to the first write, the rounds start at slots 0, 7, 4, 1, 8 and 5 of the 10.
    for (int round = 0; round < 6; ++round)
    {
        ring.write(ramp(7, next)); // crosses the end of the ring on most rounds
        next += 7.0f;
        ring.read(out);
        for (std::uint64_t i = 0; i < 7; ++i)
            ASSERT_EQ(out[i], expected++) << "round " << round;
    }
}

TEST(SampleRingBuffer, failedReadChangesNothing)
{
    SampleRingBuffer ring;
    ring.prepare(1, 16, 3);
    ring.write(ramp(4, 1.0f));
    Vector<float> big(8);
    big[0] = -1.0f;
    // Only 3 + 4 = 7 samples are there for a block of 8. The read must refuse before it copies or
    // consumes anything.
    EXPECT_EQ(messageOf([&] { ring.read(big); }), notEnough);
    EXPECT_EQ(big[0], -1.0f);
    EXPECT_EQ(ring.getNumAvailable(), 7u);
    Vector<float> out(7);
    ring.read(out);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(out[6], 4.0f);
}

TEST(SampleRingBuffer, refusals)
{
    SampleRingBuffer unprepared;
    EXPECT_EQ(messageOf([&] { unprepared.setInitialLatency(0); }), "instance is not initialized");

    SampleRingBuffer ring;
    // A latency equal to the length cannot fit, as the ring holds at most 99 samples.
    EXPECT_EQ(messageOf([&] { ring.prepare(1, 100, 100); }),
              "initialLatency must be less than bufferLength");
    EXPECT_EQ(ring.getNumAvailable(), 0u);
    ring.write(ramp(99, 0.0f)); // the refused latency left a usable, empty ring

    SampleRingBuffer stereo;
    stereo.prepare(2, 100, 10);
    const std::string multiMono =
        "Instance was initialized with more than one channel. You need to provide multi-mono "
        "data.";
    // A plain block carries one channel, so a ring with two refuses it in both directions and
    // keeps its 10 latency samples.
    Vector<float> block(4);
    EXPECT_EQ(messageOf([&] { stereo.write(block); }), multiMono);
    EXPECT_EQ(messageOf([&] { stereo.read(block); }), multiMono);
    EXPECT_EQ(stereo.getNumAvailable(), 10u);
}

TEST(SampleRingBuffer, shorterRePrepareNeverKeepsOldIndices)
{
    SampleRingBuffer ring;
    ring.prepare(1, 1000, 900);
    // The fill of 900 from the first prepare would lie outside a ring of 100. Although this call
    // throws, the ring must come out empty and accept 99 samples.
    EXPECT_THROW(ring.prepare(1, 100, 200), std::runtime_error);
    EXPECT_EQ(ring.getNumAvailable(), 0u);
    ring.write(ramp(99, 0.0f));
    Vector<float> out(99);
    ring.read(out);
    EXPECT_EQ(out[98], 98.0f);
}

TEST(SampleRingBuffer, copiesSaveAndRestoreTheState)
{
    SampleRingBuffer ring;
    ring.prepare(1, 64, 10);
    ring.write(ramp(20, 1.0f));
    // The copy needs samples of its own, because ring is read and overwritten before the state is
    // put back.
    const SampleRingBuffer saved = ring;
    Vector<float> out(25);
    ring.read(out);
    ring.write(ramp(30, 100.0f));
    ring = saved;
    EXPECT_EQ(ring.getNumAvailable(), 30u);
    ring.read(out);
    // The restored ring holds 10 + 20 = 30 samples; the 25 read are ten zeros and then 1 to 15.
    EXPECT_EQ(out[9], 0.0f);
    EXPECT_EQ(out[10], 1.0f);
    EXPECT_EQ(out[24], 15.0f);
}
