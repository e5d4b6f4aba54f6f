/*
 * Drives the tracker through its handle functions, from creation to the finished beat list. A
 * signal goes in with processPendrel, flushPendrel runs the network over what has been collected,
 * analysePendrel decodes the network's output and getPendrelBeats hands out the result. The tests
 * check each step's status when it comes too early, too late or with bad arguments, and what
 * survives a refusal, a failed allocation or a reset. Most of them hold their handle in a Tracker,
 * whose defaults are accepted settings. Some look behind the handle with getCore() to check state
 * that the functions do not report.
 */
#include "Pendrel/Pendrel.h"
#include "PendrelImpl.h"
#include "PendrelModelJson.h"
#include "PendrelTestAudio.h"

#include "VectorFft/AlignedMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace orvale;
using pendreltest::channelPointers;
using pendreltest::makeClickTrack;

namespace
{
// Serves both as the default maximum block given to create and as the step of feed. A Tracker
// created with a smaller maximum would have its full blocks refused by processPendrel.
constexpr int blockSize = 1024;
// Every ordered comparison with NaN is false, so a check such as "rate < minimum" lets it through.
// The argument cases use it to pin that it is refused all the same.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinite = std::numeric_limits<float>::infinity();

/** A handle that is destroyed with the test. */
struct Tracker
{
    // Stays null when create is refused, which the destructor can pass on because destroyPendrel
    // accepts an empty handle.
    PendrelHandle handle = nullptr;
    ~Tracker() { destroyPendrel(&handle); }

    // Passes the handle as it stands, so a second call hands createPendrel one that is already
    // occupied. The test of refused creation relies on this. An empty bars list selects bars of 3
    // and 4.
    PendrelStatus create(float rate = 44100.0f, int channels = 2, int maxBlock = blockSize,
                         float minBpm = 60.0f, float maxBpm = 240.0f, std::vector<int> bars = {})
    {
        return createPendrel(&handle, rate, channels, maxBlock, minBpm, maxBpm, std::move(bars));
    }

    /** Feeds samples [first, last) in blocks of blockSize. */
    PendrelStatus feed(const std::vector<std::vector<float>>& audio, std::size_t first,
                       std::size_t last)
    {
        // The last block is cut to what is left: 2500 samples go in as 1024, 1024 and 452. An
        // empty range makes no call and returns ok.
        for (std::size_t start = first; start < last; start += blockSize)
        {
            const auto pointers = channelPointers(audio, start);
            const auto n = static_cast<int>(std::min<std::size_t>(blockSize, last - start));
            const auto status = processPendrel(&handle, pointers.data(), n);
            // Stops at the first refusal and passes its status on, so a test can compare feed's
            // result directly with the expected error.
            if (status != PendrelStatus::ok)
                return status;
        }
        return PendrelStatus::ok;
    }

    // Takes the length from the first channel, so audio needs at least one channel and the others
    // must be no shorter.
    PendrelStatus feedAll(const std::vector<std::vector<float>>& audio)
    {
        return feed(audio, 0, audio[0].size());
    }
};

// Built on first use and then shared by the tests that need a short signal. It is handed out as
// const, so one test cannot change another's input.
const std::vector<std::vector<float>>& fiveSecondsStereo()
{
    static const auto audio = makeClickTrack(5.0, 2);
    return audio;
}

/** Checks the properties every beat list must have. */
void expectWellFormed(const std::vector<PendrelBeat>& beats, float seconds)
{
    // In a helper, a failed ASSERT leaves only the helper. The calling test carries on with its
    // next line.
    ASSERT_FALSE(beats.empty());
    for (std::size_t i = 0; i < beats.size(); ++i)
    {
        const PendrelBeat& b = beats[i];
        SCOPED_TRACE("beat " + std::to_string(i) + " at " + std::to_string(b.time));
        EXPECT_GE(b.time, 0.0f);
        // Allows five frames of 10 ms past the end of the signal.
        EXPECT_LE(b.time, seconds + 0.05f);
        // Times are whole frames of 10 ms.
        EXPECT_NEAR(b.time * 100.0f, std::round(b.time * 100.0f), 1e-3f);
        // Holds only for a tracker created with the default bar list. One created with {1, 10},
        // say, would need another check.
        EXPECT_TRUE(b.beatsInBar == 3 || b.beatsInBar == 4);
        EXPECT_GE(b.beatInBar, 1);
        EXPECT_LE(b.beatInBar, b.beatsInBar);
        // The first beat has no predecessor and may take any place in its bar, so a list can start
        // at 3. After that, 1, 2, 1 passes because a bar may be cut short, while 1, 3 fails.
        if (i > 0)
        {
            const PendrelBeat& previous = beats[i - 1];
            // The comparison is strict, so two beats in the same frame fail as well as beats out
            // of order.
            EXPECT_GT(b.time, previous.time);
            // Beats count up inside a bar; a new bar starts at 1.
            EXPECT_TRUE(b.beatInBar == 1 || b.beatInBar == previous.beatInBar + 1);
        }
    }
}

} // namespace

// Steps just over and just onto the limits of each argument, one at a time, so that a refusal can
// have only one cause.
TEST(PendrelInterface, createChecksItsArguments)
{
    struct Case
    {
        const char* what;
        float rate;
        int channels, maxBlock;
        float minBpm, maxBpm;
        std::vector<int> bars;
        PendrelStatus expected;
    };
    // Both tempo limits are inclusive, at 50 and 250 BPM, and the minimum must lie below the
    // maximum. A NaN tempo counts as a bad tempo range, a NaN rate as a bad argument. Bar lengths
    // run from 1 to 10. One bad entry after a good one is enough to refuse the list, as with {4,
    // 11}, and a repeated length is refused even when it is not adjacent, as in {3, 4, 3}.
    const Case cases[] = {
        {"rate 11,024.9 Hz", 11024.9f, 2, blockSize, 60, 240, {}, PendrelStatus::invalidArgument},
        {"rate 11,025 Hz", 11025.0f, 2, blockSize, 60, 240, {}, PendrelStatus::ok},
        {"rate NaN", notANumber, 2, blockSize, 60, 240, {}, PendrelStatus::invalidArgument},
        {"rate infinite", infinite, 2, blockSize, 60, 240, {}, PendrelStatus::invalidArgument},
        {"no channels", 44100, 0, blockSize, 60, 240, {}, PendrelStatus::invalidArgument},
        {"block size 0", 44100, 2, 0, 60, 240, {}, PendrelStatus::invalidArgument},
        {"50 to 250 BPM", 44100, 2, blockSize, 50, 250, {}, PendrelStatus::ok},
        {"250.1 BPM", 44100, 2, blockSize, 60, 250.1f, {}, PendrelStatus::invalidTempoRange},
        {"49.9 BPM", 44100, 2, blockSize, 49.9f, 240, {}, PendrelStatus::invalidTempoRange},
        {"min = max", 44100, 2, blockSize, 120, 120, {}, PendrelStatus::invalidTempoRange},
        {"min > max", 44100, 2, blockSize, 130, 120, {}, PendrelStatus::invalidTempoRange},
        {"min NaN", 44100, 2, blockSize, notANumber, 240, {}, PendrelStatus::invalidTempoRange},
        {"max NaN", 44100, 2, blockSize, 60, notANumber, {}, PendrelStatus::invalidTempoRange},
        {"range 1.4 BPM", 44100, 2, blockSize, 100, 101.4f, {}, PendrelStatus::ok},
        {"range 1.5 BPM", 44100, 2, blockSize, 100, 101.5f, {}, PendrelStatus::ok},
        {"bars {0}", 44100, 2, blockSize, 60, 240, {0}, PendrelStatus::invalidBeatsPerBar},
        {"bars {11}", 44100, 2, blockSize, 60, 240, {4, 11}, PendrelStatus::invalidBeatsPerBar},
        {"bars {4, 4}", 44100, 2, blockSize, 60, 240, {4, 4}, PendrelStatus::invalidBeatsPerBar},
        {"bars {3, 4, 3}",
         44100,
         2,
         blockSize,
         60,
         240,
         {3, 4, 3},
         PendrelStatus::invalidBeatsPerBar},
        {"bars {1, 10}", 44100, 2, blockSize, 60, 240, {1, 10}, PendrelStatus::ok},
    };
    for (const auto& c : cases)
    {
        // A new Tracker for each case starts with a null handle, so the check below sees only what
        // this creation did.
        Tracker t;
        EXPECT_EQ(t.create(c.rate, c.channels, c.maxBlock, c.minBpm, c.maxBpm, c.bars), c.expected)
            << c.what;
        // The handle is set exactly when the status is ok. A caller may therefore test either one.
        EXPECT_EQ(t.handle != nullptr, c.expected == PendrelStatus::ok) << c.what;
    }
}

// Code that stores or passes on a status as a plain integer depends on these values, so a new
// status must not shift the existing ones. The numbering has gaps, at 9 to 11 and at 14.
TEST(PendrelInterface, statusCodesHaveTheirNumbers)
{
    const std::pair<PendrelStatus, int> codes[] = {
        {PendrelStatus::ok, 0},
        {PendrelStatus::outOfMemory, 1},
        {PendrelStatus::invalidArgument, 2},
        {PendrelStatus::noInstance, 3},
        {PendrelStatus::nothingProcessed, 4},
        {PendrelStatus::alreadyFinished, 5},
        {PendrelStatus::noNetworkOutput, 6},
        {PendrelStatus::notAnalysed, 7},
        {PendrelStatus::noBeats, 8},
        {PendrelStatus::invalidTempoRange, 12},
        {PendrelStatus::invalidBeatsPerBar, 13},
        {PendrelStatus::unexpectedException, 15},
    };
    for (const auto& [status, number] : codes)
        EXPECT_EQ(static_cast<int>(status), number);
}

TEST(PendrelInterface, everyStatusHasANameForMessages)
{
    // The last two rows are values without an enumerator, one from a gap in the numbering and one
    // below zero. They must still give a printable text, since a caller may put the result
    // straight into a message.
    const std::pair<PendrelStatus, const char*> names[] = {
        {PendrelStatus::ok, "ok"},
        {PendrelStatus::outOfMemory, "out of memory"},
        {PendrelStatus::invalidArgument, "invalid argument"},
        {PendrelStatus::noInstance, "no instance"},
        {PendrelStatus::nothingProcessed, "nothing processed"},
        {PendrelStatus::alreadyFinished, "already finished"},
        {PendrelStatus::noNetworkOutput, "no network output"},
        {PendrelStatus::notAnalysed, "not analysed"},
        {PendrelStatus::noBeats, "no beats"},
        {PendrelStatus::invalidTempoRange, "invalid tempo range"},
        {PendrelStatus::invalidBeatsPerBar, "invalid beats per bar"},
        {PendrelStatus::unexpectedException, "unexpected exception"},
        {static_cast<PendrelStatus>(9), "unknown status"},
        {static_cast<PendrelStatus>(-1), "unknown status"},
    };
    for (const auto& [status, name] : names)
        EXPECT_STREQ(getPendrelStatusName(status), name) << static_cast<int>(status);
}

TEST(PendrelInterface, emptyBarListMeansBarsOfThreeAndFour)
{
    Tracker t;
    ASSERT_EQ(t.create(), PendrelStatus::ok);
    // The list is checked in three places: the default constant, the decoder's state space and the
    // core's parameters, which hold it as 64-bit integers. A change to the default has to reach
    // all of them.
    EXPECT_EQ(defaultBeatsPerBar, (std::vector<int>{3, 4}));
    EXPECT_EQ(t.handle->getCore().getStateSpace()->getBeatsPerBar(), (std::vector<int>{3, 4}));
    EXPECT_EQ(t.handle->getCore().getParameters().beatsPerBar, (std::vector<std::int64_t>{3, 4}));
}

// The missing instance is reported ahead of other faults.
TEST(PendrelInterface, everyFunctionRefusesAnEmptyHandle)
{
    PendrelHandle empty = nullptr;
    std::vector<PendrelBeat> beats;
    // The channel pointer is null too, which would be an invalid argument on a working tracker.
    // Getting noInstance shows that the handle is looked at first.
    const float* channels[] = {nullptr};
    EXPECT_EQ(processPendrel(&empty, channels, 1), PendrelStatus::noInstance);
    EXPECT_EQ(flushPendrel(&empty, true), PendrelStatus::noInstance);
    EXPECT_EQ(analysePendrel(&empty), PendrelStatus::noInstance);
    EXPECT_EQ(getPendrelBeats(&empty, &beats), PendrelStatus::noInstance);
    EXPECT_EQ(resetPendrel(&empty), PendrelStatus::noInstance);
    // A null pointer to a handle counts the same as a handle that is null. Creation differs,
    // because without a handle it has nowhere to put the new instance, so that is an invalid
    // argument.
    EXPECT_EQ(analysePendrel(nullptr), PendrelStatus::noInstance);
    EXPECT_EQ(createPendrel(nullptr, 44100, 2, blockSize, 60, 240, {}),
              PendrelStatus::invalidArgument);
    // There is no status to compare here. The test passes if both calls return.
    destroyPendrel(&empty);
    destroyPendrel(nullptr);
}

// Clearing the caller's handle is what makes a later call give noInstance rather than reach freed
// memory. Copies of the handle held elsewhere are not cleared.
TEST(PendrelInterface, destroyEmptiesTheHandle)
{
    PendrelHandle handle = nullptr;
    ASSERT_EQ(createPendrel(&handle, 44100, 1, blockSize, 60, 240, {}), PendrelStatus::ok);
    destroyPendrel(&handle);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(analysePendrel(&handle), PendrelStatus::noInstance);
}

TEST(PendrelInterface, processAcceptsUpToTheMaximumBlock)
{
    Tracker t;
    ASSERT_EQ(t.create(44100, 2, 512), PendrelStatus::ok);
    // One sample more than the maximum block, so that even the call to be refused has readable
    // memory behind it.
    const std::vector<float> samples(513, 0.0f);
    const float* channels[] = {samples.data(), samples.data()};
    // The first channel is present and the second is not, so checking only the first pointer would
    // not be enough.
    const float* halfMissing[] = {samples.data(), nullptr};
    EXPECT_EQ(processPendrel(&t.handle, channels, 512), PendrelStatus::ok);
    EXPECT_EQ(processPendrel(&t.handle, channels, 513), PendrelStatus::invalidArgument);
    EXPECT_EQ(processPendrel(&t.handle, channels, 0), PendrelStatus::invalidArgument);
    EXPECT_EQ(processPendrel(&t.handle, nullptr, 1), PendrelStatus::invalidArgument);
    EXPECT_EQ(processPendrel(&t.handle, halfMissing, 1), PendrelStatus::invalidArgument);
}

// Walks through the states in order and tries the wrong calls in each one. The status tells which
// step is missing: no audio, no network output or no analysis.
TEST(PendrelInterface, refusesCallsOutOfOrder)
{
    const auto& audio = fiveSecondsStereo();
    Tracker t;
    ASSERT_EQ(t.create(), PendrelStatus::ok);
    std::vector<PendrelBeat> beats;
    EXPECT_EQ(flushPendrel(&t.handle, false), PendrelStatus::nothingProcessed);
    EXPECT_EQ(analysePendrel(&t.handle), PendrelStatus::noNetworkOutput);
    EXPECT_EQ(getPendrelBeats(&t.handle, &beats), PendrelStatus::notAnalysed);

    // The refused calls above must have left no trace, since the normal sequence starts here on
    // the same instance.
    ASSERT_EQ(t.feedAll(audio), PendrelStatus::ok);
    EXPECT_EQ(flushPendrel(&t.handle, true), PendrelStatus::ok);
    // A flush yields only the network's output. The beats exist after analysePendrel has decoded
    // it.
    EXPECT_EQ(getPendrelBeats(&t.handle, &beats), PendrelStatus::notAnalysed);
    // A final flush ends the signal, so a second flush of either kind and any further audio are
    // refused. Analysis is still allowed.
    EXPECT_EQ(flushPendrel(&t.handle, true), PendrelStatus::alreadyFinished);
    EXPECT_EQ(flushPendrel(&t.handle, false), PendrelStatus::alreadyFinished);
    EXPECT_EQ(t.feed(audio, 0, blockSize), PendrelStatus::alreadyFinished);

    EXPECT_EQ(analysePendrel(&t.handle), PendrelStatus::ok);
    // The null output pointer is tried once beats are available, because before that notAnalysed
    // could hide it.
    EXPECT_EQ(getPendrelBeats(&t.handle, nullptr), PendrelStatus::invalidArgument);
    EXPECT_EQ(getPendrelBeats(&t.handle, &beats), PendrelStatus::ok);
}

TEST(PendrelInterface, refusedCreateKeepsTheOldInstanceWorking)
{
    const auto& audio = fiveSecondsStereo();
    Tracker t;
    ASSERT_EQ(t.create(), PendrelStatus::ok);
    const PendrelHandle old = t.handle;
    // Each refusal comes from a different check: the rate, the tempo range and the bar list. All
    // of them must happen before the old instance is touched.
    EXPECT_EQ(t.create(11024.9f), PendrelStatus::invalidArgument);
    EXPECT_EQ(t.create(44100, 2, blockSize, 60, 250.1f), PendrelStatus::invalidTempoRange);
    EXPECT_EQ(t.create(44100, 2, blockSize, 60, 240, {0}), PendrelStatus::invalidBeatsPerBar);
    EXPECT_EQ(t.handle, old);

    // An unchanged pointer does not prove that the instance still works, so a whole signal is run
    // through it.
    ASSERT_EQ(t.feedAll(audio), PendrelStatus::ok);
    EXPECT_EQ(flushPendrel(&t.handle, true), PendrelStatus::ok);
    EXPECT_EQ(analysePendrel(&t.handle), PendrelStatus::ok);
}

// Differs from refused arguments, which keep the old instance. Once the arguments pass, a model
// that cannot be loaded costs the caller the previous tracker too, and a new one has to be created
// before going on.
TEST(PendrelInterface, damagedModelFailsCreationAndLeavesTheHandleEmpty)
{
    std::string damaged = pendrelModelJson;
    // The space after "GRU" keeps the replacement at six characters and the text valid JSON, so
    // the refusal comes from the layer type and not from the parser. The other text is cut in half
    // and is no longer complete JSON.
    damaged.replace(damaged.find("\"LSTM\""), 6, "\"GRU\" ");
    std::string truncated = pendrelModelJson;
    truncated.resize(truncated.size() / 2);

    for (const auto* model : {&damaged, &truncated})
    {
        Tracker t;
        // Puts a working instance in the handle first. Otherwise a null handle at the end would
        // prove nothing.
        ASSERT_EQ(t.create(), PendrelStatus::ok);
        EXPECT_EQ(createPendrelWithModel(&t.handle, 44100, 2, blockSize, 60, 240, {}, *model),
                  PendrelStatus::unexpectedException);
        EXPECT_EQ(t.handle, nullptr);
    }
}

// A flush that runs out of memory (for a long file the network's output and the
// decoder's tables are the largest allocations) says so, as the other steps do,
// and the instance is usable again once memory is there.
TEST(PendrelInterface, flushThatRunsOutOfMemorySaysSo)
{
    // Swaps the global allocation hook for its own lifetime. Restoring it in the destructor keeps
    // later tests working even if an assertion leaves the block early.
    struct RefuseEveryAllocation
    {
        // Member initialisers run before the constructor's body, so this copy holds the original
        // hooks.
        MemoryHooks saved = memoryHooks;
        RefuseEveryAllocation()
        {
            memoryHooks.allocate = [](size_t, int) -> void* { return nullptr; };
        }
        ~RefuseEveryAllocation() { memoryHooks = saved; }
    };

    Tracker t;
    ASSERT_EQ(t.create(), PendrelStatus::ok);
    ASSERT_EQ(t.feedAll(fiveSecondsStereo()), PendrelStatus::ok);
    {
        // Takes effect only after creation and feeding have got their memory, and ends with the
        // block, before the retry.
        const RefuseEveryAllocation refuse;
        EXPECT_EQ(flushPendrel(&t.handle, false), PendrelStatus::outOfMemory);
    }
    // No audio is fed again, so the failed flush must have kept what was collected.
    EXPECT_EQ(flushPendrel(&t.handle, true), PendrelStatus::ok);
    EXPECT_EQ(analysePendrel(&t.handle), PendrelStatus::ok);
}

// The feature frames (7.7 MB a minute) are kept for more audio after a flush that
// is not final, and freed by the final one, before the decoding needs its own
// memory; the analysis does not miss them.
TEST(PendrelInterface, finalFlushFreesTheFeatures)
{
    Tracker t;
    ASSERT_EQ(t.create(), PendrelStatus::ok);
    ASSERT_EQ(t.feedAll(fiveSecondsStereo()), PendrelStatus::ok);
    ASSERT_EQ(flushPendrel(&t.handle, false), PendrelStatus::ok);
    EXPECT_FALSE(t.handle->getCore().getFeatures().empty());
    // A flush that is not final is enough for an analysis, so beats can be read while the signal
    // is still open.
    ASSERT_EQ(analysePendrel(&t.handle), PendrelStatus::ok);
    std::vector<PendrelBeat> before;
    ASSERT_EQ(getPendrelBeats(&t.handle, &before), PendrelStatus::ok);

    ASSERT_EQ(flushPendrel(&t.handle, true), PendrelStatus::ok);
    // Checks the capacity, not the size: a vector that is merely cleared is empty but keeps its
    // memory.
    EXPECT_EQ(t.handle->getCore().getFeatures().capacity(), 0u);
    ASSERT_EQ(analysePendrel(&t.handle), PendrelStatus::ok);
    std::vector<PendrelBeat> after;
    ASSERT_EQ(getPendrelBeats(&t.handle, &after), PendrelStatus::ok);
    ASSERT_EQ(after.size(), before.size());
    // One sample is enough to show that the signal is closed.
    EXPECT_EQ(processPendrel(&t.handle, channelPointers(fiveSecondsStereo(), 0).data(), 1),
              PendrelStatus::alreadyFinished);
}

TEST(PendrelInterface, resetKeepsTheLastOutputForAnalysis)
{
    const auto& audio = fiveSecondsStereo();
    Tracker t;
    ASSERT_EQ(t.create(), PendrelStatus::ok);
    ASSERT_EQ(t.feedAll(audio), PendrelStatus::ok);
    ASSERT_EQ(flushPendrel(&t.handle, true), PendrelStatus::ok);
    ASSERT_EQ(analysePendrel(&t.handle), PendrelStatus::ok);
    std::vector<PendrelBeat> before;
    ASSERT_EQ(getPendrelBeats(&t.handle, &before), PendrelStatus::ok);

    // Drops the collected audio, the beats and the finished state, but not the network's output.
    // Hence the three answers that follow: no beats, nothing to flush, yet an analysis that
    // succeeds.
    EXPECT_EQ(resetPendrel(&t.handle), PendrelStatus::ok);
    std::vector<PendrelBeat> after;
    EXPECT_EQ(getPendrelBeats(&t.handle, &after), PendrelStatus::notAnalysed);
    EXPECT_EQ(flushPendrel(&t.handle, false), PendrelStatus::nothingProcessed);
    ASSERT_EQ(analysePendrel(&t.handle), PendrelStatus::ok);
    ASSERT_EQ(getPendrelBeats(&t.handle, &after), PendrelStatus::ok);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
    {
        // Compared exactly, without a tolerance, because the same output is decoded twice with the
        // same settings.
        EXPECT_EQ(after[i].time, before[i].time);
        EXPECT_EQ(after[i].beatInBar, before[i].beatInBar);
        EXPECT_EQ(after[i].beatsInBar, before[i].beatsInBar);
    }

    // A new signal may follow the reset.
    EXPECT_EQ(t.feedAll(audio), PendrelStatus::ok);
    EXPECT_EQ(flushPendrel(&t.handle, true), PendrelStatus::ok);
}

// One sample is far less than a 10 ms frame, which is 480 samples at 48,000 Hz. Every step must
// still succeed.
TEST(PendrelInterface, tinyInputIsAnalysedWithoutFailure)
{
    Tracker t;
    ASSERT_EQ(t.create(48000.0f, 1), PendrelStatus::ok);
    const float sample = 0.5f;
    const float* channels[] = {&sample};
    ASSERT_EQ(processPendrel(&t.handle, channels, 1), PendrelStatus::ok);
    ASSERT_EQ(flushPendrel(&t.handle, true), PendrelStatus::ok);
    ASSERT_EQ(analysePendrel(&t.handle), PendrelStatus::ok);
    // The list already holds a beat on entry, as it would when a caller reuses it.
    std::vector<PendrelBeat> beats{{1.0f, 1, 4}};
    const auto status = getPendrelBeats(&t.handle, &beats);
    // Either answer is allowed, since so short a signal need not contain a beat.
    EXPECT_TRUE(status == PendrelStatus::ok || status == PendrelStatus::noBeats);
}

// At the slowest tempo of 60 BPM, 30 seconds hold about 30 beats, so the limit of 25 leaves room
// for a few missing at the edges.
TEST(PendrelInterface, thirtySecondsEndToEnd)
{
    const double seconds = 30.0;
    const auto audio = makeClickTrack(seconds, 2);
    Tracker t;
    ASSERT_EQ(t.create(), PendrelStatus::ok);
    ASSERT_EQ(t.feedAll(audio), PendrelStatus::ok);
    ASSERT_EQ(flushPendrel(&t.handle, true), PendrelStatus::ok);
    ASSERT_EQ(analysePendrel(&t.handle), PendrelStatus::ok);
    std::vector<PendrelBeat> beats;
    ASSERT_EQ(getPendrelBeats(&t.handle, &beats), PendrelStatus::ok);
    expectWellFormed(beats, static_cast<float>(seconds));
    // The decoder's slowest tempo is 60 BPM: whatever the network says, a beat at least
    // every 1.0 s or so.
    EXPECT_GE(beats.size(), 25u);
}
