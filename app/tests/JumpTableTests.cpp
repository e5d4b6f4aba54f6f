#include "JumpTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

using orvale::PendrelBeat;

// Beats every half second, without places in the bar unless given.
std::vector<PendrelBeat> evenBeats(int count, int beatsPerBar = 0)
{
    std::vector<PendrelBeat> beats;
    for (int k = 0; k < count; ++k)
        beats.push_back({0.5f * float(k), beatsPerBar > 0 ? k % beatsPerBar + 1 : 0, beatsPerBar});
    return beats;
}

// An analyser stand-in that answers like KestomarIf::getSimilarBeatAt: the
// similar beat of the first beat strictly after t, or of beat 0 when no beat is
// later. similar[k] is beat k's similar beat.
struct FakeAnalyser
{
    std::vector<PendrelBeat> beats;
    std::vector<int> similar;

    float similarBeatAt(float t) const
    {
        int after = 0;
        while (after < (int)beats.size() && !(beats[(size_t)after].time > t))
            ++after;
        if (after == (int)beats.size())
            after = 0;
        return float(similar[(size_t)after]);
    }

    JumpTable table(int phase) const
    {
        return buildJumpTable(beats, phase, [this](float t) { return similarBeatAt(t); });
    }
};

// Partners mirror the list: beat k's is beat count - 1 - k.
FakeAnalyser mirrored(int count)
{
    FakeAnalyser analyser{evenBeats(count), {}};
    for (int k = 0; k < count; ++k)
        analyser.similar.push_back(count - 1 - k);
    return analyser;
}

struct JumpCase
{
    int count;
    int phase;
    std::vector<int> jumpBeats; // the beats whose times become jump times
};

std::ostream& operator<<(std::ostream& out, const JumpCase& c)
{
    return out << c.count << " beats, phase " << c.phase;
}

class JumpTableCases : public testing::TestWithParam<JumpCase>
{
};

// Every second beat from the phase's parity, count / 2 of them, the last beat
// included.
const JumpCase jumpCases[] = {
    {0, -1, {}},        {1, -1, {}},        {1, 0, {}},
    {2, -1, {1}},       {2, 0, {0}},        {3, -1, {1}},
    {4, -1, {1, 3}},    {5, -1, {1, 3}},    {4, 0, {0, 2}},
    {5, 2, {0, 2}},     {6, 3, {1, 3, 5}},  {6, -3, {1, 3, 5}},
    {6, -2, {0, 2, 4}}, {7, -1, {1, 3, 5}}, {8, -1, {1, 3, 5, 7}},
};

TEST_P(JumpTableCases, pairsEverySecondBeatWithItsOwnPartner)
{
    const auto& c = GetParam();
    const FakeAnalyser analyser = mirrored(c.count);
    const JumpTable table = analyser.table(c.phase);

    ASSERT_EQ(table.times.size(), table.targets.size());
    std::vector<float> expectedTimes;
    std::vector<int> expectedTargets;
    for (int beat : c.jumpBeats)
    {
        expectedTimes.push_back(analyser.beats[(size_t)beat].time);
        expectedTargets.push_back(c.count - 1 - beat);
    }
    EXPECT_EQ(table.times, expectedTimes);
    EXPECT_EQ(table.targets, expectedTargets);
}

INSTANTIATE_TEST_SUITE_P(BeatCountsAndPhases, JumpTableCases, testing::ValuesIn(jumpCases));

// The analyser answers for the beat after the time it is asked with; the table
// must get the answer for the jump's own beat however closely beats follow
// one another, also for beat 0 at 0 s and beats far into a long file.
TEST(JumpTable, asksTheAnalyserForTheJumpBeatItself)
{
    const std::vector<std::vector<float>> timeLists = {
        {0.0f, 0.5f, 1.0f, 1.5f},
        {1000.0f, 1000.001f, 1000.002f, 1000.003f, 1000.004f, 1000.005f},
        {0.0f, std::nextafter(0.0f, 1.0f), 3.0f, std::nextafter(3.0f, 4.0f)},
    };
    for (const auto& times : timeLists)
    {
        FakeAnalyser analyser;
        for (size_t k = 0; k < times.size(); ++k)
        {
            analyser.beats.push_back({times[k], 0, 0});
            analyser.similar.push_back(int(times.size() - 1 - k));
        }
        for (int phase : {0, 1})
        {
            const JumpTable table = analyser.table(phase);
            ASSERT_EQ(table.times.size(), times.size() / 2);
            for (size_t i = 0; i < table.times.size(); ++i)
            {
                const size_t beat = 2 * i + size_t(phase);
                EXPECT_EQ(table.times[i], times[beat]);
                EXPECT_EQ(table.targets[i], analyser.similar[beat]) << "beat " << beat;
            }
        }
    }
}

struct TargetCase
{
    float answer;
    std::vector<int> targets;
};

// Whatever the analyser answers, a target names a beat of the list or the entry
// is left out; a fractional index is truncated.
TEST(JumpTable, keepsOnlyTargetsThatNameABeat)
{
    const std::vector<PendrelBeat> beats = evenBeats(5);
    const TargetCase cases[] = {
        {-1.0f, {}}, {5.0f, {}}, {2.9f, {2, 2}}, {0.0f, {0, 0}}, {4.0f, {4, 4}}, {NAN, {}},
    };
    for (const auto& c : cases)
    {
        const JumpTable table = buildJumpTable(beats, -1, [&](float) { return c.answer; });
        EXPECT_EQ(table.targets, c.targets) << "answer " << c.answer;
        EXPECT_EQ(table.times.size(), table.targets.size());
    }
}

// Two copies of a passage of `bars` bars, the second right after the first:
// beat k's twin is k + length or k - length.
struct TwinCase
{
    const char* what;
    int beatsPerBar;
    // Per beat of the first copy: its similar beat's distance from its twin.
    std::vector<int> offsets;
    // Per jump beat of the first copy (the odd beats): the target's distance from the twin.
    std::vector<int> expectedOffsets;
};

std::ostream& operator<<(std::ostream& out, const TwinCase& c)
{
    return out << c.what;
}

class TwinCases : public testing::TestWithParam<TwinCase>
{
};

const TwinCase twinCases[] = {
    {"similar beats on their twins stay", 4, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
    {"a similar beat one late is corrected", 4, {0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
    {"one two beats off is corrected", 4, {0, 0, 0, -2, 0, 0, 0, 0}, {0, 0, 0, 0}},
    {"a bar off at the same place stays", 4, {0, 0, 0, 4, 0, 0, 0, 0}, {0, 4, 0, 0}},
    {"in threes, one late and two early", 3, {0, 1, 0, 0, 0, -2}, {0, 0, 0}},
    // Every neighbour one late: no vote falls on the right place, and the match's
    // neighbour there is taken.
    {"a whole passage one late", 4, {1, 1, 1, 1, 1, 1, 1, 0}, {0, 0, 0, 0}},
};

TEST_P(TwinCases, jumpsKeepThePlaceInTheBar)
{
    const auto& c = GetParam();
    const int length = int(c.offsets.size());
    FakeAnalyser analyser{evenBeats(2 * length, c.beatsPerBar), {}};
    for (int k = 0; k < length; ++k)
        analyser.similar.push_back(k + length + c.offsets[(size_t)k]);
    // The second copy points back at the first, on the twins.
    for (int k = 0; k < length; ++k)
        analyser.similar.push_back(k);

    const JumpTable table = analyser.table(-1);
    ASSERT_EQ(table.targets.size(), size_t(length));
    for (size_t i = 0; i < c.expectedOffsets.size(); ++i)
    {
        const int from = 2 * int(i) + 1;
        EXPECT_EQ(table.targets[i], from + length + c.expectedOffsets[i])
            << "jump at beat " << from;
    }
    for (size_t i = c.expectedOffsets.size(); i < table.targets.size(); ++i)
        EXPECT_EQ(table.targets[i], 2 * int(i) + 1 - length);
}

INSTANTIATE_TEST_SUITE_P(Passages, TwinCases, testing::ValuesIn(twinCases));

// Where the place cannot be kept, or is not known, the similar beat is taken.
TEST(JumpTable, takesTheSimilarBeatWhereNoPlaceCanBeKept)
{
    // Beats without a place in the bar: the similar beat as it is.
    {
        FakeAnalyser analyser{evenBeats(8), {5, 6, 7, 6, 1, 2, 3, 2}};
        EXPECT_EQ(analyser.table(-1).targets, (std::vector<int>{6, 6, 2, 2}));
    }
    // In bars of four, beat 1 (place 2) and beat 3 (place 4) have no candidate at
    // their place: every match and its neighbours lie elsewhere or beyond the list.
    {
        FakeAnalyser analyser{evenBeats(4, 4), {2, 2, 0, 0}};
        EXPECT_EQ(analyser.table(-1).targets, (std::vector<int>{2, 0}));
    }
}

// A bar length far beyond any real one is taken in its stride.
TEST(JumpTable, hugeBarLengthsNeitherOverflowNorTakeLong)
{
    constexpr int huge = std::numeric_limits<int32_t>::max();
    std::vector<PendrelBeat> beats;
    for (int k = 0; k < 40; ++k)
        beats.push_back({0.5f * float(k), k % 2 == 0 ? 1 : huge, huge});
    // Every beat's match is the next one, at the other place.
    const auto next = [](int beat) { return (beat + 1) % 40; };
    const auto anywhere = [](int) { return true; };
    EXPECT_EQ(chooseLandingBeat(beats, 39, next, anywhere), 1);
    EXPECT_EQ(chooseLandingBeat(beats, 0, next, anywhere), 2);
}

// A place in the bar is kept only at the same beat of a bar of the same length.
TEST(JumpTable, samePlaceNeedsTheSameBeatInABarOfTheSameLength)
{
    const std::vector<PendrelBeat> beats = {
        {0.0f, 1, 4}, {0.5f, 3, 4}, {1.0f, 3, 3}, {1.5f, 1, 4}, {2.0f, 0, 4}, {2.5f, 5, 4},
    };
    EXPECT_TRUE(keepsPlaceInBar(beats, 0, 3));
    EXPECT_FALSE(keepsPlaceInBar(beats, 0, 1));
    EXPECT_FALSE(keepsPlaceInBar(beats, 1, 2)) << "the third beat of bars of four and of three";
    EXPECT_FALSE(keepsPlaceInBar(beats, 4, 4)) << "no place";
    EXPECT_FALSE(keepsPlaceInBar(beats, 5, 5)) << "a place beyond the bar";
}

// The caller may forbid landings other than the match itself (a click keeps to
// the section it was made in).
TEST(JumpTable, landingKeepsToTheBeatsTheCallerAllows)
{
    const auto beats = evenBeats(16, 4);
    // Beat 1 (place 2) matches beat 10 (place 3); its neighbours say 9.
    const auto matchOf = [](int beat) { return beat == 1 ? 10 : beat + 8; };
    EXPECT_EQ(chooseLandingBeat(beats, 1, matchOf, [](int) { return true; }), 9);
    EXPECT_EQ(chooseLandingBeat(beats, 1, matchOf, [](int c) { return c >= 10; }), 10);
    EXPECT_EQ(chooseLandingBeat(
                  beats, 1, [](int) { return -1; }, [](int) { return true; }),
              -1);
    EXPECT_EQ(chooseLandingBeat(
                  beats, 1, [](int) { return 16; }, [](int) { return true; }),
              -1);
}

} // namespace
