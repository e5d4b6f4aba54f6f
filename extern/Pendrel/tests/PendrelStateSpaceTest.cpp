/*
 * Pins the layout of the state space: which beat intervals a tempo range yields, how many states
 * follow from them, in what order they are stored and how they are looked up. Many tests share one
 * prebuilt space with a logarithmic tempo grid of 48 intervals; others build their own to try
 * whole-interval grids, unsorted layouts, odd bar lengths and refused arguments. The last two
 * tests use the layout, turning a path of state indices into times and finding states by tempo.
 */
#include "PendrelStateSpace.h"
#include "PendrelParameters.h"
#include "PendrelTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace orvale;

namespace
{

// This is the space of the shared decoder: 10 ms frames, 60 to 240 BPM, 50 tempi asked for, bars
// of 3 and 4, sorted. The decoder is a static object, so the reference stays valid between tests.
const PendrelStateSpace& trackerSpace()
{
    return pendreltest::LogGridDecoder::shared().space;
}

} // namespace

TEST(PendrelStateSpace, trackerGridHoldsEveryWholeIntervalOfTheRange)
{
    // At 10 ms per frame a beat lasts 6000 / BPM frames: 100 at 60 BPM and 25 at 240 BPM, which
    // makes 100 - 25 + 1 = 76 whole intervals.
    const int numTempi = pendrelNumTempi(60.0f, 240.0f);
    const PendrelStateSpace space(10, 60.0f, 240.0f, numTempi, {3, 4}, true);
    std::vector<int> expected;
    for (int n = 100; n >= 25; --n)
        expected.push_back(n);
    EXPECT_EQ(space.getIntervals(), expected);
    EXPECT_EQ(space.getNumTempi(), 76);

    // A bar of B beats at interval n has B x n states.
    int sumOfIntervals = 0;
    for (const int n : expected)
        sumOfIntervals += n;
    // The intervals add up to (100 + 25) x 76 / 2 = 4750, so the two bar lengths give 7 x 4750 =
    // 33250 states.
    EXPECT_EQ(space.getNumStates(), (3 + 4) * sumOfIntervals);
    EXPECT_EQ(space.getNumDownbeatStates(), 2 * 76);
    // The first beat of a bar counts as a downbeat and not as a beat, so bars of 3 and 4 add 2 and
    // 3 beat states per tempo.
    EXPECT_EQ(space.getNumBeatStates(), (2 + 3) * 76);
}

TEST(PendrelStateSpace, askingForMoreTempiThanWholeIntervalsGivesEveryInterval)
{
    // 118-122 BPM: 49 to 51 frames, three whole intervals.
    for (const int numTempi : {3, 4, 50})
        EXPECT_EQ(PendrelStateSpace(10, 118.0f, 122.0f, numTempi, {4}, true).getIntervals(),
                  (std::vector<int>{51, 50, 49}))
            << numTempi;
    // One tempo fewer than the whole intervals switches to the spread grid, which keeps both ends
    // and drops 50.
    EXPECT_EQ(PendrelStateSpace(10, 118.0f, 122.0f, 2, {4}, true).getIntervals(),
              (std::vector<int>{51, 49}));
}

TEST(PendrelStateSpace, logGridRangeHasFortyEightIntervalsFromSlowToFast)
{
    // Fifty tempi evenly spaced on a log scale differ by a factor of about 1.029. That is nearly 3
    // frames at the slow end but less than one at the fast end, where neighbours fall on the same
    // whole frame; 48 distinct intervals remain.
    const std::vector<int> expected = {100, 97, 94, 92, 89, 87, 84, 82, 80, 78, 75, 73,
                                       71,  69, 67, 65, 64, 62, 60, 58, 57, 55, 54, 52,
                                       51,  49, 48, 47, 45, 44, 43, 42, 40, 39, 38, 37,
                                       36,  35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25};
    EXPECT_EQ(trackerSpace().getIntervals(), expected);
    EXPECT_EQ(trackerSpace().getNumTempi(), 48);
}

TEST(PendrelStateSpace, logGridRangeStateCounts)
{
    const PendrelStateSpace& space = trackerSpace();
    // The 48 intervals add up to 2654 frames, and 7 x 2654 = 18578. Taking off 2 x 48 = 96
    // downbeats and 5 x 48 = 240 beats leaves the 18242 others.
    EXPECT_EQ(space.getNumStates(), 18578);
    EXPECT_EQ(space.getNumDownbeatStates(), 96);
    EXPECT_EQ(space.getNumBeatStates(), 240);
    EXPECT_EQ(space.getNumNonBeatStates(), 18242);
    EXPECT_EQ(space.getNumBarLengths(), 2);

    int downbeats = 0;
    int beats = 0;
    for (const PendrelState& s : space.viewStates())
    {
        downbeats += s.isDownbeat ? 1 : 0;
        beats += s.isBeat ? 1 : 0;
        // The two flags exclude each other, so code that wants every beat of a bar has to test
        // both.
        EXPECT_FALSE(s.isBeat && s.isDownbeat);
        EXPECT_EQ(s.isDownbeat, s.position == 0.0f);
    }
    EXPECT_EQ(downbeats, 96);
    EXPECT_EQ(beats, 240);
}

TEST(PendrelStateSpace, sortedLayoutPutsDownbeatsThenBeatsThenOthers)
{
    const PendrelStateSpace& space = trackerSpace();
    // The fixed boundaries below hold for a sorted space alone, so there is no point in going on
    // without one.
    ASSERT_TRUE(space.isSortedForEfficiency());
    EXPECT_EQ(space.getFirstBeatStateIndex(), 96);
    EXPECT_EQ(space.getFirstNonBeatStateIndex(), 336);

    const std::vector<PendrelState> states = space.getStates();
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        EXPECT_EQ(states[i].isDownbeat, i < 96) << i;
        EXPECT_EQ(states[i].isBeat, i >= 96 && i < 336) << i;
        // Looking up a state by its own key must lead back to its index, which also shows that no
        // two states here share a key.
        EXPECT_EQ(space.getStateIndex(
                      {states[i].beatsPerBar, states[i].inverseInterval, states[i].position}),
                  static_cast<int>(i));
    }
    // Each region keeps construction order: 3-beat bars first, slowest tempo first.
    EXPECT_EQ(states[0].beatsPerBar, 3);
    // Indices 0 to 47 are the downbeats of 3-beat bars from 100 down to 25 frames; 48 starts the
    // 4-beat bars. Positions count in beats, so the first beat state is at 1 and the first other
    // state one frame into the bar, at 1/100.
    EXPECT_EQ(states[0].inverseInterval, 1.0f / 100.0f);
    EXPECT_EQ(states[47].inverseInterval, 1.0f / 25.0f);
    EXPECT_EQ(states[48].beatsPerBar, 4);
    EXPECT_EQ(states[96].position, 1.0f);
    EXPECT_EQ(states[336].position, 1.0f / 100.0f);
}

TEST(PendrelStateSpace, barLengthsAreUsedInAscendingOrder)
{
    // Bar lengths given as 4, 3 must yield the same states at the same indices as 3, 4, so an
    // index does not depend on the caller's order.
    const PendrelStateSpace reversed(10, 60.0f, 240.0f, 50, {4, 3}, true);
    EXPECT_EQ(reversed.getBeatsPerBar(), (std::vector<int>{3, 4}));
    const std::vector<PendrelState> a = reversed.getStates();
    const std::vector<PendrelState> b = trackerSpace().getStates();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].beatsPerBar, b[i].beatsPerBar);
        EXPECT_EQ(a[i].inverseInterval, b[i].inverseInterval);
        EXPECT_EQ(a[i].position, b[i].position);
    }

    // Without sorting, the states stay grouped by bar length, so the ends of the list show the
    // order of the bars.
    const PendrelStateSpace unsorted(10, 60.0f, 240.0f, 50, {4, 3}, false);
    EXPECT_EQ(unsorted.getStates().front().beatsPerBar, 3);
    EXPECT_EQ(unsorted.getStates().back().beatsPerBar, 4);
}

TEST(PendrelStateSpace, unsortedSpaceRefusesRegionQueries)
{
    const PendrelStateSpace unsorted(10, 60.0f, 240.0f, 50, {3, 4}, false);
    EXPECT_FALSE(unsorted.isSortedForEfficiency());
    // EXPECT_THROW checks the type alone; catching the exception here lets the test compare its
    // text too.
    try
    {
        unsorted.getFirstBeatStateIndex();
        FAIL() << "expected an exception";
    }
    catch (const StateSpaceNotSortedForEfficiencyException& e)
    {
        EXPECT_STREQ(e.what(), "StateSpace is not sorted for efficiency, but methods assuming "
                               "this have been called!");
    }
    EXPECT_THROW(unsorted.getFirstNonBeatStateIndex(), StateSpaceNotSortedForEfficiencyException);
}

TEST(PendrelStateSpace, unknownKeyIsOutOfRange)
{
    // Keys must match exactly and are not rounded to the nearest state: no bar has 5 beats, and
    // 0.0101 lies near 1/100 without being an interval of the grid.
    EXPECT_THROW(trackerSpace().getStateIndex({5, 0.01f, 0.0f}), std::out_of_range);
    EXPECT_THROW(trackerSpace().getStateIndex({3, 0.0101f, 0.0f}), std::out_of_range);
}

TEST(PendrelStateSpace, barOfOneBeatHasNoBeatStatesAndDuplicatesDoubleStates)
{
    const PendrelStateSpace one(10, 60.0f, 240.0f, 50, {1}, true);
    EXPECT_EQ(one.getNumStates(), 2654);
    EXPECT_EQ(one.getNumDownbeatStates(), 48);
    EXPECT_EQ(one.getNumBeatStates(), 0);
    // The beat region is empty, so its start coincides with the start of the region after it.
    EXPECT_EQ(one.getFirstBeatStateIndex(), one.getFirstNonBeatStateIndex());

    const PendrelStateSpace twice(10, 60.0f, 240.0f, 50, {3, 3}, false);
    // The repeated bar length is not merged: each copy has 3 x 2654 = 7962 states. The key looked
    // up below is the first state of a copy, so the later one sits at index 7962.
    EXPECT_EQ(twice.getNumStates(), 2 * 3 * 2654);
    EXPECT_EQ(twice.getNumDownbeatStates(), 96);
    // The index keeps the later copy.
    EXPECT_EQ(twice.getStateIndex({3, 0.01f, 0.0f}), 3 * 2654);
}

// A single tempo gives no grid to spread tempi over; the space refuses it
// instead of building undefined intervals.
TEST(PendrelStateSpace, refusesRangesWithoutTwoTempi)
{
    struct Case
    {
        float minBpm, maxBpm;
        int numTempi;
        std::vector<int> bars;
    };
    // At 7000 BPM a beat lasts 6000 / 7000 = 0.86 frames, so the last case has no whole interval
    // at its fast end.
    const Case cases[] = {
        {60.0f, 240.0f, 1, {3, 4}},   // one tempo asked
        {60.0f, 240.0f, 0, {3, 4}},   // none
        {120.0f, 120.0f, 2, {3, 4}},  // empty range
        {60.0f, 240.0f, -3, {3, 4}},  // a negative count
        {120.0f, 60.0f, 50, {3, 4}},  // reversed
        {0.0f, 240.0f, 50, {3, 4}},   // no slowest tempo
        {60.0f, 240.0f, 50, {}},      // no bar length
        {60.0f, 240.0f, 50, {0, 4}},  // empty bar
        {60.0f, 7000.0f, 50, {3, 4}}, // a beat shorter than a frame
    };
    for (const Case& c : cases)
    {
        EXPECT_THROW(PendrelStateSpace(10, c.minBpm, c.maxBpm, c.numTempi, c.bars, true),
                     std::invalid_argument)
            << c.minBpm << " " << c.maxBpm << " " << c.numTempi;
    }
    // The narrowest usable range: two whole intervals either side of it.
    EXPECT_EQ(PendrelStateSpace(10, 120.0f, 120.4f, 2, {4}, true).getIntervals(),
              (std::vector<int>{50, 49}));
}

TEST(PendrelStateSpace, pathFramesBecomeSeconds)
{
    const PendrelStateSpace& space = trackerSpace();
    // Frames 0..5: downbeat, other, beat, other, other, downbeat.
    std::vector<int> states = {0, 400, 100, 500, 501, 47};
    // The sorted layout gives the kinds: indices below 96 are downbeats, 96 to 335 beats, and 336
    // onwards neither.
    const VectorView<const int> path(states.data(), states.size());

    // Beat times include the downbeats: frames 0, 2 and 5 are returned here, and frames 0 and 5
    // from the downbeat query.
    const std::vector<float> beats = space.getBeatTimes(path);
    const std::vector<float> downbeats = space.getDownbeatTimes(path);
    // The vectors are compared exactly, so the expected times are worked out in float from the
    // same 10 ms frame.
    const float frame = 10.0f * 0.001f;
    EXPECT_EQ(beats, (std::vector<float>{0.0f, frame * 2.0f, frame * 5.0f}));
    EXPECT_EQ(downbeats, (std::vector<float>{0.0f, frame * 5.0f}));
}

TEST(PendrelStateSpace, tempoQueriesForConstraints)
{
    const PendrelStateSpace& space = trackerSpace();
    const std::vector<PendrelState>& states = space.viewStates();

    const int downbeat = space.getDownbeatStateForTempo(4, 120.0f);
    EXPECT_TRUE(states[static_cast<std::size_t>(downbeat)].isDownbeat);
    EXPECT_EQ(states[static_cast<std::size_t>(downbeat)].beatsPerBar, 4);
    // 120 BPM is 50 frames, which the grid lacks: 51 and 49 are equally close
    // and the slower one comes first.
    EXPECT_EQ(states[static_cast<std::size_t>(downbeat)].inverseInterval, 1.0f / 51.0f);
    // A bar length the space does not hold is refused, not replaced by the nearest one.
    EXPECT_THROW(space.getDownbeatStateForTempo(5, 120.0f), std::invalid_argument);

    // Intervals 52, 51, 49 and 48 frames (115.4 .. 125 BPM, both ends inclusive),
    // every position of 3-beat bars.
    const std::vector<int> inRange = space.getStatesInTempoRange(3, 115.0f, 125.0f);
    // 115 BPM is 52.2 frames and 125 BPM exactly 48; 50 is missing from the grid, which leaves 3 x
    // 200 = 600 states.
    EXPECT_EQ(inRange.size(), static_cast<std::size_t>(3 * (52 + 51 + 49 + 48)));
    for (const int i : inRange)
        EXPECT_EQ(states[static_cast<std::size_t>(i)].beatsPerBar, 3);
}
