#include "PendrelBeatList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace orvale;

namespace
{

struct BeatListCase
{
    std::string name;
    std::vector<float> beats;
    std::vector<float> downbeats;
    std::vector<int> beatInBar;
    std::vector<int> beatsInBar;
};

/** Beat times every half second from start, count of them. */
std::vector<float> halfSeconds(float start, int count)
{
    std::vector<float> times;
    for (int i = 0; i < count; ++i)
        times.push_back(start + 0.5f * static_cast<float>(i));
    return times;
}

std::vector<BeatListCase> beatListCases()
{
    return {
        {"pickupTakesFirstBarAndLastBarTakesBarBefore",
         halfSeconds(0.5f, 7),
         {1.0f, 3.0f},
         {4, 1, 2, 3, 4, 1, 2},
         {4, 4, 4, 4, 4, 4, 4}},
        {"onePickupBeforeFourBeatBar",
         halfSeconds(0.5f, 5),
         {1.0f},
         {4, 1, 2, 3, 4},
         {4, 4, 4, 4, 4}},
        {"threePickupsBeforeFourBeatBar",
         halfSeconds(0.5f, 7),
         {2.0f},
         {2, 3, 4, 1, 2, 3, 4},
         {4, 4, 4, 4, 4, 4, 4}},
        {"lastBarOfTwoTakesLengthFour",
         halfSeconds(0.0f, 10),
         {0.0f, 2.0f, 4.0f},
         {1, 2, 3, 4, 1, 2, 3, 4, 1, 2},
         {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
        {"threeBeatBarsThroughout",
         halfSeconds(0.0f, 6),
         {0.0f, 1.5f},
         {1, 2, 3, 1, 2, 3},
         {3, 3, 3, 3, 3, 3}},
        {"beatWithinTenMicrosecondsIsTheDownbeat",
         {0.5f, 1.000005f, 1.5f},
         {1.0f},
         {2, 1, 2},
         {2, 2, 2}},
        // Without a downbeat the bar length is unknown: beatsInBar 0 and the
        // beats count up to 0.
        {"noDownbeatCountsUpToZero", halfSeconds(0.5f, 3), {}, {-2, -1, 0}, {0, 0, 0}},
        {"singleBeatWithoutDownbeat", {0.5f}, {}, {0}, {0}},
        // As many pickups as the first bar has beats would hand beatInBar 1
        // to a beat that is no downbeat; the pickups get a bar one longer.
        {"threePickupsBeforeThreeBeatBar",
         halfSeconds(0.5f, 6),
         {2.0f},
         {2, 3, 4, 1, 2, 3},
         {4, 4, 4, 3, 3, 3}},
        // More pickups than that would count into 0 and below.
        {"fourPickupsBeforeThreeBeatBar",
         halfSeconds(0.5f, 7),
         {2.5f},
         {2, 3, 4, 5, 1, 2, 3},
         {5, 5, 5, 5, 3, 3, 3}},
        // A first bar cut short by the end: the three pickups still lead into it.
        {"pickupsBeforeShortLastBar",
         halfSeconds(0.5f, 5),
         {2.0f},
         {2, 3, 4, 1, 2},
         {4, 4, 4, 2, 2}},
        {"noBeats", {}, {}, {}, {}},
        // Beats more than two seconds apart were decoded in separate parts around a
        // stretch without music: each part counts its own bars, and the pickups
        // after the gap lead into the next part's first downbeat instead of
        // running on the bar before the gap into a bar of nine.
        {"countingRestartsAfterAGap",
         {0.0f, 0.5f, 1.0f, 1.5f, 10.0f, 10.5f, 11.0f, 11.5f, 12.0f},
         {0.0f, 10.5f},
         {1, 2, 3, 4, 4, 1, 2, 3, 4},
         {4, 4, 4, 4, 4, 4, 4, 4, 4}},
        {"threePickupsAfterAGapBeforeThreeBeatBars",
         {0.0f, 0.5f, 1.0f, 6.0f, 6.5f, 7.0f, 7.5f, 8.0f, 8.5f, 9.0f, 9.5f, 10.0f},
         {0.0f, 7.5f, 9.0f},
         {1, 2, 3, 2, 3, 4, 1, 2, 3, 1, 2, 3},
         {3, 3, 3, 4, 4, 4, 3, 3, 3, 3, 3, 3}},
        // A part without a whole bar takes the bar length of the part before it,
        // or, leading the file, of the part after it: a bar cut short by the gap is
        // evened out to it, and beats before a downbeat, or all without one, close
        // a bar of it.
        {"aBarCutShortByAGap",
         {0.5f, 1.0f, 1.5f, 8.0f, 8.5f, 9.0f, 9.5f, 10.0f, 10.5f},
         {1.5f, 8.5f, 10.5f},
         {3, 4, 1, 4, 1, 2, 3, 4, 1},
         {4, 4, 4, 4, 4, 4, 4, 4, 4}},
        {"aPartWithoutADownbeatAfterAGap",
         {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 8.0f, 8.5f},
         {0.0f, 2.0f},
         {1, 2, 3, 4, 1, 3, 4},
         {4, 4, 4, 4, 4, 4, 4}},
        {"aPartWithoutADownbeatBeforeAGap",
         {0.0f, 0.5f, 0.9f, 8.0f, 8.5f, 9.0f, 9.5f, 10.0f, 10.5f},
         {8.0f, 9.5f},
         {2, 3, 4, 1, 2, 3, 1, 2, 3},
         {4, 4, 4, 3, 3, 3, 3, 3, 3}},
        {"aGapOfTheSlowestBeatKeepsTheBar",
         {0.0f, 1.2f, 2.4f, 3.6f, 4.8f},
         {0.0f, 4.8f},
         {1, 2, 3, 4, 1},
         {4, 4, 4, 4, 4}},
    };
}

} // namespace

TEST(PendrelBeatList, numbersBeatsInTheirBars)
{
    for (const BeatListCase& c : beatListCases())
    {
        SCOPED_TRACE(c.name);
        std::vector<PendrelBeat> beats = {{9.0f, 9, 9}}; // replaced, not appended to
        buildBeatList(c.beats, c.downbeats, beats);
        ASSERT_EQ(beats.size(), c.beats.size());
        for (std::size_t i = 0; i < beats.size(); ++i)
        {
            EXPECT_EQ(beats[i].time, c.beats[i]) << i;
            EXPECT_EQ(beats[i].beatInBar, c.beatInBar[i]) << i;
            EXPECT_EQ(beats[i].beatsInBar, c.beatsInBar[i]) << i;
        }
    }
}

// The section analyser takes beatInBar 1 for a downbeat, so only decoded
// downbeats may carry it, and with a known bar length nothing counts below 1.
TEST(PendrelBeatList, onlyDecodedDownbeatsAreNumberedOne)
{
    for (const BeatListCase& c : beatListCases())
    {
        SCOPED_TRACE(c.name);
        std::vector<PendrelBeat> beats;
        buildBeatList(c.beats, c.downbeats, beats);
        for (const PendrelBeat& b : beats)
        {
            bool decoded = false;
            for (const float d : c.downbeats)
                decoded = decoded || std::fabs(d - b.time) <= 0.00001f;
            EXPECT_EQ(b.beatInBar == 1, decoded) << b.time;
            if (!c.downbeats.empty())
            {
                EXPECT_GE(b.beatInBar, 1) << b.time;
            }
        }
    }
}
