#include "Pendrel/Pendrel.h"
#include "PendrelWholeAnalysis.h"

#include <OrvTest/PlainSong.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace orvale;

namespace
{

struct SteadySong
{
    double bpm;
    int beatsPerBar;
};

void PrintTo(const SteadySong& song, std::ostream* out)
{
    *out << song.bpm << " BPM in bars of " << song.beatsPerBar;
}

class PendrelSteadySong : public testing::TestWithParam<SteadySong>
{
};

} // namespace

// A kick on every beat with only its loudness marking the bar: every beat found at its
// spacing, and the bars counted in the song's meter.
TEST_P(PendrelSteadySong, findsTheBeatAndTheBarOfAPlainSong)
{
    const SteadySong param = GetParam();
    const plainsong::PlainSong song{param.bpm, param.beatsPerBar};
    PendrelStatus status = PendrelStatus::noBeats;
    const auto beats = pendreltest::analyseWhole(song.render(2), song.sampleRate, &status);
    ASSERT_EQ(status, PendrelStatus::ok);
    ASSERT_GE(beats.size(), 8u);

    std::vector<float> times;
    int inBarsOfTheMeter = 0;
    for (const PendrelBeat& b : beats)
    {
        times.push_back(b.time);
        inBarsOfTheMeter += b.beatsInBar == param.beatsPerBar ? 1 : 0;
    }
    EXPECT_NEAR(plainsong::medianSpacing(times), song.beatSeconds(), 0.03 * song.beatSeconds());
    EXPECT_GE(inBarsOfTheMeter, static_cast<int>(beats.size() * 9 / 10))
        << "of " << beats.size() << " beats in bars of " << param.beatsPerBar;

    // The downbeats land on the song's bar lines (within 50 ms).
    const double bar = param.beatsPerBar * song.beatSeconds();
    int onBarLines = 0, downbeats = 0;
    for (const PendrelBeat& b : beats)
    {
        if (b.beatInBar != 1)
            continue;
        ++downbeats;
        const double bars = (b.time - song.leadIn) / bar;
        onBarLines += std::abs(bars - std::round(bars)) * bar < 0.05 ? 1 : 0;
    }
    EXPECT_GE(onBarLines, downbeats * 9 / 10) << "of " << downbeats << " downbeats";
}

INSTANTIATE_TEST_SUITE_P(FourFourAndThreeFour, PendrelSteadySong,
                         testing::Values(SteadySong{140.0, 4}, SteadySong{120.0, 3}),
                         [](const testing::TestParamInfo<SteadySong>& info)
                         {
                             return std::to_string(static_cast<int>(info.param.bpm)) + "Bpm" +
                                    std::to_string(info.param.beatsPerBar) + "Beats";
                         });
