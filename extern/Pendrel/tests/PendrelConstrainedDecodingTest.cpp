#include "PendrelConstraintSet.h"
#include "PendrelHmm.h"
#include "PendrelTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace orvale;
using pendreltest::everyNth;
using pendreltest::framesOf;
using pendreltest::makeActivations;

namespace
{

pendreltest::LogGridDecoder& decoder()
{
    return pendreltest::LogGridDecoder::shared();
}

/** No-beat everywhere except single-frame beat peaks of the given strengths. */
Vector<float> peaksAt(std::uint64_t numFrames, const std::vector<std::pair<int, float>>& peaks)
{
    Vector<float> out(numFrames * 3);
    for (std::uint64_t f = 0; f < numFrames; ++f)
    {
        out[f * 3] = 0.0f;
        out[f * 3 + 1] = 0.0f;
        out[f * 3 + 2] = 1.0f;
    }
    for (const auto& p : peaks)
    {
        out[static_cast<std::uint64_t>(p.first) * 3] = p.second;
        out[static_cast<std::uint64_t>(p.first) * 3 + 2] = 1.0f - p.second;
    }
    return out;
}

} // namespace

TEST(PendrelConstrainedDecoding, snapsToTheStrongestBeatNearTheTime)
{
    // At 100 BPM the search reaches round(600 * 0.25 / 10) = 15 frames either side.
    struct Case
    {
        const char* name;
        float time;
        std::vector<std::pair<int, float>> peaks;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"peakTwoFramesAway", 3.22f, {{320, 0.9f}}, 320},
        {"closerOfTwoEqualPeaks", 3.22f, {{310, 0.9f}, {330, 0.9f}}, 330},
        {"strongerPeakFurtherAway", 3.22f, {{318, 0.5f}, {330, 0.9f}}, 330},
        {"outsideTheWindowIsIgnored", 3.22f, {{340, 0.9f}, {300, 0.2f}}, 307},
        // Near the start the window stays centred on the time, not on frame 15.
        {"nearTheStart", 0.0f, {{2, 0.9f}, {14, 0.9f}}, 2},
        // Past the end there is nothing to weigh: the window's first frame.
        {"pastTheEnd", 10.0f, {}, 985},
    };
    for (const Case& c : cases)
    {
        const Vector<float> activations = peaksAt(400, c.peaks);
        EXPECT_EQ(snapToBeatFrame(activations, c.time, 100.0f, 10), c.expected) << c.name;
    }
    const Vector<float> activations = peaksAt(10, {});
    EXPECT_THROW(snapToBeatFrame(activations, 1.0f, 0.0f, 10), std::invalid_argument);
    EXPECT_THROW(snapToBeatFrame(activations, -1.0f, 100.0f, 10), std::invalid_argument);
}

TEST(PendrelConstrainedDecoding, gaussianWindowPeaksInItsMiddle)
{
    std::vector<float> window(31);
    fillGaussianWindow(window);
    EXPECT_EQ(window[15], 1.0f);
    EXPECT_FLOAT_EQ(window[0], static_cast<float>(std::exp(-0.5 * std::pow(15.0 / 7.75, 2.0))));
    EXPECT_EQ(window[10], window[20]);
}

TEST(PendrelConstrainedDecoding, pinsADownbeatToTheConstrainedBeat)
{
    // Beats at 100 BPM with no downbeat evidence at all: only the constraint
    // says where a bar of three starts.
    const int numFrames = 1500;
    const std::vector<int> beats = everyNth(20, 60, numFrames);
    const Vector<float> activations = makeActivations(numFrames, beats, {}, 8);
    const std::vector<PendrelBeatConstraint> constraints = {{3.22f, 100.0f, 3, 5.0f}};
    const PendrelConstraintSet set(constraints, decoder().space, activations);
    ASSERT_EQ(set.getPinnedStates().size(), 1u);
    EXPECT_EQ(set.getPinnedStates().begin()->first, 320u);
    EXPECT_EQ(set.getCandidatesAt(319).size(), 18578u);
    EXPECT_EQ(set.getCandidatesAt(320).size(), 3u * (62 + 60 + 58));

    Vector<int> path;
    decoder().hmm.decodeConstrained(activations, path, set);
    ASSERT_EQ(path.size(), static_cast<std::uint64_t>(numFrames));
    const std::vector<PendrelState>& states = decoder().space.viewStates();
    const PendrelState& pinned = states[static_cast<std::size_t>(path[320])];
    EXPECT_TRUE(pinned.isDownbeat);
    EXPECT_EQ(pinned.beatsPerBar, 3);

    // From there on: bars of three, every third beat a downbeat, every beat found.
    std::vector<int> beatsAfter, downbeatsAfter;
    for (const int d : framesOf(decoder().space, path, false))
    {
        if (d >= 320)
            beatsAfter.push_back(d);
    }
    for (const int d : framesOf(decoder().space, path, true))
    {
        if (d >= 320)
            downbeatsAfter.push_back(d);
    }
    EXPECT_EQ(beatsAfter, everyNth(320, 60, numFrames));
    EXPECT_EQ(downbeatsAfter, everyNth(320, 180, numFrames));
    for (std::uint64_t f = 320; f < path.size(); ++f)
        ASSERT_EQ(states[static_cast<std::size_t>(path[f])].beatsPerBar, 3);
}

TEST(PendrelConstrainedDecoding, refusesConstraintsTheSpaceCannotMeet)
{
    const Vector<float> activations = peaksAt(100, {});
    const std::vector<std::vector<PendrelBeatConstraint>> bad = {
        {{0.5f, 100.0f, 5, 5.0f}},  // no bars of five
        {{0.5f, 300.0f, 4, 10.0f}}, // no tempo in 290 .. 240
        {{0.5f, 0.0f, 4, 5.0f}},    // no tempo
        {{0.5f, 100.0f, 4, -1.0f}}, // negative tolerance
    };
    for (const auto& constraints : bad)
    {
        EXPECT_THROW(PendrelConstraintSet(constraints, decoder().space, activations),
                     std::invalid_argument);
    }
}
