/*
 * Feeds the section analysis synthetic frame features instead of audio and checks its beats, bars,
 * entries and status codes. setSectionFrames fills a SectionTestEngine with rows that repeat per
 * section, and beatList gives beats on the same time scale. Frames are set first; then
 * analyseBeats, analyseWithTracker or analyse starts a run, which is read back through cuesOf or
 * the engine's accessors. Several tests run one engine again to show what a new run replaces and
 * what a refused one leaves alone.
 */
#include "SectionTestEngine.h"

#include "Kestomar/Kestomar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using orvale::PendrelBeat;

namespace
{
constexpr int numFeatures = 28;
constexpr float frameSpacing = 0.05f;
constexpr float beatSpacing = 0.5f;

/** Frame features every 50 ms for the given seconds: a fixed vector per
    section (sectionAt(time)) and a little deterministic variation. */
template <typename SectionAt>
void setSectionFrames(SectionTestEngine& engine, float seconds, SectionAt sectionAt)
{
    std::vector<std::vector<float>> rows;
    std::vector<float> times;
    uint32_t noise = 99u;
    // The extra one is the frame at time 0: 40 s give 801 frames, the last at 40 s.
    const int count = static_cast<int>(seconds / frameSpacing) + 1;
    for (int k = 0; k < count; ++k)
    {
        const float t = frameSpacing * static_cast<float>(k);
        const int section = sectionAt(t);
        std::vector<float> row(numFeatures);
        for (int d = 0; d < numFeatures; ++d)
        {
            // Unsigned arithmetic wraps modulo 2^32, so with the fixed seed each call makes the
            // same sequence. The top 24 bits fit a float exactly; divided by 2^23, less 1, they
            // lie in [-1, 1), which keeps the variation within 0.05 either way.
            noise = noise * 1664525u + 1013904223u;
            const float variation = 0.05f * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f);
            row[static_cast<size_t>(d)] =
                std::sin(static_cast<float>((section + 1) * (d + 3))) + variation;
        }
        rows.push_back(row);
        times.push_back(t);
    }
    engine.setFrames(rows, times);
}

/** n beats 0.5 s apart, bars of four from beat 0. */
std::vector<PendrelBeat> beatList(int n)
{
    std::vector<PendrelBeat> beats;
    for (int i = 0; i < n; ++i)
        beats.push_back({beatSpacing * static_cast<float>(i), i % 4 + 1, 4});
    return beats;
}

/** Six sections of 32 beats, A B C A B C. */
int abcabc(float t)
{
    // A section lasts 16 s, so t = 50 gives 3, and 3 % 3 is A again. Frames from 96 s on count as
    // A too, but a list of 192 beats ends before them, at 95.5 s.
    return static_cast<int>(t / (32 * beatSpacing)) % 3;
}

struct Cues
{
    std::vector<float> times;
    std::vector<int> labels;
    bool operator==(const Cues& other) const
    {
        return times == other.times && labels == other.labels;
    }
};

/** The engine's result: its cue entries, or none with the status. */
Cues cuesOf(KestomarIf& engine, int* status = nullptr)
{
    // The result object lives only in this function. Its entries are copied out before it is
    // destroyed, so a later run cannot change the cues returned.
    KestomarResultIf* result = nullptr;
    createKestomarResult(&result);
    const int s = engine.getResult(result);
    if (status != nullptr)
        *status = s;
    Cues cues;
    for (int i = 0; i < result->getNumEntries(); ++i)
    {
        cues.times.push_back(result->getEntry(i).time);
        cues.labels.push_back(result->getEntry(i).label);
    }
    destroyKestomarResult(&result);
    return cues;
}
} // namespace

TEST(KestomarAnalysis, needsEightyOneBeats)
{
    SectionTestEngine engine;
    setSectionFrames(engine, 60.0f, abcabc);

    // Too few beats are no error of the call, which returns 0; they show in isAnalysed() and in
    // status 3 from getResult.
    EXPECT_EQ(engine.analyseBeats(beatList(80), 10), 0);
    EXPECT_FALSE(engine.isAnalysed());
    int status = 0;
    cuesOf(engine, &status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(engine.getBeatPhase(), -1);

    EXPECT_EQ(engine.analyseBeats(beatList(81), 10), 0);
    EXPECT_TRUE(engine.isAnalysed());
    const Cues cues = cuesOf(engine, &status);
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(cues.times.empty());
    EXPECT_EQ(cues.times[0], 0.0f); // the first entry lies at the first beat
    EXPECT_EQ(cues.labels[0], 1);
    // A beat list of the caller's carries no phase.
    EXPECT_EQ(engine.getBeatPhase(), -1);
}

TEST(KestomarAnalysis, emptyBeatListLeavesTheEngineNotAnalysed)
{
    SectionTestEngine engine;
    setSectionFrames(engine, 60.0f, abcabc);
    // A completed analysis has to exist first, or isAnalysed() would be false whatever the empty
    // list did.
    ASSERT_EQ(engine.analyseBeats(beatList(100), 10), 0);
    ASSERT_TRUE(engine.isAnalysed());
    EXPECT_EQ(engine.analyseBeats({}, 10), 0);
    EXPECT_FALSE(engine.isAnalysed());
    EXPECT_EQ(engine.getSimilarBeatAt(1.0f), -1.0f);
}

TEST(KestomarAnalysis, beatSourceGivesTheBarGrid)
{
    // Bar lengths are converted for a grid of every second source beat: 12 becomes 6 and 7 rounds
    // down to 3, while the short bars 1, 3, 4 and 5 come out doubled. Pruning then halves the even
    // lengths, 8 to 4 for instance, and leaves 3 at 3.
    const struct
    {
        int reported;
        int gridBar;
        int prunedBar;
    } cases[] = {{4, 8, 4}, {12, 6, 3}, {3, 6, 3}, {5, 10, 5}, {1, 2, 1}, {7, 3, 3}};
    for (const auto& c : cases)
    {
        SectionTestEngine engine;
        setSectionFrames(engine, 110.0f, abcabc);
        FakeBeatSource source(200, c.reported, 0);
        EXPECT_EQ(engine.analyseWithTracker(&source, true, 10), 0) << c.reported;
        EXPECT_TRUE(engine.isAnalysed()) << c.reported;
        EXPECT_EQ(engine.getBeatPhase(), 0);
        EXPECT_EQ(engine.barLength(), c.gridBar) << c.reported;
        EXPECT_EQ(engine.barLengthForPruning(), c.prunedBar) << c.reported;
        // 100 grid beats, a downbeat every gridBar of them.
        const auto downbeats = engine.downbeatList();
        // Rounded up, as a bar cut off by the end still has its downbeat: 100 beats in bars of 8
        // give 107 / 8 = 13, at beats 0, 8, ... 96.
        ASSERT_EQ(downbeats.size(), static_cast<size_t>((100 + c.gridBar - 1) / c.gridBar));
        for (size_t i = 0; i < downbeats.size(); ++i)
            EXPECT_EQ(downbeats[i], static_cast<float>(i * static_cast<size_t>(c.gridBar)));
    }
}

TEST(KestomarAnalysis, gridTakesEverySecondBeatFromThePhase)
{
    SectionTestEngine engine;
    setSectionFrames(engine, 60.0f, abcabc);
    FakeBeatSource source(100, 4, 1);
    EXPECT_EQ(engine.analyseWithTracker(&source, true, 10), 0);
    const auto times = engine.analysedBeatTimes();
    // From phase 1 on there are 99 source beats, and 99 / 2 in whole numbers is 49; the last one,
    // beat 99, has no partner and is left out.
    ASSERT_EQ(times.size(), 49u);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(times[i], 0.5f * static_cast<float>(1 + 2 * i)); // beats 1, 3, ... 97
    // 49 beats are too few for a section analysis.
    EXPECT_FALSE(engine.isAnalysed());
}

TEST(KestomarAnalysis, refusesBeatSourcesOutOfRange)
{
    SectionTestEngine engine;
    setSectionFrames(engine, 110.0f, abcabc);
    ASSERT_EQ(engine.analyseBeats(beatList(200), 10), 0);
    const Cues before = cuesOf(engine);

    // Phases of a 200-beat source run from 0 to 199, so -1 and 200 lie just outside either end. A
    // negative bar length shares their status 2, while a length of zero has its own, 8.
    const struct
    {
        const char* what;
        int beats, bar, phase;
        int status;
    } cases[] = {
        {"phase before the first beat", 200, 4, -1, 2},
        {"phase at the beat count", 200, 4, 200, 2},
        {"phase past the beats", 100, 4, 1000, 2},
        {"negative bar length", 200, -4, 0, 2},
        {"no beats per bar", 200, 0, 0, 8},
    };
    for (const auto& c : cases)
    {
        FakeBeatSource source(c.beats, c.bar, c.phase);
        EXPECT_EQ(engine.analyseWithTracker(&source, true, 10), c.status) << c.what;
        EXPECT_EQ(engine.analyseWithTracker(&source, false, 10), c.status) << c.what;
        // No run started: the previous analysis stands.
        EXPECT_TRUE(engine.isAnalysed()) << c.what;
        EXPECT_EQ(cuesOf(engine), before) << c.what;
    }
}

TEST(KestomarAnalysis, analyseNeedsEighteenFrames)
{
    // 17 and 18 lie on either side of the limit. 18 frames are accepted, but as every second frame
    // is a beat they give 9 beats, far below the 81 needed, so the engine is still not analysed.
    for (int frames : {0, 1, 17, 18})
    {
        SectionTestEngine engine;
        std::vector<std::vector<float>> rows(static_cast<size_t>(frames),
                                             std::vector<float>(numFeatures, 1.0f));
        std::vector<float> times;
        for (int k = 0; k < frames; ++k)
            times.push_back(0.05f * static_cast<float>(k));
        engine.setFrames(rows, times);
        EXPECT_EQ(engine.analyse(10), frames < 18 ? 9 : 0) << frames;
        EXPECT_FALSE(engine.isAnalysed()) << frames;
    }
}

TEST(KestomarAnalysis, analyseTakesEverySecondFrameAsABeat)
{
    SectionTestEngine engine;
    setSectionFrames(engine, 40.0f, abcabc);
    EXPECT_EQ(engine.analyse(10), 0);
    EXPECT_TRUE(engine.isAnalysed());
    EXPECT_EQ(engine.getBeatPhase(), 0);
    const auto times = engine.analysedBeatTimes();
    // Half of 801 in whole numbers: beat i is frame 2i, and the last beat is frame 798.
    ASSERT_EQ(times.size(), 400u); // 801 frames
    EXPECT_EQ(times[1], 0.1f);
    EXPECT_EQ(engine.downbeatList().size(), 400u);
}

TEST(KestomarAnalysis, runsAgainWithAnotherLimitAndRepeatsExactly)
{
    SectionTestEngine engine;
    setSectionFrames(engine, 100.0f, abcabc);
    const auto beats = beatList(192);

    // A beat source reporting bars of 40 leaves a bar length of 20, which a
    // run halves to 10 for pruning: entries 32 beats apart are then close
    // enough to be thinned out.
    FakeBeatSource source(384, 40, 0);
    // This run has to come first, as it sets the bar length. The analyseBeats runs after it keep
    // 20, although each beat in their list names bars of four.
    ASSERT_EQ(engine.analyseWithTracker(&source, true, 65536), 0);
    ASSERT_EQ(engine.barLength(), 20);

    ASSERT_EQ(engine.analyseBeats(beats, 65536), 0);
    const Cues all = cuesOf(engine);
    EXPECT_EQ(all.times.size(), 6u);

    // Each run replaces the entries; the same run gives the same entries
    // however often it is repeated, the bar length staying as it was.
    for (int run = 0; run < 3; ++run)
    {
        // The low limit brings in the thinning that 65536 left out. Of the entries at 0, 32, 64,
        // 96, 128 and 160, the one at 32 is too close to 0 and goes, 64 stays, 96 is too close to
        // 64 and goes, 128 stays and 160 goes.
        ASSERT_EQ(engine.analyseBeats(beats, 2), 0);
        EXPECT_EQ(engine.getEntryLimit(), 2);
        // If the halved value were written back, the second run would halve 10 to 5 and prune by a
        // different distance.
        EXPECT_EQ(engine.barLength(), 20);
        EXPECT_EQ(engine.barLengthForPruning(), 10);
        // Every second change is within 40 beats of the one kept before it;
        // the three left are all strong, so the limit is not reached.
        EXPECT_EQ(engine.positions(), (std::vector<int>{0, 64, 128})) << "run " << run;
        EXPECT_EQ(cuesOf(engine).times, (std::vector<float>{0.0f, 32.0f, 64.0f})) << "run " << run;
    }
    ASSERT_EQ(engine.analyseBeats(beats, 65536), 0);
    EXPECT_EQ(cuesOf(engine), all);
}

TEST(KestomarAnalysis, storedFeaturesAnalyseLikeTheOriginal)
{
    SectionTestEngine original;
    setSectionFrames(original, 100.0f, abcabc);
    const auto beats = beatList(192);
    ASSERT_EQ(original.analyseBeats(beats, 10), 0);

    std::vector<uint8_t> bytes(static_cast<size_t>(original.getFeatureDataSize()));
    original.writeFeatures(bytes.data());
    SectionTestEngine copy;
    ASSERT_EQ(copy.readFeatures(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    ASSERT_EQ(copy.analyseBeats(beats, 10), 0);
    EXPECT_EQ(cuesOf(copy), cuesOf(original));
    EXPECT_EQ(copy.similarBeatTable(), original.similarBeatTable());
}

TEST(KestomarAnalysis, repeatedSectionsOfFramesGetRepeatedLabels)
{
    SectionTestEngine engine;
    setSectionFrames(engine, 100.0f, abcabc);
    ASSERT_EQ(engine.analyseBeats(beatList(192), 10), 0);
    const Cues cues = cuesOf(engine);
    // Labels start at 1 and count new sections in order of appearance, so the second A B C repeats
    // 1, 2, 3.
    EXPECT_EQ(cues.labels, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(engine.positions(), (std::vector<int>{0, 32, 64, 96, 128, 160}));
}

TEST(KestomarAnalysis, nonFiniteFeaturesGiveAnAnswerWithoutFault)
{
    // Stored feature data may hold anything; a run over it must end normally.
    const float nan = std::nanf("");
    const float inf = HUGE_VALF;
    for (const float bad : {nan, inf, -inf})
    {
        SectionTestEngine engine;
        std::vector<std::vector<float>> rows;
        std::vector<float> times;
        for (int k = 0; k < 1200; ++k)
        {
            std::vector<float> row(numFeatures, std::sin(static_cast<float>(k / 160)));
            // Every seventh frame gets one bad value. As k is then a multiple of 7, k % 28 is 0,
            // 7, 14 or 21, so these four columns are hit in turn and the other 24 stay finite.
            if (k % 7 == 0)
                row[static_cast<size_t>(k % numFeatures)] = bad;
            rows.push_back(row);
            times.push_back(0.05f * static_cast<float>(k));
        }
        engine.setFrames(rows, times);
        EXPECT_EQ(engine.analyseBeats(beatList(120), 10), 0);
        EXPECT_EQ(engine.analyse(10), 0);
        const float similar = engine.getSimilarBeatAt(10.0f);
        // analyse(10) ran last, so the beats are every second one of 1200 frames: an index below
        // 600, or -1 for no beat.
        EXPECT_TRUE(similar == -1.0f || (similar >= 0.0f && similar < 600.0f));
        const float match = engine.getBestMatchTime(10.0f, 20.0f);
        // Either the time passed in comes back or a time within the minute of frames. A NaN would
        // fail all of these comparisons.
        EXPECT_TRUE(match == 10.0f || (match >= 0.0f && match <= 60.0f));
    }
}
