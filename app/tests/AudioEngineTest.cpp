// The playback engine, driven from the test as the buttons would drive it:
// on a virtual display (the analysis window is modal) and with a paced null
// audio device, so the audio thread runs in real time without a sound card.

#include "AudioEngine.h"
#include "ModalWindowDriver.h"
#include "PacedNullAudioDevice.h"
#include "PlaybackMoves.h"
#include "TestAudio.h"
#include "TestMusic.h"

#include <gtest/gtest.h>

namespace
{

using guitest::ModalWindowDriver;
using guitest::pumpUntil;

// Generous deadlines for things that happen within a few blocks.
constexpr int patience = 5000;

// Positions read right after a move have run on by the block in flight.
constexpr double blockSlack = 0.1;

// ---------------------------------------------------------------- decisions

TEST(PlaybackMoves, jumpGoesFromTheNextJumpTimeMoreThanATenthAheadToItsPartner)
{
    const std::vector<float> beats = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f};
    const std::vector<float> jumpTimes = {1.0f, 2.0f, 3.0f, 4.0f};
    const std::vector<int> jumpTargets = {5, 0, 2, 1};
    using Kind = JumpChoice::Kind;
    const struct
    {
        double now;
        Kind kind;
        double from;
        float to;
    } cases[] = {
        {0.0, Kind::jump, 1.0, 3.0f},     {0.85, Kind::jump, 1.0, 3.0f},
        {0.95, Kind::jump, 2.0, 0.5f}, // 0.05 s before a jump time: the next one
        {0.9, Kind::jump, 2.0, 0.5f},  // exactly 0.1 s ahead is not enough
        {1.0, Kind::jump, 2.0, 0.5f},     {2.5, Kind::jump, 3.0, 1.5f},
        {3.89, Kind::jump, 4.0, 1.0f},    {3.95, Kind::toStart, 0.0, 0.0f},
        {10.0, Kind::toStart, 0.0, 0.0f},
    };
    for (const auto& c : cases)
    {
        const auto choice = chooseNextPartnerJump(c.now, jumpTimes, jumpTargets, beats);
        EXPECT_EQ(choice.kind, c.kind) << "at " << c.now;
        EXPECT_EQ(choice.fromSeconds, c.from) << "at " << c.now;
        EXPECT_EQ(choice.toSeconds, c.to) << "at " << c.now;
    }
}

TEST(PlaybackMoves, jumpWithoutBeatsIsIgnoredAndBadTargetsArePassedOver)
{
    using Kind = JumpChoice::Kind;
    // No analysis, or one without sections: nothing to do.
    EXPECT_EQ(chooseNextPartnerJump(1.0, {}, {}, {}).kind, Kind::ignore);
    EXPECT_EQ(chooseNextPartnerJump(1.0, {2.0f}, {0}, {}).kind, Kind::ignore);
    // Beats but no jump time: back to the start.
    EXPECT_EQ(chooseNextPartnerJump(1.0, {}, {}, {0.5f}).kind, Kind::toStart);

    const std::vector<float> beats = {0.5f, 1.0f, 1.5f};
    const auto choice = chooseNextPartnerJump(0.0, {1.0f, 1.5f, 2.0f}, {-1, 3, 2}, beats);
    EXPECT_EQ(choice.kind, Kind::jump);
    EXPECT_EQ(choice.fromSeconds, 2.0);
    EXPECT_EQ(choice.toSeconds, 1.5f);
    EXPECT_EQ(chooseNextPartnerJump(0.0, {1.0f}, {7}, beats).kind, Kind::toStart);
    // A target list shorter than the times: the unpaired times are not used.
    EXPECT_EQ(chooseNextPartnerJump(1.2, {1.0f, 1.5f}, {0}, beats).kind, Kind::toStart);
}

// A stand-in for the analyser's best-match query over 16 beats every half
// second from 0.5 s, in bars of four, in two sections of eight beats that are
// copies of each other: the match of a beat is its twin in the clicked
// section, except that beat 3's match is one beat late.
struct TwinSections
{
    std::vector<orvale::PendrelBeat> beats;

    TwinSections()
    {
        for (int k = 0; k < 16; ++k)
            beats.push_back({0.5f * float(k + 1), k % 4 + 1, 4});
    }

    int beatAfter(float t) const
    {
        for (int k = 0; k < 16; ++k)
            if (beats[size_t(k)].time > t)
                return k;
        return 0;
    }

    float bestMatchTime(float t0, float t1) const
    {
        const int reference = beatAfter(t0);
        const int section = beatAfter(t1) / 8;
        const int match = section * 8 + reference % 8 + (reference == 3 ? 1 : 0);
        return beats[size_t(match)].time;
    }
};

TEST(PlaybackMoves, clickJumpsAtTheNextBeatMoreThanATenthAheadToItsMatch)
{
    const TwinSections song;
    const auto answer = [&](float t0, float t1) { return song.bestMatchTime(t0, t1); };
    using Kind = JumpChoice::Kind;
    const struct
    {
        double now;
        double clicked;
        Kind kind;
        double from;
        float to;
    } cases[] = {
        {1.2, 6.0, Kind::jump, 1.5, 5.5},     // beat 2 by its twin, beat 10
        {1.41, 6.0, Kind::jump, 2.0, 6.0},    // 0.09 s before beat 2: at beat 3, by beat 11,
                                              // not by its match, beat 12, a beat late
        {5.3, 1.0, Kind::jump, 5.5, 1.5},     // back into the first section
        {0.0, 7.9, Kind::jump, 0.5, 4.5},     // from the first beat
        {7.95, 1.0, Kind::ignore, 0.0, 0.0f}, // no beat ahead
        {1.2, NAN, Kind::ignore, 0.0, 0.0f},
    };
    for (const auto& c : cases)
    {
        const auto choice = chooseClickJump(c.now, c.clicked, song.beats, answer);
        EXPECT_EQ(choice.kind, c.kind) << "at " << c.now;
        EXPECT_EQ(choice.fromSeconds, c.from) << "at " << c.now;
        EXPECT_EQ(choice.toSeconds, c.to) << "at " << c.now;
    }

    // Without beats, or with an analyser that answers no beat (one that has not
    // analysed answers the time it was asked with), nothing happens.
    EXPECT_EQ(chooseClickJump(1.0, 6.0, {}, answer).kind, Kind::ignore);
    EXPECT_EQ(chooseClickJump(1.0, 6.0, song.beats, [](float t0, float) { return t0; }).kind,
              Kind::ignore);
}

TEST(PlaybackMoves, cueBackGoesToTheSectionStartOrWithinPointFourSecondsToTheOneBefore)
{
    const std::vector<KestomarResultEntry> cues = {{2.0f, 1}, {10.0f, 2}, {10.0f, 3}, {20.0f, 1}};
    const struct
    {
        double now, expected;
    } cases[] = {
        {1.0, 0.0},   // before the first cue
        {2.0, 0.0},   // exactly on the first cue: none strictly before
        {2.3, 0.0},   // 0.3 s after the first cue: there is none before it
        {2.5, 2.0},   // 0.5 s after: back to that cue
        {10.3, 2.0},  // 0.3 s after a cue: the cue before (equal times skipped together)
        {10.5, 10.0}, // 0.5 s after: that cue
        {20.39, 10.0}, {20.4, 20.0}, {100.0, 20.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(previousCueSeconds(c.now, cues), c.expected) << "at " << c.now;
    EXPECT_EQ(previousCueSeconds(5.0, {}), 0.0);
}

TEST(PlaybackMoves, cueForwardGoesToTheNextCueOrAfterTheLastToTheStart)
{
    const std::vector<KestomarResultEntry> cues = {{2.0f, 1}, {10.0f, 2}, {20.0f, 1}};
    const struct
    {
        double now, expected;
    } cases[] = {{0.0, 2.0}, {1.99, 2.0}, {2.0, 10.0}, {15.0, 20.0}, {20.0, 0.0}, {25.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(nextCueSeconds(c.now, cues), c.expected) << "at " << c.now;
    EXPECT_EQ(nextCueSeconds(5.0, {}), 0.0);
}

// ---------------------------------------------------------------- engine

struct CountingListener : AudioEngine::Listener
{
    int playStateChanges = 0;
    int positionChanges = 0;
    void playStateChanged() override { ++playStateChanges; }
    void positionChanged() override { ++positionChanges; }
};

class AudioEngineTest : public guitest::DisplayTest
{
protected:
    void TearDown() override
    {
        if (engine != nullptr)
            engine->removeListener(&listener);
        engine.reset();
        gui.reset();
        PacedNullAudioDeviceType::setPresent(true);
    }

    void makeEngine(std::unique_ptr<juce::AudioIODeviceType> type)
    {
        engine = std::make_unique<AudioEngine>(std::move(type));
        engine->addListener(&listener);
    }

    void makePacedEngine() { makeEngine(std::make_unique<PacedNullAudioDeviceType>()); }

    juce::File writeSong(const juce::String& name, double seconds)
    {
        const auto file = folder.file(name);
        EXPECT_TRUE(
            testaudio::writeWav(file, testmusic::makeDrumSong(rate, 2, seconds, 120.0), rate));
        return file;
    }

    juce::File writeSectionedSong(const juce::String& name)
    {
        const auto file = folder.file(name);
        EXPECT_TRUE(testaudio::writeWav(file, testmusic::makeSectionedSong(),
                                        testmusic::sectionedSong::sampleRate));
        return file;
    }

    double position() const { return engine->getPositionSeconds(); }

    // Right after a move to `seconds`: at most the block in flight later, and
    // at most one sample earlier (a move truncates to whole samples).
    void expectJustAfter(double seconds) const
    {
        EXPECT_GE(position(), seconds - 1.0 / rate);
        EXPECT_LT(position(), seconds + blockSlack);
    }

    bool playUntil(double seconds)
    {
        return pumpUntil([&] { return position() >= seconds; }, patience);
    }

    static constexpr double rate = 44100.0;
    testaudio::ScratchFolder folder;
    CountingListener listener;
    std::unique_ptr<AudioEngine> engine;
};

TEST_F(AudioEngineTest, playsJumpsStopsAndRestartsAfterTheEnd)
{
    makePacedEngine();
    ASSERT_TRUE(engine->hasAudioDevice());
    constexpr double length = 12.0;
    engine->loadAndAnalyseFile(writeSong("song.wav", length));

    ASSERT_EQ(engine->getLastOutcome(), AnalysisOutcome::completed);
    ASSERT_TRUE(engine->hasFile());
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(position(), 0.0);

    // Play.
    engine->togglePlayback();
    ASSERT_TRUE(engine->isPlaying());
    ASSERT_TRUE(playUntil(0.5));
    EXPECT_GE(listener.playStateChanges, 1);
    EXPECT_GE(listener.positionChanges, 1);

    // A jump scheduled ahead is performed by the audio thread and lands on its target.
    const double from = position() + 0.3;
    engine->scheduleJump(from, 8.0f);
    ASSERT_TRUE(engine->isJumpPending());
    engine->scheduleJump(from, 2.0f); // dropped while one is pending
    engine->jumpToNextPartner();
    EXPECT_LT(position(), from);
    ASSERT_TRUE(pumpUntil([&] { return !engine->isJumpPending(); }, patience));
    EXPECT_GE(position(), 8.0);
    EXPECT_LT(position(), 8.0 + 0.3);

    // A cue move drops a scheduled jump.
    engine->scheduleJump(length - 1.0, 1.0f);
    ASSERT_TRUE(engine->isJumpPending());
    engine->cueForward();
    EXPECT_FALSE(engine->isJumpPending());

    // Stop: back to exactly 0 s, nothing pending.
    engine->scheduleJump(length - 1.0, 1.0f);
    engine->togglePlayback();
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(position(), 0.0);
    EXPECT_FALSE(engine->isJumpPending());

    // Run to the end (a jump beyond it goes with the stream), then play again from 0 s.
    engine->setPositionSeconds(length - 0.3);
    engine->togglePlayback();
    engine->scheduleJump(length + 1.0, 1.0f);
    ASSERT_TRUE(engine->isJumpPending());
    ASSERT_TRUE(pumpUntil([&] { return !engine->isPlaying(); }, patience));
    EXPECT_GE(position(), length);
    ASSERT_TRUE(pumpUntil([&] { return !engine->isJumpPending(); }, patience));
    engine->togglePlayback();
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_LT(position(), blockSlack);
}

// "Jump", "cueBack" and "cueFwd" with the lists of a real analysis of the
// song it is known to split into sections.
TEST_F(AudioEngineTest, jumpAndCueButtonsFollowTheAnalysis)
{
    makePacedEngine();
    constexpr double length = testmusic::sectionedSong::seconds;
    engine->loadAndAnalyseFile(writeSectionedSong("sections.wav"));
    ASSERT_EQ(engine->getLastOutcome(), AnalysisOutcome::completed);
    const auto cues = engine->getCuePoints();
    const auto jumpTimes = engine->getJumpTimes();
    const auto& beats = engine->getAnalysisState().getBeatTimes();
    ASSERT_GE(cues.size(), 2u) << "the analysis no longer finds the song's sections";
    ASSERT_FALSE(jumpTimes.empty());

    engine->togglePlayback();
    ASSERT_TRUE(playUntil(0.5));

    // Jump: to the partner of the next jump time more than 0.1 s ahead.
    const auto choice =
        chooseNextPartnerJump(position(), jumpTimes, engine->getJumpTargets(), beats);
    ASSERT_EQ(choice.kind, JumpChoice::Kind::jump);
    engine->jumpToNextPartner();
    ASSERT_TRUE(engine->isJumpPending());
    engine->jumpToMatch(length / 2); // dropped while one is pending
    ASSERT_TRUE(pumpUntil([&] { return !engine->isJumpPending(); }, patience));
    EXPECT_GE(position(), choice.toSeconds);
    EXPECT_LT(position(), choice.toSeconds + 0.3);

    // cueFwd to the second cue, cueBack within 0.4 s of it (to the first),
    // then cueBack later on in the section (to its own start).
    engine->setPositionSeconds(cues[1].time - 0.5);
    engine->cueForward();
    expectJustAfter(cues[1].time);
    engine->cueBack();
    expectJustAfter(cues[0].time);
    engine->setPositionSeconds(cues[1].time + 0.5);
    engine->cueBack();
    expectJustAfter(cues[1].time);

    // A click jumps at the next beat more than 0.1 s ahead, not at once, to that
    // beat's match in the clicked section. Clicked well between two beats, so
    // the engine's choice and this one's are the same.
    const auto& tracked = engine->getAnalysisState().getTrackedBeats();
    const auto nextBeatIn = [&]
    {
        for (const auto& beat : tracked)
            if (double(beat.time) > position())
                return double(beat.time) - position();
        return 0.0;
    };
    ASSERT_TRUE(pumpUntil([&] { return nextBeatIn() > 0.2 && nextBeatIn() < 0.35; }, patience));
    const double clicked = cues[0].time + 0.1;
    const auto click =
        chooseClickJump(position(), clicked, tracked,
                        [&](float t0, float t1) { return engine->getBestMatchTime(t0, t1); });
    engine->jumpToMatch(clicked);
    ASSERT_EQ(click.kind, JumpChoice::Kind::jump);
    EXPECT_TRUE(engine->isJumpPending());
    double playedWhilePending = position();
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            if (!engine->isJumpPending())
                return true;
            playedWhilePending = std::max(playedWhilePending, position());
            return false;
        },
        patience));
    EXPECT_GT(playedWhilePending, click.fromSeconds - 0.05) << "the jump came before the beat";
    EXPECT_GE(position(), click.toSeconds);
    EXPECT_LT(position(), click.toSeconds + 0.3);

    engine->stopPlayback();
    EXPECT_EQ(position(), 0.0);
}

// Every sample of a stereo 16-bit file says where it lies: the left channel
// counts the index modulo 16,384, the right one how many times it wrapped.
// Values this far within full scale survive the 16-bit file exactly, and the
// chain from the file to the device changes no value at a gain of 1, so every
// sample the device pulls can be traced back to its place in the file.
juce::AudioBuffer<float> makeSelfIndexingSignal(int numSamples)
{
    juce::AudioBuffer<float> audio(2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        audio.setSample(0, i, float(i % 16384 - 8192) / 32768.0f);
        audio.setSample(1, i, float(i / 16384) / 32768.0f);
    }
    return audio;
}

int64_t indexOfSample(const juce::AudioBuffer<float>& audio, int i)
{
    const auto low = juce::roundToInt(audio.getSample(0, i) * 32768.0f) + 8192;
    const auto high = juce::roundToInt(audio.getSample(1, i) * 32768.0f);
    return int64_t(high) * 16384 + low;
}

PacedNullAudioDevice* pacedDevice(AudioEngine& engine)
{
    return dynamic_cast<PacedNullAudioDevice*>(engine.getDeviceManager().getCurrentAudioDevice());
}

// What the device plays across a jump, traced sample for sample: the file runs
// on up to the sample before the jump point and goes on from the target
// exactly at the sample where the jump point was due, with no sample skipped
// or doubled. Also when the device opens only after the file was loaded (the
// file is then attached again for the device's rate).
TEST_F(AudioEngineTest, jumpGoesOnFromTheTargetExactlyWhereTheJumpPointWasDue)
{
    for (const bool deviceAtLoad : {true, false})
    {
        SCOPED_TRACE(deviceAtLoad ? "device open at load" : "device opened by Play");
        PacedNullAudioDeviceType::setPresent(deviceAtLoad);
        makePacedEngine();
        const auto file = folder.file("indexed.wav");
        ASSERT_TRUE(testaudio::writeWav(file, makeSelfIndexingSignal(int(6 * rate)), rate));
        engine->loadAndAnalyseFile(file);
        ASSERT_TRUE(engine->hasFile());
        PacedNullAudioDeviceType::setPresent(true);

        engine->togglePlayback();
        ASSERT_TRUE(engine->isPlaying());
        ASSERT_TRUE(playUntil(0.2));
        auto* device = pacedDevice(*engine);
        ASSERT_NE(device, nullptr);
        constexpr int recorded = int(1.5 * rate);
        device->startCapture(recorded);

        // Half a sample past whole samples, so the times name them exactly.
        constexpr int64_t fromSample = 54321;
        constexpr int64_t toSample = 190000;
        ASSERT_LT(position(), double(fromSample) / rate - 0.2);
        engine->scheduleJump((double(fromSample) + 0.5) / rate,
                             float((double(toSample) + 0.5) / rate));
        ASSERT_TRUE(engine->isJumpPending());
        ASSERT_TRUE(pumpUntil([&] { return device->isCaptureFull(); }, patience));
        EXPECT_FALSE(engine->isJumpPending());

        const auto& played = device->getCapture();
        std::vector<int> breaks;
        for (int i = 1; i < recorded; ++i)
            if (indexOfSample(played, i) != indexOfSample(played, i - 1) + 1)
                breaks.push_back(i);
        ASSERT_EQ(breaks.size(), 1u) << "the file did not play straight on both sides of the jump";
        const int splice = breaks[0];
        EXPECT_EQ(indexOfSample(played, splice - 1) + 1, fromSample)
            << "the target came in place of another sample than the jump point";
        EXPECT_EQ(indexOfSample(played, splice), toSample);

        engine->removeListener(&listener);
        engine.reset();
    }
}

// ALSA's thread waits up to 2 s for room in the device's buffer before it asks
// for the next block: a playing device silent that long has not stopped.
TEST_F(AudioEngineTest, playingDeviceThatStallsAsLongAsAlsaWaitsIsNotTakenForLost)
{
    makePacedEngine();
    engine->loadAndAnalyseFile(writeSong("song.wav", 10.0));
    engine->togglePlayback();
    ASSERT_TRUE(playUntil(0.2));
    auto* device = pacedDevice(*engine);
    ASSERT_NE(device, nullptr);

    device->stopCalling();
    const juce::uint32 stallEnds = juce::Time::getMillisecondCounter() + 2300;
    pumpUntil([&] { return juce::Time::getMillisecondCounter() > stallEnds; }, patience);
    device->resumeCalling();

    const double resumedAt = position();
    ASSERT_TRUE(playUntil(resumedAt + 0.3)) << engine->getAudioDeviceProblem();
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_EQ(pacedDevice(*engine), device);
    EXPECT_TRUE(engine->getAudioDeviceProblem().isEmpty()) << engine->getAudioDeviceProblem();
}

TEST_F(AudioEngineTest, cancelledAnalysisStillLoadsTheFileAndIgnoresJumps)
{
    makePacedEngine();
    ModalWindowDriver cancel([](juce::AlertWindow& w)
                             { return guitest::clickButton(w, "Cancel"); });
    engine->loadAndAnalyseFile(writeSong("cancelled.wav", 30.0));

    EXPECT_TRUE(cancel.isDone());
    EXPECT_EQ(engine->getLastOutcome(), AnalysisOutcome::cancelled);
    ASSERT_TRUE(engine->hasFile());
    EXPECT_TRUE(engine->getCuePoints().empty());
    EXPECT_TRUE(engine->getJumpTimes().empty());
    EXPECT_EQ(engine->getAudioFileInfo().lengthInSamples, 30 * 44100);

    engine->togglePlayback();
    ASSERT_TRUE(playUntil(0.3));

    // Nothing to jump between: Jump and a click change nothing.
    engine->jumpToNextPartner();
    engine->jumpToMatch(10.0);
    EXPECT_FALSE(engine->isJumpPending());
    EXPECT_GE(position(), 0.3);

    // The cue moves have only the start to go to.
    engine->cueForward();
    EXPECT_LT(position(), blockSlack);
}

TEST_F(AudioEngineTest, loadingWhilePlayingEndsStoppedAtStartWithNoJumpPending)
{
    makePacedEngine();
    engine->loadAndAnalyseFile(writeSong("first.wav", 4.0));
    engine->togglePlayback();
    ASSERT_TRUE(playUntil(0.3));
    engine->scheduleJump(3.5, 0.5f);
    ASSERT_TRUE(engine->isJumpPending());
    const int changesBefore = listener.playStateChanges;

    engine->loadAndAnalyseFile(writeSong("second.wav", 1.0));

    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(position(), 0.0);
    EXPECT_FALSE(engine->isJumpPending());
    EXPECT_EQ(engine->getAudioFileInfo().lengthInSamples, 44100);
    ASSERT_TRUE(pumpUntil([&] { return listener.playStateChanges > changesBefore; }, patience))
        << "listeners hear that playback stopped";

    // The old file's jump did not survive into the new one.
    engine->togglePlayback();
    ASSERT_TRUE(pumpUntil([&] { return !engine->isPlaying(); }, patience));
    EXPECT_GE(position(), 1.0);
}

TEST_F(AudioEngineTest, staysSilentWithoutASoundCardAndSaysSo)
{
    makeEngine(nullptr);
    if (engine->hasAudioDevice())
        GTEST_SKIP() << "this machine has a sound card";

    EXPECT_TRUE(engine->getAudioDeviceProblem().startsWith("No sound output device"))
        << engine->getAudioDeviceProblem();
    engine->loadAndAnalyseFile(writeSong("quiet.wav", 2.0));
    EXPECT_TRUE(engine->hasFile());
    engine->togglePlayback(); // tries the device again, in vain
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_FALSE(engine->getAudioDeviceProblem().isEmpty());
    engine->scheduleJump(1.0, 0.5f);
    EXPECT_FALSE(engine->isJumpPending());
    engine->cueForward();
    engine->cueBack();
    EXPECT_EQ(position(), 0.0);
}

TEST(AudioEngineWithoutFile, ignoresEveryRequest)
{
    if (!guitest::haveDisplay())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    guitest::GuiSession gui;
    AudioEngine engine(std::make_unique<PacedNullAudioDeviceType>());
    engine.togglePlayback();
    engine.jumpToNextPartner();
    engine.jumpToMatch(3.0);
    engine.cueBack();
    engine.cueForward();
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_FALSE(engine.isJumpPending());
    EXPECT_EQ(engine.getPositionSeconds(), 0.0);
}

} // namespace
