#include "Pendrel/Pendrel.h"
#include "PendrelMusicPresence.h"
#include "PendrelObservationModel.h"
#include "PendrelTestAudio.h"

#include "Algorithms/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace orvale;
using pendreltest::channelPointers;
using pendreltest::makeClickTrack;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 1024;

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

/** The beats of a whole analysis through the plain functions, in blocks of 1024, as
    the application makes it; the status of getPendrelBeats in *status. The list
    starts with one made-up beat, so an untouched list shows. */
std::vector<PendrelBeat> analyse(const std::vector<std::vector<float>>& audio,
                                 PendrelStatus* status)
{
    PendrelHandle handle = nullptr;
    std::vector<PendrelBeat> beats{{1.0f, 1, 4}};
    EXPECT_EQ(createPendrel(&handle, static_cast<float>(sampleRate), static_cast<int>(audio.size()),
                            blockSize, 60.0f, 240.0f, {}),
              PendrelStatus::ok);
    for (std::size_t start = 0; start < audio[0].size(); start += blockSize)
    {
        const auto pointers = channelPointers(audio, start);
        const auto n = static_cast<int>(std::min<std::size_t>(blockSize, audio[0].size() - start));
        EXPECT_EQ(processPendrel(&handle, pointers.data(), n), PendrelStatus::ok);
    }
    EXPECT_EQ(flushPendrel(&handle, true), PendrelStatus::ok);
    EXPECT_EQ(analysePendrel(&handle), PendrelStatus::ok);
    *status = getPendrelBeats(&handle, &beats);
    destroyPendrel(&handle);
    return beats;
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

} // namespace

// The rule on made-up activations: heard beats must come at least once every two
// seconds, away from the edges where an abrupt start or end looks like an onset.
TEST(PendrelNoMusic, ruleCountsHeardBeatsAwayFromTheEdges)
{
    const std::uint64_t frames = 2020; // 2000 frames inside the edges: 10 heard beats needed
    const float heard = musicBeatActivation;
    const float unheard = musicBeatActivation * 0.9f;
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
        {"10 beats", activationsWith(frames, 0.01f, every(10, 200, 2010), heard), true},
        {"9 beats", activationsWith(frames, 0.01f, every(210, 200, 2010), heard), false},
        {"edges only, too short", activationsWith(20, 0.01f, every(0, 1, 20), 0.9f), false},
        {"one beat in a short signal", activationsWith(21, 0.01f, {10}, heard), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pendrelHearsMusic(c.activations), c.music);
    }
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
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PendrelStatus status = PendrelStatus::ok;
        const auto beats = analyse(c.audio, &status);
        EXPECT_EQ(status, PendrelStatus::noBeats);
        EXPECT_TRUE(beats.empty()) << beats.size() << " beats";
    }
}

// Quiet music is still music: the click track at -40 dBFS gets the beats it gets at
// full level. (Not always their bar positions: so quiet, the network hears the
// louder first click of each bar less well.)
TEST(PendrelNoMusic, quietMusicKeepsItsBeats)
{
    const auto loud = makeClickTrack(20.0, 2);
    auto quiet = loud;
    for (auto& channel : quiet)
        for (auto& v : channel)
            v *= 0.01f;

    PendrelStatus loudStatus = PendrelStatus::noBeats;
    PendrelStatus quietStatus = PendrelStatus::noBeats;
    const auto expected = analyse(loud, &loudStatus);
    const auto beats = analyse(quiet, &quietStatus);
    ASSERT_EQ(loudStatus, PendrelStatus::ok);
    ASSERT_EQ(quietStatus, PendrelStatus::ok);
    ASSERT_EQ(beats.size(), expected.size());
    for (std::size_t i = 0; i < beats.size(); ++i)
    {
        SCOPED_TRACE("beat " + std::to_string(i));
        EXPECT_NEAR(beats[i].time, expected[i].time, 0.0105f); // one 10 ms frame
    }
}
