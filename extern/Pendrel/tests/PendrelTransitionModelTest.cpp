/*
 * Checks a sparse transition table in which the edges into state i fill the slots from offsets[i]
 * up to, but not including, offsets[i + 1] of two parallel arrays, predecessors and weights. The
 * tests build on each other: first the table's size, then which predecessors each state has and in
 * what order, then the weights against a formula recomputed in double. The shared decoder supplies
 * the model and its state space, and one state index i addresses both. Two small state spaces
 * built on the spot cover a finer tempo grid and a repeated bar length.
 */
#include "PendrelTransitionModel.h"
#include "PendrelTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace orvale;

namespace
{

const pendreltest::LogGridDecoder& decoder()
{
    return pendreltest::LogGridDecoder::shared();
}

int intervalOf(const PendrelState& s)
{
    // The state holds 1/n as a float, so its reciprocal can land just below n. Rounding recovers
    // the whole number where truncation could give 50 for 51.
    return static_cast<int>(std::lround(1.0 / static_cast<double>(s.inverseInterval)));
}

/** The weight into a beat or downbeat at interval n from interval nPrevious, in double. */
double referenceWeight(int n, int nPrevious, double lambda)
{
    // Equal intervals give exactly 1. The deviation is relative to the previous interval, so the
    // arguments don't commute: 50 to 51 deviates by 1/50, 51 to 50 by 1/51.
    return std::exp(-lambda * std::fabs(static_cast<double>(n) / nPrevious - 1.0));
}

} // namespace

TEST(PendrelTransitionModel, trackerTableHasTheExpectedShape)
{
    const PendrelTransitionModel& model = decoder().transitions;
    const std::vector<PendrelState>& states = decoder().space.viewStates();
    // The total follows from the counts per kind of state, with 48 intervals and bars of 3 and 4
    // beats: 2 x 48 downbeats with 96 edges (9216), 5 x 48 other beats with 48 (11520), and the
    // remaining 18242 states with one each, 38978 in all.
    EXPECT_EQ(model.getNumTransitions(), 38978);
    EXPECT_EQ(model.getNumStates(), 18578);
    EXPECT_EQ(model.getOffsets()[0], 0);
    EXPECT_EQ(model.getOffsets()[18578], 38978);

    for (int i = 0; i < model.getNumStates(); ++i)
    {
        const PendrelState& s = states[static_cast<std::size_t>(i)];
        const std::uint64_t expected = s.isDownbeat ? 96u : (s.isBeat ? 48u : 1u);
        ASSERT_EQ(model.getPreviousStates(i).size(), expected) << i;
    }
}

// Every predecessor is where the bar or beat it closes ends, or the step before.
TEST(PendrelTransitionModel, predecessorsCloseTheBarOrBeatOrAreTheStepBefore)
{
    const PendrelTransitionModel& model = decoder().transitions;
    const std::vector<PendrelState>& states = decoder().space.viewStates();
    const int firstOther = decoder().space.getFirstNonBeatStateIndex();
    const std::vector<int> bars = {3, 4};
    const std::vector<int> intervals = decoder().space.getIntervals();

    for (int i = 0; i < model.getNumStates(); ++i)
    {
        const PendrelState& s = states[static_cast<std::size_t>(i)];
        const VectorView<const int> previous = model.getPreviousStates(i);
        for (std::uint64_t k = 0; k < previous.size(); ++k)
        {
            const PendrelState& p = states[static_cast<std::size_t>(previous[k])];
            const int n = intervalOf(p);
            if (s.isDownbeat)
            {
                // Bar lengths ascending, then intervals slowest first.
                ASSERT_EQ(p.beatsPerBar, bars[k / 48]);
                // Each bar length takes a run of 48 predecessors: k = 50 falls in the second run,
                // so it is the 4-beat bar at intervals[2].
                ASSERT_EQ(n, intervals[k % 48]);
                // Positions count in beats, so a bar's last step lies one step of its own tempo
                // before the bar length: 4 - 1/51 for 4 beats at 51 frames.
                ASSERT_NEAR(p.position, p.beatsPerBar - 1.0 / n, 1e-5);
            }
            else if (s.isBeat)
            {
                ASSERT_EQ(p.beatsPerBar, s.beatsPerBar);
                ASSERT_EQ(n, intervals[k]);
                // The step back uses the predecessor's interval n, not that of s, because the
                // tempo may change on entering a beat.
                ASSERT_NEAR(p.position, s.position - 1.0 / n, 1e-5);
            }
            else
            {
                ASSERT_EQ(p.beatsPerBar, s.beatsPerBar);
                // Between beats the tempo is fixed, so the stored floats must match exactly.
                ASSERT_EQ(p.inverseInterval, s.inverseInterval);
                ASSERT_NEAR(p.position, s.position - s.inverseInterval, 1e-5);
                // The sorted layout puts it right before, except after a beat.
                if (previous[k] != i - 1)
                {
                    // Beat and downbeat states come before firstOther, so the first step after a
                    // beat finds its predecessor in that front block.
                    ASSERT_LT(previous[k], firstOther) << i;
                }
                ASSERT_EQ(model.getProbabilities()[static_cast<std::uint64_t>(
                              model.getOffsets()[static_cast<std::uint64_t>(i)])],
                          1.0f);
            }
        }
    }
}

TEST(PendrelTransitionModel, weightsMatchDoublePrecisionReference)
{
    const PendrelTransitionModel& model = decoder().transitions;
    const std::vector<PendrelState>& states = decoder().space.viewStates();
    const VectorView<const float> weights = model.getProbabilities();
    const VectorView<const int> previousStates = model.getPreviousStateTable();

    // Only beats and downbeats are visited; the other states have a single edge, whose weight of 1
    // the previous test checks.
    for (int i = 0; i < decoder().space.getFirstNonBeatStateIndex(); ++i)
    {
        const PendrelState& s = states[static_cast<std::size_t>(i)];
        const int first = model.getOffsets()[static_cast<std::uint64_t>(i)];
        const int last = model.getOffsets()[static_cast<std::uint64_t>(i) + 1];
        for (int e = first; e < last; ++e)
        {
            const PendrelState& p =
                states[static_cast<std::size_t>(previousStates[static_cast<std::uint64_t>(e)])];
            double expected = referenceWeight(intervalOf(s), intervalOf(p), 180.0);
            // Only a downbeat can follow a bar of another length, so only there does the meter
            // factor scale the tempo weight.
            if (s.isDownbeat)
                expected *= p.beatsPerBar == s.beatsPerBar ? 0.95 : 0.05;
            ASSERT_NEAR(weights[static_cast<std::uint64_t>(e)], expected, 1e-6) << i << " " << e;
        }
    }
}

TEST(PendrelTransitionModel, heaviestPredecessorKeepsTempoAndMeter)
{
    const PendrelTransitionModel& model = decoder().transitions;
    const PendrelStateSpace& space = decoder().space;
    const VectorView<const float> weights = model.getProbabilities();

    // Downbeat of a 4-beat bar at 51 frames: the 4-beat bar end at 51 frames
    // weighs 0.95, the 3-beat bar end at 51 frames 0.05.
    const int downbeat = space.getStateIndex({4, 1.0f / 51.0f, 0.0f});
    const int first = model.getOffsets()[static_cast<std::uint64_t>(downbeat)];
    const VectorView<const int> previous = model.getPreviousStates(downbeat);
    // Finds the edge from the given bar position at 51 frames and returns its index in the whole
    // weight table: the place k in the predecessor list plus the downbeat's first edge.
    const auto slot = [&](int bar, float position)
    {
        const int state = space.getStateIndex({bar, 1.0f / 51.0f, position});
        for (std::uint64_t k = 0; k < previous.size(); ++k)
        {
            if (previous[k] == state)
                return static_cast<std::uint64_t>(first) + k;
        }
        return std::uint64_t{0};
    };
    const std::uint64_t sameBar = slot(4, 50.0f / 51.0f + 3.0f);
    const std::uint64_t otherBar = slot(3, 50.0f / 51.0f + 2.0f);
    EXPECT_EQ(weights[sameBar], 0.95f);
    // Written as a difference because the float result of 1.0f - 0.95f is not the same value as
    // 0.05f, and the comparison is exact.
    EXPECT_EQ(weights[otherBar], 1.0f - 0.95f);
    float heaviest = 0.0f;
    for (std::uint64_t e = static_cast<std::uint64_t>(first);
         e < static_cast<std::uint64_t>(first) + previous.size(); ++e)
        heaviest = std::max(heaviest, weights[e]);
    EXPECT_EQ(heaviest, 0.95f);

    // 50 frames is not on the tracker's grid, so a finer one shows the
    // documented example: a beat at 50 frames after one of 51 weighs
    // exp(-180 * |50/51 - 1|) = exp(-180 / 51), about exp(-3.53).
    const PendrelStateSpace fine(10, 100.0f, 140.0f, 100, {4}, true);
    // With a single bar length and a beat that is not a downbeat, no meter factor applies, so the
    // weights compared below are the tempo term alone.
    const PendrelTransitionModel fineModel(fine, 180.0f, 0.95f);
    const int beat = fine.getStateIndex({4, 1.0f / 50.0f, 1.0f});
    const int endAt51 = fine.getStateIndex({4, 1.0f / 51.0f, 50.0f / 51.0f});
    const VectorView<const int> beatPrevious = fineModel.getPreviousStates(beat);
    const int beatFirst = fineModel.getOffsets()[static_cast<std::uint64_t>(beat)];
    // Without this flag the test would pass without comparing anything if the 51-frame beat end
    // were not among the predecessors.
    bool found = false;
    for (std::uint64_t k = 0; k < beatPrevious.size(); ++k)
    {
        const float w = fineModel.getProbabilities()[static_cast<std::uint64_t>(beatFirst) + k];
        if (beatPrevious[k] == endAt51)
        {
            found = true;
            EXPECT_NEAR(w, std::exp(-180.0 / 51.0), 1e-6);
        }
        if (fine.viewStates()[static_cast<std::size_t>(beatPrevious[k])].inverseInterval ==
            1.0f / 50.0f)
        {
            EXPECT_EQ(w, 1.0f);
        }
    }
    EXPECT_TRUE(found);
}

TEST(PendrelTransitionModel, refusesRepeatedBarLengths)
{
    // Built outside the assertion, so the exception has to come from the model's constructor: a
    // throw here would fail the test.
    const PendrelStateSpace twice(10, 60.0f, 240.0f, 50, {4, 4}, true);
    EXPECT_THROW(PendrelTransitionModel(twice, 180.0f, 0.95f), std::invalid_argument);
}
