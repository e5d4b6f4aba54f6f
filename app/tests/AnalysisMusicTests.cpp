/*
 * Writes generated songs to audio files, runs the real analysis on them and checks the beats, cues
 * and jumps it returns. analyse() turns one file into an Analysed, a plain copy of the lists the
 * tests compare. The MusicAnalysis fixture keeps these results in static members, so the tests of
 * a suite share one analysis per format, and EncodedMusic holds the MP3 and WMA beats against
 * those of the WAV. The plain-song test works outside the fixture, in a folder of its own.
 */
#include "AnalysisDriver.h"
#include "TestAudio.h"
#include "TestMusic.h"

#include <OrvTest/PlainSong.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

using namespace testaudio;
using plainsong::medianSpacing;

namespace
{

namespace song = testmusic::sectionedSong;
constexpr double rate = song::sampleRate;
constexpr double seconds = song::seconds;
constexpr double beatSpacing = 60.0 / song::bpm;

struct Analysed
{
    AnalysisOutcome outcome = AnalysisOutcome::failed;
    std::vector<float> beatTimes;
    std::vector<float> trackedTimes;
    std::vector<KestomarResultEntry> cues;
    std::vector<float> jumpTimes;
    std::vector<int> jumpTargets;
};

Analysed analyse(const juce::File& file)
{
    AnalysisStatePtr state(createAnalysisState());
    AnalysisProgress progress;
    Analysed out;
    out.outcome = analyseAudioFile(*state, file, progress);
    out.beatTimes = state->getBeatTimes();
    // Only the time of a tracked beat is kept, still as a float, so that the list can be compared
    // with beatTimes for exact equality.
    for (const auto& beat : state->getTrackedBeats())
        out.trackedTimes.push_back(beat.time);
    out.cues = state->getCuePoints();
    out.jumpTimes = state->getJumpTimes();
    out.jumpTargets = state->getJumpTargets();
    return out;
}

// The largest distance from a beat of `a` to the nearest beat of `b`, ignoring
// one unmatched beat at either end when the counts differ.
double largestOffset(const std::vector<float>& a, const std::vector<float>& b)
{
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Stays at 1.0e9 when b is empty, which fails the tolerance the caller sets. With a =
        // {0.5, 1.0, 1.5} and b = {1.0, 1.5}, the first beat is 0.5 s from its nearest, the counts
        // differ and it is left out, so the result is 0. An end beat within 0.1 s of a partner
        // still counts.
        double nearest = 1.0e9;
        for (float t : b)
            nearest = std::min(nearest, std::abs(double(t) - a[i]));
        const bool end = i == 0 || i + 1 == a.size();
        if (!(end && a.size() != b.size() && nearest > 0.1))
            largest = std::max(largest, nearest);
    }
    return largest;
}

// The 60 s piece as WAV, MP3 and WMA, each written and analysed once per test
// process, when a test first asks for it.
class MusicAnalysis : public testing::Test
{
protected:
    static void TearDownTestSuite()
    {
        // Runs after each suite built on this fixture, EncodedMusic included. Pointers from find()
        // end here, and with the folder reset the next suite's first find() writes the WAV again.
        results.clear();
        folder.reset();
    }

    // The analysis of the piece as "wav", "mp3" or "wma"; nullptr when ffmpeg
    // could not make the file.
    static const Analysed* find(const std::string& name)
    {
        auto it = results.find(name);
        if (it != results.end())
            return &it->second;
        if (folder == nullptr)
        {
            folder = std::make_unique<ScratchFolder>();
            if (!writeWav(wav(), testmusic::makeSectionedSong(), rate))
                return nullptr;
        }
        if (name == "wav")
            return &(results[name] = analyse(wav()));
        // The name serves as file extension and as key in results. Anything but "mp3" is encoded
        // with the WMA codec, so another format needs its own codec here. A failed encoding stores
        // nothing, and a later call tries again.
        const juce::File encoded = folder->file("song." + juce::String(name));
        if (!encodeWithFfmpeg(wav(), encoded, name == "mp3" ? "libmp3lame" : "wmav2", "192k"))
            return nullptr;
        return &(results[name] = analyse(encoded));
    }

    // Needs the folder, which find() creates before its first use of this.
    static juce::File wav() { return folder->file("song.wav"); }

    static std::unique_ptr<ScratchFolder> folder;
    // A std::map leaves its elements in place when others are added, so the pointer to the WAV's
    // entry stays valid while find() adds an encoded one.
    static std::map<std::string, Analysed> results;
};

std::unique_ptr<ScratchFolder> MusicAnalysis::folder;
std::map<std::string, Analysed> MusicAnalysis::results;

TEST_F(MusicAnalysis, findsTheTempoAndSectionsOfTheWav)
{
    const Analysed* wav = find("wav");
    ASSERT_NE(wav, nullptr);
    ASSERT_EQ(wav->outcome, AnalysisOutcome::completed);

    EXPECT_NEAR(medianSpacing(wav->trackedTimes), beatSpacing, 0.02 * beatSpacing)
        << "over " << wav->trackedTimes.size() << " beats";
    ASSERT_GE(wav->cues.size(), 2u);
    ASSERT_FALSE(wav->beatTimes.empty());
    EXPECT_EQ(wav->cues.front().time, wav->beatTimes.front());
    EXPECT_EQ(wav->jumpTimes.size(), wav->jumpTargets.size());
}

// The committed lists belong together.
TEST_F(MusicAnalysis, listsOfTheWavAreConsistent)
{
    const Analysed* wav = find("wav");
    ASSERT_NE(wav, nullptr);
    // Has to stop the test on a mismatch, because the loop below reads both lists with one index.
    ASSERT_EQ(wav->jumpTimes.size(), wav->jumpTargets.size());
    ASSERT_FALSE(wav->cues.empty());
    EXPECT_FALSE(wav->jumpTimes.empty());
    EXPECT_EQ(wav->beatTimes, wav->trackedTimes);
    EXPECT_EQ(wav->cues.front().time, wav->beatTimes.front());
    EXPECT_LE(wav->jumpTimes.size(), wav->beatTimes.size() / 2);
    for (size_t i = 0; i < wav->jumpTimes.size(); ++i)
    {
        // A jump target is an index into beatTimes, not a time: with 100 beats it lies from 0 to
        // 99, and there are at most 50 jump times.
        ASSERT_GE(wav->jumpTargets[i], 0);
        ASSERT_LT(wav->jumpTargets[i], (int)wav->beatTimes.size());
        EXPECT_LT(wav->jumpTimes[i], wav->beatTimes.back());
    }
}

class EncodedMusic : public MusicAnalysis, public testing::WithParamInterface<const char*>
{
};

TEST_P(EncodedMusic, beatsMatchThoseOfTheWav)
{
    // Comes before find(), which returns nullptr without ffmpeg and would turn a missing tool into
    // a failure.
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh installs it)";
    const Analysed* wav = find("wav");
    const Analysed* encoded = find(GetParam());
    ASSERT_NE(wav, nullptr);
    ASSERT_NE(encoded, nullptr) << "ffmpeg could not encode the piece";
    ASSERT_EQ(encoded->outcome, AnalysisOutcome::completed);

    const auto& a = wav->trackedTimes;
    const auto& b = encoded->trackedTimes;
    const long countDifference = std::labs(long(a.size()) - long(b.size()));
    // The 1.0e9 keeps a[0] and b[0] from being read in an empty list and fails the check below.
    // This check is stricter than largestOffset(): an extra beat at the start is forgiven there
    // but fails here, so in effect only the last beat may go unmatched.
    const double firstOffset = a.empty() || b.empty() ? 1.0e9 : std::abs(double(a[0]) - b[0]);
    // Measured both ways, since a beat found only in b does not show when going through a.
    const double offset = std::max(largestOffset(a, b), largestOffset(b, a));
    ASSERT_FALSE(a.empty());
    EXPECT_LE(countDifference, 1) << a.size() << " beats in the WAV, " << b.size()
                                  << " in the encoded file";
    EXPECT_LE(firstOffset, 0.005);
    EXPECT_LE(offset, 0.005);
}

INSTANTIATE_TEST_SUITE_P(Mp3AndWma, EncodedMusic, testing::Values("mp3", "wma"));

juce::AudioBuffer<float> toBuffer(const std::vector<std::vector<float>>& channels, int shift = 0)
{
    juce::AudioBuffer<float> buffer(int(channels.size()), int(channels[0].size()) + shift);
    // The buffer's constructor leaves its samples uninitialised, so this makes the first `shift`
    // samples silent. With 1,000 samples and a shift of 688 the buffer holds 1,688, and the song
    // starts at index 688.
    buffer.clear();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom(c, shift, channels[size_t(c)].data(), int(channels[size_t(c)].size()));
    return buffer;
}

// A plain song (a sine-sweep kick on every beat, only its loudness marking the bar) at
// 120 BPM: its beats at their spacing, as a WAV and as WMA files whose start is shifted
// by a few hundred samples of silence, which must not change the tempo found.
TEST(PlainSongAnalysis, findsTheBeatOfAPlainSongAtEveryShift)
{
    const plainsong::PlainSong song{120.0, 4};
    const auto channels = song.render(2);
    ScratchFolder folder;
    const juce::File wav = folder.file("plain.wav");
    ASSERT_TRUE(writeWav(wav, toBuffer(channels), song.sampleRate));
    const Analysed plain = analyse(wav);
    ASSERT_EQ(plain.outcome, AnalysisOutcome::completed);
    // At 120 BPM a beat lasts 0.5 s, so the median may lie between 0.485 and 0.515 s.
    EXPECT_NEAR(medianSpacing(plain.trackedTimes), song.beatSeconds(), 0.03 * song.beatSeconds());

    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh installs it)";
    // Shift 0 shows the effect of the encoding alone. A shift moves all beats alike, so their
    // spacing is compared and not their times.
    for (const int shift : {0, 688, 1024, 2048})
    {
        SCOPED_TRACE("shifted by " + std::to_string(shift) + " samples");
        const juce::File shifted = folder.file("shifted" + juce::String(shift) + ".wav");
        const juce::File wma = folder.file("shifted" + juce::String(shift) + ".wma");
        ASSERT_TRUE(writeWav(shifted, toBuffer(channels, shift), song.sampleRate));
        ASSERT_TRUE(encodeWithFfmpeg(shifted, wma, "wmav2", "192k"));
        const Analysed encoded = analyse(wma);
        ASSERT_EQ(encoded.outcome, AnalysisOutcome::completed);
        EXPECT_NEAR(medianSpacing(encoded.trackedTimes), song.beatSeconds(),
                    0.03 * song.beatSeconds());
    }
}

} // namespace
