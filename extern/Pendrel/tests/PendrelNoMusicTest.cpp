#include "Pendrel/Pendrel.h"
#include "PendrelMusicPresence.h"
#include "PendrelObservationModel.h"
#include "PendrelTestAudio.h"
#include "PendrelWholeAnalysis.h"

#include "Algorithms/Vector.h"

#include <OrvTest/Metronome.h>
#include <OrvTest/StationaryNoise.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace orvale;
using pendreltest::analyseWhole;
using pendreltest::makeClickTrack;

namespace
{
constexpr double sampleRate = 44100.0;

/** Activations of numFrames frames whose beat plus downbeat is `background`, but
    `level` at the given frames (half of it in each column). */
Vector<float> activationsWith(std::uint64_t numFrames, float background,
                              const std::vector<std::uint64_t>& frames, float level)
{
    Vector<float> out(numFrames * pendrelActivationColumns);
    for (std::uint64_t f = 0; f < numFrames; ++f)
    {
        out[f * 3 + 0] = background / 2;
        out[f * 3 + 1] = background / 2;
        out[f * 3 + 2] = 1.0f - background;
    }
    for (const auto f : frames)
    {
        out[f * 3 + 0] = level / 2;
        out[f * 3 + 1] = level / 2;
        out[f * 3 + 2] = 1.0f - level;
    }
    return out;
}

std::vector<std::uint64_t> every(std::uint64_t first, std::uint64_t interval, std::uint64_t end)
{
    std::vector<std::uint64_t> frames;
    for (std::uint64_t f = first; f < end; f += interval)
        frames.push_back(f);
    return frames;
}

/** Stereo audio of the given length whose every sample is made by next(). */
std::vector<std::vector<float>> makeSignal(double seconds, const std::function<float()>& next)
{
    std::vector<std::vector<float>> audio(
        2, std::vector<float>(static_cast<std::size_t>(seconds * sampleRate)));
    for (std::size_t i = 0; i < audio[0].size(); ++i)
        for (auto& channel : audio)
            channel[i] = next();
    return audio;
}

std::vector<std::vector<float>> makeWhiteNoise(double seconds, float peak)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-peak, peak);
    return makeSignal(seconds, [&] { return noise(random); });
}

std::vector<std::vector<float>> makeSine(double seconds, float peak)
{
    double phase = 0.0;
    return makeSignal(seconds,
                      [&]
                      {
                          phase += 2.0 * 3.141592653589793 * 440.0 / sampleRate / 2.0;
                          return static_cast<float>(peak * std::sin(phase));
                      });
}

/** count frames drawn at random from [first, end), in order. */
std::vector<std::uint64_t> atRandom(std::uint64_t first, std::uint64_t end, int count)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint64_t> frame(first, end - 1);
    std::vector<std::uint64_t> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(frame(random));
    std::sort(frames.begin(), frames.end());
    return frames;
}

using stationarynoise::Colour;

/** Stereo stationary noise, each channel its own draw. */
std::vector<std::vector<float>> noise(Colour colour, double peakDbfs, double seconds, unsigned seed)
{
    return stationarynoise::StationaryNoise{colour, peakDbfs, seconds, seed, sampleRate}.render(2);
}

} // namespace

// The rule on made-up activations: heard beats must come at least once every two
// seconds, away from the edges where an abrupt start or end looks like an onset,
// and either come at a steady spacing or be heard clearly.
TEST(PendrelNoMusic, ruleCountsHeardBeatsAwayFromTheEdges)
{
    const std::uint64_t frames = 2020; // 2000 frames inside the edges: 10 heard beats needed
    const float heard = musicBeatActivation;
    const float unheard = musicBeatActivation * 0.9f;
    const float clear = musicClearBeatActivation;
    struct Case
    {
        const char* what;
        Vector<float> activations;
        bool music;
    };
    const Case cases[] = {
        {"nothing", Vector<float>(), false},
        {"flat background", activationsWith(frames, 0.01f, {}, 0.0f), false},
        {"beats at the edges only", activationsWith(frames, 0.01f, {2, 9, 2010, 2018}, 0.9f),
         false},
        {"beats every 0.5 s", activationsWith(frames, 0.01f, every(10, 50, 2010), heard), true},
        {"just too weak", activationsWith(frames, 0.01f, every(10, 50, 2010), unheard), false},
        {"10 clear beats", activationsWith(frames, 0.01f, every(10, 200, 2010), clear), true},
        {"9 clear beats", activationsWith(frames, 0.01f, every(210, 200, 2010), clear), false},
        // Heard, but neither regular nor clear: what the network makes of the swells
        // of noise.
        {"10 beats at random", activationsWith(frames, 0.01f, atRandom(10, 2010, 10), heard),
         false},
        {"beats at random", activationsWith(frames, 0.01f, atRandom(10, 2010, 40), 0.3f), false},
        {"clear beats at random", activationsWith(frames, 0.01f, atRandom(10, 2010, 40), clear),
         true},
        {"beats every 0.33 s",
         activationsWith(frames, 0.01f, every(10, 33, 2010), musicBeatActivation), true},
        {"edges only, too short", activationsWith(20, 0.01f, every(0, 1, 20), 0.9f), false},
        {"one beat in a short signal", activationsWith(21, 0.01f, {10}, heard), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pendrelHearsMusic(c.activations), c.music);
    }
}

// The regularity: near 1 for beats at one spacing from a beat at 240 BPM to a bar
// at 60 BPM, whatever their height; low for beats at random, at a longer spacing, or
// a slow swell; none for a signal shorter than two of the slowest beats.
TEST(PendrelNoMusic, regularityIsHighOnlyForBeatsAtOneSpacing)
{
    const std::uint64_t frames = 3000;
    Vector<float> swells(frames * pendrelActivationColumns);
    for (std::uint64_t f = 0; f < frames; ++f)
    {
        const auto v = static_cast<float>(0.1 + 0.08 * std::sin(static_cast<double>(f) * 0.003));
        swells[f * 3] = v;
        swells[f * 3 + 1] = 0.0f;
        swells[f * 3 + 2] = 1.0f - v;
    }
    struct Case
    {
        const char* what;
        Vector<float> activations;
        float low;
        float high;
    };
    const Case cases[] = {
        {"every 0.5 s", activationsWith(frames, 0.01f, every(10, 50, 2990), 0.1f), 0.9f, 1.0f},
        {"every 1.19 s (50 BPM)", activationsWith(frames, 0.01f, every(10, 119, 2990), 0.5f), 0.8f,
         1.0f},
        {"every 0.25 s (240 BPM)", activationsWith(frames, 0.01f, every(10, 25, 2990), 0.9f), 0.9f,
         1.0f},
        {"every 2 s (a bar of four at 120 BPM)",
         activationsWith(frames, 0.01f, every(10, 200, 2990), 0.9f), 0.7f, 1.0f},
        {"every 4.5 s", activationsWith(frames, 0.01f, every(10, 450, 2990), 0.9f), 0.0f, 0.1f},
        {"at random", activationsWith(frames, 0.01f, atRandom(10, 2990, 60), 0.9f), 0.0f, 0.35f},
        {"slow swells", std::move(swells), 0.0f, 0.35f},
        {"flat", activationsWith(frames, 0.01f, {}, 0.0f), 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const float regularity = pendrelBeatRegularity(c.activations);
        EXPECT_GE(regularity, c.low);
        EXPECT_LE(regularity, c.high);
    }
    const std::uint64_t shortest = 2 * musicEdgeFrames + regularityFewestFrames;
    EXPECT_EQ(pendrelBeatRegularity(activationsWith(shortest - 1, 0.01f, every(10, 50, 200), 0.5f)),
              -1.0f);
    EXPECT_GT(pendrelBeatRegularity(activationsWith(shortest, 0.01f, every(10, 50, 250), 0.5f)),
              musicBeatRegularity);
}

// Silence, DC and noise get no beats, and the caller's list is emptied.
TEST(PendrelNoMusic, signalsWithoutMusicGetNoBeats)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<float>> audio;
    };
    const Case cases[] = {
        {"silence", makeSignal(20.0, [] { return 0.0f; })},
        {"DC 0.1", makeSignal(20.0, [] { return 0.1f; })},
        {"DC 0.5", makeSignal(20.0, [] { return 0.5f; })},
        {"DC 1.0", makeSignal(20.0, [] { return 1.0f; })},
        {"white noise, full scale", makeWhiteNoise(20.0, 1.0f)},
        {"white noise, -20 dBFS", makeWhiteNoise(20.0, 0.1f)},
        {"sine, -6 dBFS", makeSine(20.0, 0.5f)},
        {"silence, 2 s", makeSignal(2.0, [] { return 0.0f; })},
        {"DC 1.0, 1 s", makeSignal(1.0, [] { return 1.0f; })},
        {"white noise, full scale, 3 s", makeWhiteNoise(3.0, 1.0f)},
        // The network hears beats in the swells of these, but at no steady spacing.
        {"pink noise, -30 dBFS", noise(Colour::pink, -30.0, 20.0, 1)},
        {"pink noise, -15 dBFS, 60 s", noise(Colour::pink, -15.0, 60.0, 2)},
        {"brown noise, -10 dBFS", noise(Colour::brown, -10.0, 20.0, 3)},
        {"white noise, -15 dBFS", noise(Colour::white, -15.0, 20.0, 4)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PendrelStatus status = PendrelStatus::ok;
        const auto beats = analyseWhole(c.audio, sampleRate, &status);
        EXPECT_EQ(status, PendrelStatus::noBeats);
        EXPECT_TRUE(beats.empty()) << beats.size() << " beats";
    }
}

// Quiet music is still music: the click track at -36 dBFS gets the beats it gets at
// full level. (Not always their bar positions: so quiet, the network hears the
// louder first click of each bar less well. A few dB lower, below about -39 dBFS,
// the softer clicks fade out of the network's hearing before the louder ones and the
// track is followed at half its tempo; at -46 dBFS nothing is heard.)
TEST(PendrelNoMusic, quietMusicKeepsItsBeats)
{
    const auto loud = makeClickTrack(20.0, 2);
    auto quiet = loud;
    for (auto& channel : quiet)
        for (auto& v : channel)
            v *= 0.016f;

    PendrelStatus loudStatus = PendrelStatus::noBeats;
    PendrelStatus quietStatus = PendrelStatus::noBeats;
    const auto expected = analyseWhole(loud, sampleRate, &loudStatus);
    const auto beats = analyseWhole(quiet, sampleRate, &quietStatus);
    ASSERT_EQ(loudStatus, PendrelStatus::ok);
    ASSERT_EQ(quietStatus, PendrelStatus::ok);
    ASSERT_EQ(beats.size(), expected.size());
    for (std::size_t i = 0; i < beats.size(); ++i)
    {
        SCOPED_TRACE("beat " + std::to_string(i));
        EXPECT_NEAR(beats[i].time, expected[i].time, 0.0105f); // one 10 ms frame
    }
}

namespace
{
/** Frames [first, end) as the stretch rule reports them. */
using Stretches = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

Stretches stretchesOf(VectorView<const float> activations)
{
    Stretches out;
    for (const auto& s : findQuietStretches(activations))
        out.emplace_back(s.first, s.end);
    return out;
}

std::vector<std::uint64_t> both(std::vector<std::uint64_t> a, const std::vector<std::uint64_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/** Stereo digital silence. */
std::vector<std::vector<float>> makeSilence(double seconds)
{
    return makeSignal(seconds, [] { return 0.0f; });
}

/** The parts one after the other. */
std::vector<std::vector<float>> join(const std::vector<std::vector<std::vector<float>>>& parts)
{
    std::vector<std::vector<float>> out(2);
    for (const auto& part : parts)
        for (std::size_t c = 0; c < out.size(); ++c)
            out[c].insert(out[c].end(), part[c].begin(), part[c].end());
    return out;
}
} // namespace

// The stretch rule on made-up activations: a run of more than four seconds
// without a heard frame is a stretch without music; the ends of the signal
// count as no music, the beats of the heard frames next to it keep a margin.
TEST(PendrelNoMusic, quietStretchesAreRunsOfMoreThanFourSecondsWithoutAHeardFrame)
{
    const float heard = musicBeatActivation;
    const std::uint64_t m = quietStretchMarginFrames;
    struct Case
    {
        const char* what;
        Vector<float> activations;
        Stretches stretches;
    };
    const Case cases[] = {
        {"heard every 0.5 s", activationsWith(3000, 0.01f, every(10, 50, 2990), heard), {}},
        {"gaps of exactly four seconds",
         activationsWith(3000, 0.01f, every(10, quietStretchFrames + 1, 2990), heard),
         {}},
        {"silence before music",
         activationsWith(3000, 0.01f, every(1000, 50, 2990), heard),
         {{0, 1000 - m}}},
        {"silence after music",
         activationsWith(3000, 0.01f, every(0, 50, 1001), heard),
         {{1000 + m + 1, 3000}}},
        {"silence inside music",
         activationsWith(3000, 0.01f, both(every(0, 50, 601), every(1200, 50, 2990)), heard),
         {{600 + m + 1, 1200 - m}}},
        {"just too weak to be heard",
         activationsWith(3000, 0.01f, every(10, 50, 2990), heard * 0.9f),
         {{0, 3000}}},
        {"an onset at the very start does not count",
         activationsWith(3000, 0.01f, {5, 1200, 1250}, 0.9f),
         {{0, 1200 - m}, {1250 + m + 1, 3000}}},
        {"nothing", Vector<float>(), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stretchesOf(c.activations), c.stretches);
    }
}

// A tracked file with silence in it: no beat in the silence at the start, at
// the end or inside, while the music keeps a beat at every click, and its bars.
// A pause of two seconds is part of the music and keeps the beats laid across it.
TEST(PendrelNoMusic, silenceInsideAFileGetsNoBeatsAndTheMusicKeepsItsBeats)
{
    struct Part
    {
        double seconds;
        bool music;
    };
    struct Case
    {
        const char* what;
        std::vector<Part> parts;
        bool beatsAcrossTheSilence;
    };
    const Case cases[] = {
        {"30 s of silence, then music", {{30.0, false}, {20.0, true}}, false},
        {"music, then 30 s of silence", {{20.0, true}, {30.0, false}}, false},
        {"music, 20 s of silence, music", {{15.0, true}, {20.0, false}, {15.0, true}}, false},
        {"music, a pause of 2 s, music", {{15.0, true}, {2.0, false}, {15.0, true}}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<std::vector<float>>> audio;
        std::vector<std::pair<double, double>> music;   // seconds [start, end)
        std::vector<std::pair<double, double>> silence; // seconds [start, end)
        double start = 0.0;
        for (const auto& part : c.parts)
        {
            audio.push_back(part.music ? makeClickTrack(part.seconds, 2)
                                       : makeSilence(part.seconds));
            (part.music ? music : silence).emplace_back(start, start + part.seconds);
            start += part.seconds;
        }
        PendrelStatus status = PendrelStatus::noBeats;
        const auto beats = analyseWhole(join(audio), sampleRate, &status);
        ASSERT_EQ(status, PendrelStatus::ok);

        // Every click of the music (120 BPM, from the start of its part) has its beat,
        // but for the first of each part, which the decoder may leave out as it does
        // at the start of any signal.
        for (const auto& [from, to] : music)
            for (double click = from + 0.5; click < to - 0.25; click += 0.5)
            {
                const bool found = std::any_of(beats.begin(), beats.end(),
                                               [&](const PendrelBeat& b)
                                               { return std::abs(b.time - click) <= 0.05; });
                EXPECT_TRUE(found) << "no beat at the click at " << click << " s";
            }
        // The silence: none farther than the margin from the music, or some.
        for (const auto& [from, to] : silence)
        {
            const auto inside = std::count_if(
                beats.begin(), beats.end(),
                [&](const PendrelBeat& b) { return b.time > from + 0.15 && b.time < to - 0.15; });
            if (c.beatsAcrossTheSilence)
                EXPECT_GT(inside, 0) << "the pause from " << from << " s lost its beats";
            else
                EXPECT_EQ(inside, 0) << "beats in the silence from " << from << " s";
        }
        // The bars are counted afresh after the silence: none runs on across it
        // into a bar longer than the tracker's bars of three or four.
        for (const PendrelBeat& b : beats)
        {
            EXPECT_TRUE(b.beatsInBar == 3 || b.beatsInBar == 4) << b.beatsInBar << " at " << b.time;
            EXPECT_GE(b.beatInBar, 1) << b.time;
            EXPECT_LE(b.beatInBar, b.beatsInBar) << b.time;
        }
    }
}

// The bars are counted afresh after a stretch without music: music that comes
// back in the middle of a bar has its first beats lead into its first downbeat
// instead of running on the bar before the gap into a bar of six or more.
TEST(PendrelNoMusic, barsAreCountedAfreshAfterASilence)
{
    for (const int firstBeat : {2, 3, 4})
    {
        SCOPED_TRACE("music back on beat " + std::to_string(firstBeat));
        metronome::Metronome before;
        before.seconds = 12.0;
        metronome::Metronome after = before;
        after.firstBeat = firstBeat;
        PendrelStatus status = PendrelStatus::noBeats;
        const auto beats = analyseWhole(
            join({before.render(2), makeSilence(10.0), after.render(2)}), sampleRate, &status);
        ASSERT_EQ(status, PendrelStatus::ok);
        ASSERT_GE(beats.size(), 30u);
        for (const PendrelBeat& b : beats)
        {
            EXPECT_TRUE(b.beatsInBar == 3 || b.beatsInBar == 4) << b.beatsInBar << " at " << b.time;
            EXPECT_GE(b.beatInBar, 1) << b.time;
            EXPECT_LE(b.beatInBar, b.beatsInBar) << b.time;
        }
    }
}
