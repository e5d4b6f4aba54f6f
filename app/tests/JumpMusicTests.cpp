// Jumps on songs of exactly repeated sections, analysed as the application
// analyses a file: every beat of a section that comes again has a twin, so
// where a jump should land is known, and what is heard after it can be
// traced sample by sample.

#include "AnalysisDriver.h"
#include "JumpTable.h"
#include "PlaybackMoves.h"
#include "TestAudio.h"
#include "TestMusic.h"
#include "TimeJumpableAudioSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using testmusic::RepeatedSong;

struct SongCase
{
    const char* name;
    double bpm;
    int beatsPerBar;
    const char* form;
};

std::ostream& operator<<(std::ostream& out, const SongCase& c)
{
    return out << c.name;
}

// Bars of four and of three, each at two tempi, in two forms.
const SongCase songCases[] = {
    {"FourAt120", 120.0, 4, "ABABCB"},
    {"FourAt100", 100.0, 4, "ABABCB"},
    {"ThreeAt120", 120.0, 3, "ABABCB"},
    {"ThreeAt100", 100.0, 3, "ABCABC"},
};

struct AnalysedSong
{
    RepeatedSong song;
    juce::AudioBuffer<float> audio;
    AnalysisOutcome outcome = AnalysisOutcome::failed;
    AnalysisStatePtr state{createAnalysisState()};
};

// Each song written and analysed once per test process, when first asked for.
const AnalysedSong& analysed(const SongCase& c)
{
    static testaudio::ScratchFolder folder;
    static std::map<std::string, std::unique_ptr<AnalysedSong>> songs;
    auto& slot = songs[c.name];
    if (slot == nullptr)
    {
        slot = std::make_unique<AnalysedSong>();
        slot->song.bpm = c.bpm;
        slot->song.beatsPerBar = c.beatsPerBar;
        slot->song.form = c.form;
        slot->audio = slot->song.render(2);
        const auto file = folder.file(juce::String(c.name) + ".wav");
        if (testaudio::writeWav(file, slot->audio, slot->song.sampleRate))
        {
            AnalysisProgress progress;
            slot->outcome = analyseAudioFile(*slot->state, file, progress);
        }
    }
    return *slot;
}

class RepeatedSongJumps : public testing::TestWithParam<SongCase>
{
protected:
    const AnalysedSong& song() const { return analysed(GetParam()); }
};

// The beat of the song a tracked time stands for; -1 when it stands for none.
int songBeat(const AnalysedSong& s, float seconds)
{
    return s.song.beatNear(double(seconds));
}

bool keepsPlace(const RepeatedSong& song, int from, int to)
{
    return from >= 0 && to >= 0 && song.positionInBar(from) == song.positionInBar(to);
}

bool hasTwin(const RepeatedSong& song, int beat)
{
    for (int other = 0; other < song.numBeats(); ++other)
        if (song.areTwins(beat, other))
            return true;
    return false;
}

// The place in the bar is the tracker's, the one the application knows; where
// the tracker misplaces the bar line, the song's own place differs, and is
// printed beside it. Twins are the song's own.
TEST_P(RepeatedSongJumps, tableJumpsKeepThePlaceInTheBarAndLandOnTwins)
{
    const auto& s = song();
    ASSERT_EQ(s.outcome, AnalysisOutcome::completed);
    const auto& beats = s.state->getTrackedBeats();
    const auto times = s.state->getJumpTimes();
    const auto targets = s.state->getJumpTargets();
    ASSERT_GE(s.state->getCuePoints().size(), 2u) << "the sections are not found";
    ASSERT_EQ(times.size(), targets.size());
    ASSERT_EQ(beats.size(), s.state->getBeatTimes().size());
    ASSERT_GE(times.size(), size_t(s.song.numBeats() / 2 - 4)) << "beats are missing";

    int kept = 0;
    int keptInSong = 0;
    int twinnable = 0;
    int twins = 0;
    for (size_t i = 0; i < times.size(); ++i)
    {
        const int replaced = beatAtTime(beats, times[i]);
        ASSERT_GE(replaced, 0);
        ASSERT_GE(targets[i], 0);
        ASSERT_LT(size_t(targets[i]), beats.size());
        kept += keepsPlaceInBar(beats, replaced, targets[i]) ? 1 : 0;

        const int from = songBeat(s, times[i]);
        const int to = songBeat(s, beats[size_t(targets[i])].time);
        keptInSong += keepsPlace(s.song, from, to) ? 1 : 0;
        if (from >= 0 && hasTwin(s.song, from))
        {
            ++twinnable;
            twins += to >= 0 && s.song.areTwins(from, to) ? 1 : 0;
        }
    }
    std::cout << "[ jumps    ] " << GetParam().name << ": " << kept << " of " << times.size()
              << " keep the place in the bar (" << keptInSong << " the song's own), " << twins
              << " of " << twinnable << " land on the twin\n";
    EXPECT_GE(kept, 0.95 * double(times.size()));
    EXPECT_GE(twins, 0.80 * double(twinnable));
}

// Renders `length` samples of the song through a jump source from `start`,
// with the jump scheduled before the first block, in blocks of 512 as a device
// would pull them. Beside the song's two channels the source carries a third
// that holds each sample's own index in the song, so every sample heard can be
// traced to its place. Returns the three channels as rendered.
std::vector<std::vector<float>> playJump(const juce::AudioBuffer<float>& audio, double rate,
                                         int64_t start, int length, const JumpChoice& jump)
{
    const int numSamples = audio.getNumSamples();
    // Indices up to 2^24 are exact in a float.
    EXPECT_LT(numSamples, 1 << 24);
    juce::AudioBuffer<float> traced(3, numSamples);
    for (int c = 0; c < 2; ++c)
        traced.copyFrom(c, 0, audio, c, 0, numSamples);
    for (int i = 0; i < numSamples; ++i)
        traced.setSample(2, i, float(i));
    juce::MemoryAudioSource memory(traced, false);
    TimeJumpableAudioSource jumps;
    jumps.prepareToPlay(512, rate);
    jumps.setSource(&memory);
    memory.setNextReadPosition(start);
    EXPECT_TRUE(jumps.scheduleJump(jump.fromSeconds, double(jump.toSeconds)));

    std::vector<std::vector<float>> out(3);
    juce::AudioBuffer<float> block(3, 512);
    for (int done = 0; done < length; done += 512)
    {
        jumps.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 512 && done + i < length; ++i)
                out[size_t(c)].push_back(block.getSample(c, i));
    }
    EXPECT_FALSE(jumps.isJumpPending());
    return out;
}

// Plays the jump from `start` and checks every sample: the song from `start`
// up to the sample at which the replaced beat was due, then the song from the
// target on. When the jump goes from beat `from` of the song to beat `to`,
// the beats heard at the times the next beats were due are to, to + 1, ...:
// none left out, none played twice.
void expectSeamlessJump(const AnalysedSong& s, int64_t start, const JumpChoice& jump, int from,
                        int to)
{
    const double rate = s.song.sampleRate;
    const int64_t due = int64_t(jump.fromSeconds * rate);
    const int64_t target = int64_t(double(jump.toSeconds) * rate);
    const int length = int(due - start) + int(2.0 * rate);
    ASSERT_GT(due, start);
    ASSERT_LT(target + length, s.audio.getNumSamples());

    const auto out = playJump(s.audio, rate, start, length, jump);
    int wrong = 0;
    int firstWrong = -1;
    for (int n = 0; n < length; ++n)
    {
        const int64_t expected = start + n < due ? start + n : target + (start + n - due);
        bool right = out[2][size_t(n)] == float(expected);
        for (int c = 0; c < 2; ++c)
            right = right && out[size_t(c)][size_t(n)] == s.audio.getSample(c, int(expected));
        if (!right)
        {
            firstWrong = firstWrong < 0 ? n : firstWrong;
            ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "first wrong sample " << firstWrong << " of the jump at "
                        << jump.fromSeconds << " s to " << jump.toSeconds << " s";

    if (from < 0 || to < 0)
        return;
    for (int next = 0; next < 4; ++next)
    {
        const int64_t heardAt = std::llround(s.song.beatTime(from + next) * rate) - start;
        ASSERT_LT(heardAt, int64_t(length));
        const double readFrom = double(out[2][size_t(heardAt)]) / rate;
        EXPECT_EQ(s.song.beatNear(readFrom), to + next)
            << "when beat " << from + next << " was due, the song played from " << readFrom << " s";
    }
}

// A jump of the table, played through the jump source: at the sample where
// the replaced beat was due, the song goes on from its twin.
TEST_P(RepeatedSongJumps, tableJumpGoesOnFromItsTwinWhereTheReplacedBeatWasDue)
{
    const auto& s = song();
    ASSERT_EQ(s.outcome, AnalysisOutcome::completed);
    const auto& beatTimes = s.state->getBeatTimes();
    const auto times = s.state->getJumpTimes();
    const auto targets = s.state->getJumpTargets();

    // "Jump" pressed a third of the way in, off the beat.
    const double now = s.song.beatTime(s.song.numBeats() / 3) + 0.3 * 60.0 / s.song.bpm;
    const JumpChoice jump = chooseNextPartnerJump(now, times, targets, beatTimes);
    ASSERT_EQ(jump.kind, JumpChoice::Kind::jump);

    const int from = songBeat(s, float(jump.fromSeconds));
    const int to = songBeat(s, jump.toSeconds);
    EXPECT_TRUE(from >= 0 && s.song.areTwins(from, to))
        << "the jump at " << jump.fromSeconds << " s lands at " << jump.toSeconds << " s";
    // Within a tracker's precision of the beats themselves.
    EXPECT_NEAR(jump.fromSeconds, s.song.beatTime(from), 0.03);
    EXPECT_NEAR(jump.toSeconds, s.song.beatTime(to), 0.03);

    expectSeamlessJump(s, int64_t(now * s.song.sampleRate) - 777, jump, from, to);
}

// Clicks on the waveform while the song plays, off the beat: each jump
// happens at the next beat, lands on that beat's match in the clicked section,
// at its place in the bar, and on its twin when the clicked section is a copy
// of the playing one.
TEST_P(RepeatedSongJumps, clickJumpsAtTheNextBeatToItsMatch)
{
    const auto& s = song();
    ASSERT_EQ(s.outcome, AnalysisOutcome::completed);
    const auto& beats = s.state->getTrackedBeats();
    const auto bestMatch = [&](float t0, float t1) { return s.state->getBestMatchTime(t0, t1); };
    const RepeatedSong& song = s.song;
    const int sectionBeats = song.beatsPerSection();
    const double beat = 60.0 / song.bpm;

    int clicks = 0;
    int kept = 0;
    int twinnable = 0;
    int twins = 0;
    for (int playing = 0; playing < int(song.form.size()); ++playing)
        for (int clicked = 0; clicked < int(song.form.size()); ++clicked)
        {
            if (clicked == playing)
                continue;
            // Now: a little after a beat in the middle of the playing section;
            // the click: inside another section.
            const int nowBeat = playing * sectionBeats + sectionBeats / 2 + clicks % 3;
            const double now = song.beatTime(nowBeat) + (0.05 + 0.1 * (clicks % 5)) * beat;
            const double click = song.beatTime(clicked * sectionBeats + sectionBeats / 3) + 0.4;
            ++clicks;

            const JumpChoice jump = chooseClickJump(now, click, beats, bestMatch);
            ASSERT_EQ(jump.kind, JumpChoice::Kind::jump) << "at " << now << " s";

            // At a beat: the first tracked beat more than the lead ahead, and a beat of the song.
            const int replaced = beatAtTime(beats, float(jump.fromSeconds));
            ASSERT_GE(replaced, 0) << "the jump at " << jump.fromSeconds << " s is not at a beat";
            EXPECT_GT(jump.fromSeconds, now + minimumJumpLead);
            if (replaced > 0)
            {
                EXPECT_LE(double(beats[size_t(replaced - 1)].time), now + minimumJumpLead);
            }
            const int from = songBeat(s, float(jump.fromSeconds));
            EXPECT_GE(from, 0);

            // On its match: the analyser's best match for that beat, or a beat at
            // the same place in the bar inside the section searched for it.
            const int landing = beatAtTime(beats, jump.toSeconds);
            ASSERT_GE(landing, 0);
            const float ask = timeToAskFor(beats, replaced);
            const float match = bestMatch(ask, float(click));
            const bool keeps = keepsPlaceInBar(beats, replaced, landing);
            EXPECT_TRUE(jump.toSeconds == match ||
                        (keeps && bestMatch(ask, timeToAskFor(beats, landing)) == match))
                << "the jump at " << jump.fromSeconds << " s lands at " << jump.toSeconds
                << " s, not on the match at " << match << " s";
            kept += keeps ? 1 : 0;
            const int to = songBeat(s, jump.toSeconds);
            if (song.form[size_t(clicked)] == song.form[size_t(playing)])
            {
                ++twinnable;
                twins += song.areTwins(from, to) ? 1 : 0;
            }

            if (clicks % 4 == 1)
                expectSeamlessJump(s, int64_t(now * song.sampleRate), jump, from, to);
        }
    std::cout << "[ clicks   ] " << GetParam().name << ": " << kept << " of " << clicks
              << " keep the place in the bar, " << twins << " of " << twinnable
              << " into a copy of the playing section land on the twin\n";
    // Where the tracker put a few bars of three into bars of four, no beat of the
    // clicked section may share the place.
    EXPECT_GE(kept, 0.75 * double(clicks));
    EXPECT_GE(twins, 0.8 * double(twinnable));
}

INSTANTIATE_TEST_SUITE_P(Songs, RepeatedSongJumps, testing::ValuesIn(songCases),
                         [](const testing::TestParamInfo<SongCase>& info)
                         { return std::string(info.param.name); });

} // namespace
