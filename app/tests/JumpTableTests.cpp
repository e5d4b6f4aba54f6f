#include "JumpTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Beats every half second, and an analyser stand-in that answers like
// KestomarIf::getSimilarBeatAt: the partner of the first beat strictly after t,
// or of beat 0 when no beat is later. Partners mirror the list: beat k's is
// beat count - 1 - k.
struct FakeAnalyser
{
    std::vector<float> beats;

    explicit FakeAnalyser(int count)
    {
        for (int k = 0; k < count; ++k)
            beats.push_back(0.5f * float(k));
    }

    float similarBeatAt(float t) const
    {
        int after = 0;
        while (after < (int)beats.size() && !(beats[(size_t)after] > t))
            ++after;
        if (after == (int)beats.size())
            after = 0;
        return float((int)beats.size() - 1 - after);
    }
};

struct JumpCase
{
    int count;
    int phase;
    std::vector<int> jumpBeats; // the beats whose times become jump times
    std::vector<int> targets;
};

std::ostream& operator<<(std::ostream& out, const JumpCase& c)
{
    return out << c.count << " beats, phase " << c.phase;
}

class JumpTableCases : public testing::TestWithParam<JumpCase>
{
};

// Every second beat from the phase's parity, each paired with the partner of the
// beat after it, except the last beat, which has no beat after it.
const JumpCase jumpCases[] = {
    {0, -1, {}, {}},
    {1, -1, {}, {}},
    {1, 0, {}, {}},
    {2, -1, {}, {}},
    {2, 0, {0}, {0}},
    {3, -1, {1}, {0}},
    {4, -1, {1}, {1}},
    {5, -1, {1, 3}, {2, 0}},
    {4, 0, {0, 2}, {2, 0}},
    {5, 2, {0, 2}, {3, 1}},
    {6, 3, {1, 3}, {3, 1}},
    {6, -3, {1, 3}, {3, 1}},
    {6, -2, {0, 2, 4}, {4, 2, 0}},
    {7, -1, {1, 3, 5}, {4, 2, 0}},
    {8, -1, {1, 3, 5}, {5, 3, 1}},
};

TEST_P(JumpTableCases, pairsEverySecondBeatWithThePartnerOfTheNext)
{
    const auto& c = GetParam();
    const FakeAnalyser analyser(c.count);
    const JumpTable table =
        buildJumpTable(analyser.beats, c.phase, [&](float t) { return analyser.similarBeatAt(t); });

    ASSERT_EQ(table.times.size(), table.targets.size());
    std::vector<float> expectedTimes;
    for (int beat : c.jumpBeats)
        expectedTimes.push_back(analyser.beats[(size_t)beat]);
    EXPECT_EQ(table.times, expectedTimes);
    EXPECT_EQ(table.targets, c.targets);
}

INSTANTIATE_TEST_SUITE_P(BeatCountsAndPhases, JumpTableCases, testing::ValuesIn(jumpCases));

TEST(JumpTable, neverPairsTheLastBeatWithThePartnerOfBeatZero)
{
    for (int count = 2; count <= 40; count += 2)
    {
        const FakeAnalyser analyser(count);
        const JumpTable table =
            buildJumpTable(analyser.beats, -1, [&](float t) { return analyser.similarBeatAt(t); });
        ASSERT_EQ(table.times.size(), table.targets.size());
        EXPECT_EQ(table.times.size(), size_t(count / 2 - 1)) << count << " beats";
        for (float t : table.times)
            EXPECT_LT(t, analyser.beats.back());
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
    const std::vector<float> beats{0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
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

} // namespace
