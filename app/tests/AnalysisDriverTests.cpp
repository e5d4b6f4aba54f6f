/*
 * Runs analyseAudioFile() on WAV files written for the purpose and on damaged ones, and checks the
 * outcome, the progress reports and what is left in the AnalysisState. Most tests first analyse a
 * song that yields sections, so that lists found empty afterwards must have been cleared by the
 * run under test. Cancelling, exceptions and thread exit are driven through the progress callback.
 * Failures inside the libraries are produced by replacing one entry in a table of library calls.
 */
#include "AnalysisDriver.h"
#include "TestAudio.h"
#include "TestMusic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace testaudio;

namespace
{

// Used for the tones unless a test passes its own rate, and for the song's expected length in
// samples.
constexpr double rate = 44100.0;

// A quiet tone of exactly `length` samples.
juce::AudioBuffer<float> makeTone(int length, int numChannels)
{
    // Each channel gets the same sine at a tenth of full scale. A step of 0.05 radians per sample
    // is about 351 Hz at 44100 Hz.
    juce::AudioBuffer<float> audio(numChannels, length);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(c, i, float(0.1 * std::sin(0.05 * i)));
    return audio;
}

// Covers the four result lists only. Tracked beats are checked separately, because a run that ends
// without a failure may keep them while these lists are empty.
bool listsAreEmpty(const AnalysisState& state)
{
    return state.getCuePoints().empty() && state.getBeatTimes().empty() &&
           state.getJumpTimes().empty() && state.getJumpTargets().empty();
}

// Runs the analysis and records every progress value it reports.
struct RecordedRun
{
    AnalysisOutcome outcome;
    std::vector<float> progress;
};

// cancelAtCall counts progress calls from 1. The size is compared after the push, so it is at
// least 1 and the default of 0 never cancels.
RecordedRun analyseRecording(AnalysisState& state, const juce::File& file, int cancelAtCall = 0)
{
    RecordedRun run;
    AnalysisProgress progress;
    // The callback holds references to both locals, which is fine because analyseAudioFile()
    // returns before either goes out of scope.
    progress.onProgress = [&]
    {
        run.progress.push_back(progress.progress.load());
        if ((int)run.progress.size() == cancelAtCall)
            progress.cancelRequested = true;
    };
    run.outcome = analyseAudioFile(state, file, progress);
    return run;
}

// Uses EXPECT because the ASSERT macros need a function returning void. A failed write is
// therefore recorded, but the file is still returned and the test goes on.
juce::File writeSong(const juce::File& file, double sampleRate, double seconds)
{
    EXPECT_TRUE(writeWav(file, testmusic::makeDrumSong(sampleRate, 2, seconds, 120.0), sampleRate));
    return file;
}

class AnalysisDriver : public testing::Test
{
protected:
    // The piece the analysis splits into sections, written once.
    static void SetUpTestSuite()
    {
        // Making the song once for the suite saves rendering and writing it for each test. Tests
        // must only read it, since a change would reach the ones that run later.
        songFolder = new ScratchFolder();
        EXPECT_TRUE(
            writeWav(song(), testmusic::makeSectionedSong(), testmusic::sectionedSong::sampleRate));
    }

    static void TearDownTestSuite()
    {
        delete songFolder;
        // Cleared so that no stale pointer remains if the suite is set up again, as happens when
        // tests are repeated in one process.
        songFolder = nullptr;
    }

    static juce::File song() { return songFolder->file("song.wav"); }

    // A pointer rather than an object, so the folder is created in SetUpTestSuite() and removed in
    // TearDownTestSuite(), not during static initialisation and program exit.
    static ScratchFolder* songFolder;

    // GoogleTest builds a new fixture for each test, so neither scratch files nor analysis results
    // carry over from one test to the next.
    ScratchFolder scratch;
    AnalysisStatePtr state{createAnalysisState()};
};

ScratchFolder* AnalysisDriver::songFolder = nullptr;

TEST_F(AnalysisDriver, startsEmpty)
{
    EXPECT_TRUE(listsAreEmpty(*state));
    EXPECT_EQ(state->getAudioFileInfo().lengthInSamples, 0);
    EXPECT_EQ(state->getAudioFileInfo().sampleRate, 0.0);
    EXPECT_EQ(state->getAudioFileInfo().numChannels, 0);
    // Without an analysis the first argument comes back unchanged. Later tests rely on this to
    // tell that no analyser is left in the state.
    EXPECT_EQ(state->getBestMatchTime(3.5f, 1.0f), 3.5f);
    EXPECT_TRUE(AnalysisState::getVersionText().isNotEmpty());
}

// One progress call per block of 1024 samples (the last one possibly short),
// each the share handed over so far; the last is exactly 1.
TEST_F(AnalysisDriver, reportsProgressOncePerBlock)
{
    // The lengths sit on both sides of the block edges: 1023 and 1024 samples make one block, 1025
    // make two, 3 * 1024 make three and 7 more make four. Zero samples make none, so no progress
    // call is expected.
    for (int length : {0, 1, 1023, 1024, 1025, 3 * 1024, 3 * 1024 + 7})
    {
        SCOPED_TRACE(testing::Message() << length << " samples");
        const juce::File file = scratch.file("tone" + juce::String(length) + ".wav");
        ASSERT_TRUE(writeWav(file, makeTone(length, 1), rate));

        // A tone has no beat to find: either outcome of an analysis will do,
        // but a file without samples is no music.
        const RecordedRun run = analyseRecording(*state, file);
        if (length == 0)
            EXPECT_EQ(run.outcome, AnalysisOutcome::noMusic);
        else
            EXPECT_TRUE(wasAnalysed(run.outcome)) << getOutcomeName(run.outcome);
        EXPECT_EQ(state->getAudioFileInfo().lengthInSamples, length);
        EXPECT_EQ(state->getAudioFileInfo().sampleRate, rate);
        EXPECT_EQ(state->getAudioFileInfo().numChannels, 1);

        // Division rounded up: (1025 + 1023) / 1024 = 2, while (0 + 1023) / 1024 = 0.
        const size_t blocks = size_t((length + 1023) / 1024);
        ASSERT_EQ(run.progress.size(), blocks);
        // k counts the blocks handed over. For 1025 samples the first call reports 1024 / 1025,
        // about 0.999, and the second would give 2048 / 1025, which min() holds at 1.
        for (size_t k = 1; k <= blocks; ++k)
            EXPECT_FLOAT_EQ(run.progress[k - 1],
                            float(std::min(1.0, 1024.0 * double(k) / double(length))));
        if (blocks > 0)
        {
            // Compared exactly, unlike the shares above, because the exit request test waits for a
            // progress of exactly 1. The guard is needed since back() on an empty vector is
            // undefined.
            EXPECT_EQ(run.progress.back(), 1.0f);
        }
        // Far too short for beats or sections.
        EXPECT_TRUE(listsAreEmpty(*state));
    }
}

TEST_F(AnalysisDriver, cancelOnTheSecondBlockLeavesEmptyListsAndTheNewFileInfo)
{
    ASSERT_EQ(analyseRecording(*state, song()).outcome, AnalysisOutcome::completed);
    const auto cues = state->getCuePoints();
    const auto beats = state->getBeatTimes();
    const auto jumpTimes = state->getJumpTimes();
    // Guards the test itself: without sections in the first run, the empty lists after the cancel
    // would show nothing.
    ASSERT_GE(cues.size(), 2u);

    const juce::File other = scratch.file("other.wav");
    // Length, rate and channel count are given explicitly so that the info checked below can be
    // told from the song's. At 20 blocks, a cancel on the second call falls well before the end.
    ASSERT_TRUE(writeWav(other, makeTone(20 * 1024, 2), 22050.0));
    const RecordedRun cancelled = analyseRecording(*state, other, 2);
    EXPECT_EQ(cancelled.outcome, AnalysisOutcome::cancelled);
    // Exactly two calls: the block whose callback sets the flag is the last one fed.
    EXPECT_EQ(cancelled.progress.size(), 2u);
    EXPECT_TRUE(listsAreEmpty(*state));
    EXPECT_TRUE(state->getTrackedBeats().empty());
    EXPECT_EQ(state->getAudioFileInfo().lengthInSamples, 20 * 1024);
    EXPECT_EQ(state->getAudioFileInfo().sampleRate, 22050.0);
    EXPECT_EQ(state->getAudioFileInfo().numChannels, 2);

    // The next run starts from fresh library instances: the half-fed ones
    // would give other beats.
    ASSERT_EQ(analyseRecording(*state, song()).outcome, AnalysisOutcome::completed);
    // Exact equality of floating point times is intended, as the same file fed to fresh instances
    // must repeat the same computation.
    EXPECT_EQ(state->getBeatTimes(), beats);
    EXPECT_EQ(state->getJumpTimes(), jumpTimes);
    // Asserted before the loop, which indexes both lists up to the old size.
    ASSERT_EQ(state->getCuePoints().size(), cues.size());
    for (size_t i = 0; i < cues.size(); ++i)
    {
        EXPECT_EQ(state->getCuePoints()[i].time, cues[i].time);
        EXPECT_EQ(state->getCuePoints()[i].label, cues[i].label);
    }
}

TEST_F(AnalysisDriver, cancelBeforeTheFirstBlockReadsNothing)
{
    const juce::File file = scratch.file("tone.wav");
    ASSERT_TRUE(writeWav(file, makeTone(5000, 1), rate));
    AnalysisProgress progress;
    int calls = 0;
    progress.onProgress = [&] { ++calls; };
    // Set before the call, so no progress callback is involved in the cancel. The length of 5000
    // checked below shows that the file is opened and its info stored before the flag takes
    // effect.
    progress.cancelRequested = true;
    EXPECT_EQ(analyseAudioFile(*state, file, progress), AnalysisOutcome::cancelled);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(state->getAudioFileInfo().lengthInSamples, 5000);
}

// The analysis window stops its thread by asking it to exit. A request that
// arrives after the last block, where no progress callback passes it on, still
// ends the analysis before the finishing steps have committed anything.
TEST_F(AnalysisDriver, exitRequestOfTheAnalysingThreadCancelsAfterTheLastBlock)
{
    // Runs the analysis on a thread of its own, because the exit request under test belongs to the
    // thread that calls analyseAudioFile().
    struct AnalysisThread : juce::Thread
    {
        AnalysisThread(AnalysisState& s, juce::File f)
            : juce::Thread("analysis"), state(s), file(std::move(f))
        {
        }

        void run() override
        {
            progress.onProgress = [this]
            {
                // Progress reaches 1 only with the last block, so the request arrives when no
                // further callback will follow. The callback leaves cancelRequested alone on
                // purpose.
                if (progress.progress.load() == 1.0f)
                    signalThreadShouldExit();
            };
            outcome = analyseAudioFile(state, file, progress);
        }

        AnalysisState& state;
        juce::File file;
        AnalysisProgress progress;
        // Starts as failed, so a run() that never stored its result cannot pass for a cancelled
        // one.
        AnalysisOutcome outcome = AnalysisOutcome::failed;
    };

    AnalysisThread thread(*state, song());
    ASSERT_TRUE(thread.startThread());
    // Waits without a time limit. The outcome and the state are read only after the thread has
    // ended, so they need no lock.
    ASSERT_TRUE(thread.waitForThreadToExit(-1));
    EXPECT_EQ(thread.outcome, AnalysisOutcome::cancelled);
    // Nothing in this test sets the flag, so finding it set shows that the analysis itself turned
    // the thread's exit request into a cancel.
    EXPECT_TRUE(thread.progress.cancelRequested.load());
    EXPECT_TRUE(listsAreEmpty(*state));
    EXPECT_TRUE(state->getTrackedBeats().empty());
}

// A rate the tracker refuses gives no beats, so nothing at all, and never the
// lists of the file before: the file is refused with the rate named, and its
// info stays, for it can still be shown and played.
TEST_F(AnalysisDriver, fileAt8kHzAfterOneAt44kHzIsNeverStale)
{
    ASSERT_EQ(analyseRecording(*state, song()).outcome, AnalysisOutcome::completed);

    const double lowRate = 8000.0;
    const double seconds = 20.0;
    const RecordedRun run =
        analyseRecording(*state, writeSong(scratch.file("low.wav"), lowRate, seconds));
    EXPECT_EQ(run.outcome, AnalysisOutcome::unsupportedFormat);
    EXPECT_TRUE(state->getOutcomeReason().contains("a sample rate of 8000 Hz"))
        << state->getOutcomeReason();
    EXPECT_EQ(state->getAudioFileInfo().sampleRate, lowRate);
    // 8000 samples per second for 20 seconds make 160000 samples, the full length even though the
    // file was refused.
    EXPECT_EQ(state->getAudioFileInfo().lengthInSamples, int64_t(lowRate * seconds));
    EXPECT_TRUE(listsAreEmpty(*state));
    EXPECT_TRUE(state->getTrackedBeats().empty()) << "the tracker takes no 8 kHz audio";
}

// Files no reader can be made for: zero file info and empty lists, never the
// previous file's, and no analyser left behind to answer waveform clicks.
TEST_F(AnalysisDriver, unreadableFilesGiveEmptyListsAndZeroInfo)
{
    const juce::File tone = scratch.file("tone.wav");
    ASSERT_TRUE(writeWav(tone, makeTone(3000, 2), rate));
    ASSERT_EQ(analyseRecording(*state, song()).outcome, AnalysisOutcome::completed);

    // The fixed seed gives the same 4096 bytes on each run, so the outcomes expected for the noise
    // files do not vary.
    std::mt19937 random(7);
    juce::MemoryBlock noise(4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = char(random() & 0xff);
    juce::MemoryBlock truncated;
    song().loadFileAsData(truncated);
    // Thirty bytes are fewer than the 44 of a minimal WAV header. The file still begins like a WAV
    // file but breaks off before any samples, hence corruptHeader rather than unsupportedFormat.
    truncated.setSize(30);

    struct BadFile
    {
        const char* name;
        juce::MemoryBlock content;
        AnalysisOutcome expected;
    };
    // The same noise appears under three extensions and ends the same way under each, so a
    // familiar extension alone does not make a file count as readable.
    const BadFile badFiles[] = {
        {"noise.wav", noise, AnalysisOutcome::unsupportedFormat},
        {"empty.mp3", {}, AnalysisOutcome::unsupportedFormat},
        {"noise.mp3", noise, AnalysisOutcome::unsupportedFormat},
        {"noise.wma", noise, AnalysisOutcome::unsupportedFormat},
        {"header.wav", truncated, AnalysisOutcome::corruptHeader},
        {"empty.aiff", {}, AnalysisOutcome::unsupportedFormat},
    };
    for (const auto& bad : badFiles)
    {
        SCOPED_TRACE(bad.name);
        const juce::File file = scratch.file(bad.name);
        // replaceWithData() deletes the file when given nothing.
        ASSERT_TRUE(bad.content.isEmpty()
                        ? file.create().wasOk()
                        : file.replaceWithData(bad.content.getData(), bad.content.getSize()));

        const RecordedRun run = analyseRecording(*state, file);
        EXPECT_EQ(run.outcome, bad.expected);
        EXPECT_TRUE(state->getOutcomeReason().isNotEmpty());
        // The file is turned down before any block is fed, so the callback never runs.
        EXPECT_TRUE(run.progress.empty());
        EXPECT_TRUE(listsAreEmpty(*state));
        EXPECT_EQ(state->getAudioFileInfo().lengthInSamples, 0);
        EXPECT_EQ(state->getAudioFileInfo().sampleRate, 0.0);
        EXPECT_EQ(state->getAudioFileInfo().numChannels, 0);
        EXPECT_EQ(state->getBestMatchTime(12.0f, 3.0f), 12.0f);

        // The next bad file follows a readable one.
        ASSERT_TRUE(wasAnalysed(analyseRecording(*state, tone).outcome));
        // The info now holds 3000 samples, so zeros found in the next round must come from the
        // next bad file and not from the one before.
        ASSERT_EQ(state->getAudioFileInfo().lengthInSamples, 3000);
    }
    EXPECT_EQ(analyseRecording(*state, scratch.file("missing.wav")).outcome,
              AnalysisOutcome::notFound);
}

// An exception during the analysis ends it as a failure with empty lists; the
// state stays usable.
TEST_F(AnalysisDriver, exceptionDuringTheAnalysisLeavesEmptyLists)
{
    ASSERT_EQ(analyseRecording(*state, song()).outcome, AnalysisOutcome::completed);

    AnalysisProgress progress;
    // Throws from the first progress call, in the middle of feeding. The exception must be caught
    // inside analyseAudioFile() and come out as an outcome, or it would end this test.
    progress.onProgress = [] { throw std::runtime_error("out of luck"); };
    EXPECT_EQ(analyseAudioFile(*state, song(), progress), AnalysisOutcome::failed);
    EXPECT_TRUE(listsAreEmpty(*state));
    EXPECT_TRUE(state->getTrackedBeats().empty());
    EXPECT_EQ(state->getBestMatchTime(12.0f, 3.0f), 12.0f);

    EXPECT_EQ(analyseRecording(*state, song()).outcome, AnalysisOutcome::completed);
}

// One library step made to fail: what the step returns instead, and how the
// analysis must end. The first rows are answers that only mean "nothing found".
struct InjectedStep
{
    const char* name;
    // A plain function pointer, so the lambdas in the table below must not capture anything. It
    // changes the call table it is given and runs no analysis.
    void (*inject)(AnalysisLibraryCalls& calls);
    AnalysisOutcome expected;
};

using orvale::PendrelHandle;
using orvale::PendrelStatus;
using Beats = std::vector<orvale::PendrelBeat>;
namespace code = KestomarStatusCode;

// In each row the outer lambda replaces one entry of the call table and the inner one stands in
// for the library function. Several rows fail the same step in different ways, since running out
// of memory, a refusal and an exception can each need a different outcome.
const InjectedStep injectedSteps[] = {
    {"flush finds no block",
     [](AnalysisLibraryCalls& c)
     { c.flushTracker = [](PendrelHandle*, bool) { return PendrelStatus::nothingProcessed; }; },
     AnalysisOutcome::noMusic},
    {"the tracker finds no beat",
     [](AnalysisLibraryCalls& c)
     { c.getTrackerBeats = [](PendrelHandle*, Beats*) { return PendrelStatus::noBeats; }; },
     AnalysisOutcome::noMusic},
    {"the section analysis stops early",
     [](AnalysisLibraryCalls& c)
     { c.getSections = [](KestomarIf&, KestomarResultIf*) { return code::notInitialised; }; },
     AnalysisOutcome::completed},

    {"createKestomar runs out of memory",
     [](AnalysisLibraryCalls& c)
     { c.createAnalyser = [](KestomarIf**, float, int) { return code::outOfMemory; }; },
     AnalysisOutcome::outOfMemory},
    {"createKestomar cannot make its FFT",
     [](AnalysisLibraryCalls& c)
     {
         c.createAnalyser = [](KestomarIf** engine, float rate, int channels)
         {
             // The real function runs first, so an engine exists although the call reports
             // failure. The analysis has to release it on this path too.
             createKestomar(engine, rate, channels);
             return code::notInitialised; // the engine is stored all the same
         };
     },
     AnalysisOutcome::sectionAnalyserNotCreated},
    {"KestomarIf::process refuses a block",
     [](AnalysisLibraryCalls& c) {
         c.feedAnalyser = [](KestomarIf&, const float* const*, int)
         { return code::invalidArgument; };
     },
     AnalysisOutcome::sectionAnalyserInputFailed},
    {"KestomarIf::process runs out of memory",
     [](AnalysisLibraryCalls& c)
     {
         // The return type is spelled out because a body that only throws would otherwise be
         // deduced to return void and would not match the entry's type.
         c.feedAnalyser = [](KestomarIf&, const float* const*, int) -> KestomarStatus
         { throw std::bad_alloc(); };
     },
     AnalysisOutcome::outOfMemory},
    {"KestomarIf::process throws",
     [](AnalysisLibraryCalls& c)
     {
         // Any exception other than bad_alloc is expected to end as the general failed outcome,
         // not as one naming the step.
         c.feedAnalyser = [](KestomarIf&, const float* const*, int) -> KestomarStatus
         { throw std::length_error("too long"); };
     },
     AnalysisOutcome::failed},
    {"KestomarIf::finishProcess refuses",
     [](AnalysisLibraryCalls& c)
     { c.finishAnalyserInput = [](KestomarIf&) { return code::alreadyAnalysed; }; },
     AnalysisOutcome::sectionAnalyserFinishFailed},
    {"KestomarIf::analyseBeats refuses",
     [](AnalysisLibraryCalls& c) {
         c.analyseSections = [](KestomarIf&, const Beats&, int)
         { return code::featuresIncomplete; };
     },
     AnalysisOutcome::sectionAnalysisFailed},
    {"KestomarIf::analyseBeats runs out of memory",
     [](AnalysisLibraryCalls& c)
     {
         c.analyseSections = [](KestomarIf&, const Beats&, int) -> KestomarStatus
         { throw std::bad_alloc(); };
     },
     AnalysisOutcome::outOfMemory},
    {"KestomarIf::analyseBeats throws",
     [](AnalysisLibraryCalls& c)
     {
         c.analyseSections = [](KestomarIf&, const Beats&, int) -> KestomarStatus
         { throw std::length_error("too long"); };
     },
     AnalysisOutcome::failed},
    {"createKestomarResult fails",
     [](AnalysisLibraryCalls& c) { c.createResult = [](KestomarResultIf**) { return false; }; },
     AnalysisOutcome::sectionResultFailed},
    {"KestomarIf::getResult refuses the result object",
     [](AnalysisLibraryCalls& c)
     {
         c.getSections = [](KestomarIf& engine, KestomarResultIf* result)
         {
             // Fills the result before refusing it, so the test notices if sections are taken over
             // without a look at the status.
             engine.getResult(result);
             return code::invalidArgument;
         };
     },
     AnalysisOutcome::sectionResultFailed},

    {"createPendrel runs out of memory",
     [](AnalysisLibraryCalls& c)
     {
         // The handle is left unwritten, so this row also covers cleaning up when no tracker was
         // made.
         c.createTracker = [](PendrelHandle*, float, int, int, float, float, std::vector<int>)
         { return PendrelStatus::outOfMemory; };
     },
     AnalysisOutcome::outOfMemory},
    {"createPendrel fails",
     [](AnalysisLibraryCalls& c)
     {
         c.createTracker = [](PendrelHandle*, float, int, int, float, float, std::vector<int>)
         { return PendrelStatus::unexpectedException; };
     },
     AnalysisOutcome::trackerNotCreated},
    {"processPendrel runs out of memory",
     [](AnalysisLibraryCalls& c)
     {
         c.feedTracker = [](PendrelHandle*, const float* const*, int)
         { return PendrelStatus::outOfMemory; };
     },
     AnalysisOutcome::outOfMemory},
    {"processPendrel fails",
     [](AnalysisLibraryCalls& c)
     {
         c.feedTracker = [](PendrelHandle*, const float* const*, int)
         { return PendrelStatus::unexpectedException; };
     },
     AnalysisOutcome::trackerInputFailed},
    {"flushPendrel runs out of memory",
     [](AnalysisLibraryCalls& c)
     { c.flushTracker = [](PendrelHandle*, bool) { return PendrelStatus::outOfMemory; }; },
     AnalysisOutcome::outOfMemory},
    {"analysePendrel runs out of memory",
     [](AnalysisLibraryCalls& c)
     { c.analyseTracker = [](PendrelHandle*) { return PendrelStatus::outOfMemory; }; },
     AnalysisOutcome::outOfMemory},
    {"flushPendrel fails",
     [](AnalysisLibraryCalls& c)
     { c.flushTracker = [](PendrelHandle*, bool) { return PendrelStatus::unexpectedException; }; },
     AnalysisOutcome::trackerFlushFailed},
    {"analysePendrel fails",
     [](AnalysisLibraryCalls& c)
     { c.analyseTracker = [](PendrelHandle*) { return PendrelStatus::unexpectedException; }; },
     AnalysisOutcome::trackerAnalysisFailed},
    {"getPendrelBeats fails after filling the list",
     [](AnalysisLibraryCalls& c)
     {
         c.getTrackerBeats = [](PendrelHandle* handle, Beats* beats)
         {
             // Real beats are in the list by the time the failure is reported, and none of them
             // may reach the state.
             orvale::getPendrelBeats(handle, beats);
             return PendrelStatus::unexpectedException;
         };
     },
     AnalysisOutcome::trackerBeatsFailed},
};

// Every status a library returns is looked at: a failure ends the analysis with
// the outcome that names its step, empty lists, no tracked beats and released
// instances, where the same song otherwise gives sections. Nothing leaks (the
// sanitizer build checks that), and the state analyses the next file as usual.
TEST_F(AnalysisDriver, eachFailingLibraryStepEndsWithItsOwnOutcome)
{
    ASSERT_EQ(analyseRecording(*state, song()).outcome, AnalysisOutcome::completed);
    ASSERT_GE(state->getCuePoints().size(), 2u);
    // Kept to compare with the last run, which must find as many beats after all the failures as
    // before them.
    const size_t trackedBeats = state->getTrackedBeats().size();

    for (const auto& step : injectedSteps)
    {
        SCOPED_TRACE(step.name);
        // A new copy of the table for each row, so exactly one step is replaced at a time and the
        // previous row's change is gone.
        AnalysisLibraryCalls calls = libraryCalls();
        step.inject(calls);
        AnalysisProgress progress;
        const AnalysisOutcome outcome = analyseAudioFile(*state, song(), progress, calls);

        // Names are compared instead of enum values so that a mismatch prints readable text.
        EXPECT_STREQ(getOutcomeName(outcome), getOutcomeName(step.expected));
        if (step.expected == AnalysisOutcome::outOfMemory)
        {
            // The same message is expected whichever step ran out of memory, since the outcome
            // does not name the step.
            EXPECT_EQ(state->getOutcomeReason(),
                      "There is not enough memory to analyse this file.");
        }
        EXPECT_TRUE(listsAreEmpty(*state));
        // The file was readable in each row, so its info must survive a failure in a later step.
        EXPECT_EQ(state->getAudioFileInfo().lengthInSamples,
                  std::llround(testmusic::sectionedSong::seconds * rate));
        // The remaining checks hold for failures only: a run that counts as analysed may keep its
        // tracked beats and its analyser.
        if (wasAnalysed(step.expected))
            continue;
        EXPECT_TRUE(state->getTrackedBeats().empty());
        EXPECT_EQ(state->getBestMatchTime(12.0f, 3.0f), 12.0f) << "the instances are released";
    }

    ASSERT_EQ(analyseRecording(*state, song()).outcome, AnalysisOutcome::completed);
    EXPECT_GE(state->getCuePoints().size(), 2u);
    EXPECT_EQ(state->getTrackedBeats().size(), trackedBeats);
}

TEST(AnalysisOutcomeNames, nameEveryOutcomeOnce)
{
    std::set<std::string> names;
    // Relies on the outcomes being numbered from 0 without gaps and on trackerBeatsFailed being
    // the last. An outcome added after it is not covered until this bound and the count below are
    // moved.
    for (int i = 0; i <= (int)AnalysisOutcome::trackerBeatsFailed; ++i)
        names.insert(getOutcomeName(AnalysisOutcome(i)));
    // The set drops duplicates, so the full count is reached only if no two outcomes share a name.
    EXPECT_EQ(names.size(), size_t((int)AnalysisOutcome::trackerBeatsFailed + 1));
    EXPECT_EQ(names.count("unknown"), 0u);
    EXPECT_STREQ(getOutcomeName(AnalysisOutcome::trackerFlushFailed), "trackerFlushFailed");
}

} // namespace
