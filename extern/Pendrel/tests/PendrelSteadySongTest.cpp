/*
 * Runs the whole analysis on synthetic audio whose beat times are known and compares the beats it
 * returns with them. One parameterised test takes plain songs and checks the beat spacing, the
 * meter and the place of the downbeats; the other takes metronome tracks of several timbres,
 * accents and levels and looks for a beat near each click. Both first require the status ok, then
 * judge the spacing by its median and allow one miss in ten elsewhere.
 */
#include "Pendrel/Pendrel.h"
#include "PendrelWholeAnalysis.h"

#include <OrvTest/Metronome.h>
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

// GoogleTest finds this overload through the parameter's namespace, so it has to stay beside the
// type; failures then show readable values.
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
    // Starting from a status other than ok means the assertion below passes only if the analysis
    // sets it.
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
    // The tolerance is 3 % of a beat: 15 ms at 120 BPM, about 13 ms at 140 BPM. The median keeps a
    // few missed or extra beats from shifting the result.
    EXPECT_NEAR(plainsong::medianSpacing(times), song.beatSeconds(), 0.03 * song.beatSeconds());
    // Integer arithmetic rounds the threshold down: of 25 beats, 22 must carry the right meter.
    EXPECT_GE(inBarsOfTheMeter, static_cast<int>(beats.size() * 9 / 10))
        << "of " << beats.size() << " beats in bars of " << param.beatsPerBar;

    // The downbeats land on the song's bar lines (within 50 ms).
    const double bar = param.beatsPerBar * song.beatSeconds();
    int onBarLines = 0, downbeats = 0;
    for (const PendrelBeat& b : beats)
    {
        // beatInBar counts from 1, so 1 is the downbeat.
        if (b.beatInBar != 1)
            continue;
        ++downbeats;
        // Taking off the lead-in puts bar lines at whole numbers. With bars of 1.5 s, a downbeat
        // 3.03 s after the lead-in is at 2.02 bars, which is 0.03 s from the nearest line and
        // counts.
        const double bars = (b.time - song.leadIn) / bar;
        onBarLines += std::abs(bars - std::round(bars)) * bar < 0.05 ? 1 : 0;
    }
    EXPECT_GE(onBarLines, downbeats * 9 / 10) << "of " << downbeats << " downbeats";
}

INSTANTIATE_TEST_SUITE_P(FourFourAndThreeFour, PendrelSteadySong,
                         testing::Values(SteadySong{140.0, 4}, SteadySong{120.0, 3}),
                         [](const testing::TestParamInfo<SteadySong>& info)
                         {
                             // Test names may not contain a dot, which to_string would write for a
                             // double, so the tempo is cut to an integer first: 140Bpm4Beats.
                             return std::to_string(static_cast<int>(info.param.bpm)) + "Bpm" +
                                    std::to_string(info.param.beatsPerBar) + "Beats";
                         });

namespace
{

// One way of sounding the click; tempo and meter are fixed in the test body, so that a failure
// points to the sound.
struct MetronomeCase
{
    metronome::Timbre timbre;
    metronome::Accent accent;
    float peak;
};

void PrintTo(const MetronomeCase& c, std::ostream* out)
{
    *out << "timbre " << static_cast<int>(c.timbre) << ", accent " << static_cast<int>(c.accent)
         << ", peak " << c.peak;
}

class PendrelMetronome : public testing::TestWithParam<MetronomeCase>
{
};

} // namespace

// A metronome is music however faint the network hears its clicks (below the
// activation it reaches for a drum kit, and not much above what it makes of
// noise): its clicks come at one spacing. Every click gets its beat.
TEST_P(PendrelMetronome, getsABeatAtEveryClick)
{
    const MetronomeCase param = GetParam();
    metronome::Metronome track;
    track.bpm = 120.0;
    track.beatsPerBar = 4;
    track.timbre = param.timbre;
    track.accent = param.accent;
    track.peak = param.peak;
    PendrelStatus status = PendrelStatus::noBeats;
    const auto beats = pendreltest::analyseWhole(track.render(2), track.sampleRate, &status);
    ASSERT_EQ(status, PendrelStatus::ok);

    std::vector<float> times;
    for (const PendrelBeat& b : beats)
        times.push_back(b.time);
    EXPECT_NEAR(plainsong::medianSpacing(times), track.beatSeconds(), 0.03 * track.beatSeconds());
    const std::vector<double> clicks = track.beatTimes();
    int found = 0;
    // The search runs from the clicks to the beats, so a missing beat lowers the count while an
    // extra one does not; the median check above covers a wrong overall rate.
    for (const double click : clicks)
        found += std::any_of(beats.begin(), beats.end(),
                             [&](const PendrelBeat& b) { return std::abs(b.time - click) <= 0.05; })
                     ? 1
                     : 0;
    EXPECT_GE(found, static_cast<int>(clicks.size()) * 9 / 10) << "of " << clicks.size();
}

// No name function is given, so the cases are numbered and PrintTo tells them apart in the output.
INSTANTIATE_TEST_SUITE_P(
    TimbresAndAccents, PendrelMetronome,
    testing::Values(MetronomeCase{metronome::Timbre::sine, metronome::Accent::both, 0.5f},
                    MetronomeCase{metronome::Timbre::square, metronome::Accent::level, 0.1f},
                    MetronomeCase{metronome::Timbre::woodblock, metronome::Accent::pitch, 0.5f},
                    MetronomeCase{metronome::Timbre::rim, metronome::Accent::both, 0.03f}));
