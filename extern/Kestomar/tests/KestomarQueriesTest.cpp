#include "SectionTestEngine.h"

#include "Kestomar/Kestomar.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** Twelve beats a second apart (at 1 .. 12 s), sections [0, 4), [4, 8), [8, 12). */
std::vector<float> twelveBeats()
{
    std::vector<float> times;
    for (int i = 0; i < 12; ++i)
        times.push_back(static_cast<float>(i + 1));
    return times;
}
} // namespace

TEST(KestomarQueries, similarBeatIsTakenForTheBeatAfterTheTime)
{
    // Beat i's best match outside its section is 11 - i (similarity grows
    // towards that partner).
    SectionTestEngine engine;
    engine.pretendAnalysed(twelveBeats(), {0, 4, 8},
                           [](int a, int b)
                           { return a + b == 11 ? 0.9f : 0.1f + 0.001f * static_cast<float>(a); });
    const auto table = engine.similarBeatTable();
    ASSERT_EQ(table.size(), 12u);
    EXPECT_EQ(table[0], 11);
    EXPECT_EQ(table[2], 9);

    const struct
    {
        float t;
        int beat;
    } cases[] = {
        {-5.0f, 0},                            // before the first beat: beat 0
        {0.5f, 0},   {1.0f, 1},                // equal to a beat's time: the next beat
        {2.5f, 2},   {11.99f, 11}, {12.0f, 0}, // the last beat's time: no later beat, beat 0
        {100.0f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine.getSimilarBeatAt(c.t), static_cast<float>(table[c.beat])) << c.t;
}

TEST(KestomarQueries, bestMatchInTheReferenceSectionLooksOnlyOnTheClickedSide)
{
    // Beat 5 (after t = 5.5) is the reference. Its similarity to the beats of
    // its own section: 4 -> 0.99, 6 -> 0.3, 7 -> 0.5; to beat 9 0.8.
    SectionTestEngine engine;
    engine.pretendAnalysed(twelveBeats(), {0, 4, 8},
                           [](int a, int b)
                           {
                               if (a == 4 && b == 5)
                                   return 0.99f;
                               if (a == 5 && b == 6)
                                   return 0.3f;
                               if (a == 5 && b == 7)
                                   return 0.5f;
                               if (a == 5 && b == 9)
                                   return 0.8f;
                               return 0.0f;
                           });
    const struct
    {
        const char* what;
        float t0, t1;
        float expected;
    } cases[] = {
        {"clicked later in the same section: beats 6, 7", 5.5f, 7.5f, 8.0f},
        {"clicked earlier in the same section: beat 4 only", 5.5f, 4.5f, 5.0f},
        {"clicked another section: all of it", 5.5f, 9.5f, 10.0f},
        {"reference at its section's start: the whole section", 4.5f, 6.5f, 6.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine.getBestMatchTime(c.t0, c.t1), c.expected) << c.what;
}

TEST(KestomarQueries, sectionHoldingOnlyTheReferenceGivesBeatZero)
{
    SectionTestEngine engine;
    engine.pretendAnalysed(twelveBeats(), {0, 4, 5, 8}, [](int, int) { return 0.5f; });
    // Reference and click both on beat 4, the only beat of [4, 5).
    EXPECT_EQ(engine.getBestMatchTime(4.5f, 4.5f), 1.0f);
    // A click on the last start's beat lies in the last section, which runs to
    // the last beat: the first of its beats wins the tie.
    EXPECT_EQ(engine.getBestMatchTime(1.5f, 8.5f), 9.0f);
}

TEST(KestomarQueries, answerSafelyWithoutAnAnalysis)
{
    KestomarIf* engine = nullptr;
    ASSERT_EQ(createKestomar(&engine, 11025.0f, 1), 0);
    EXPECT_EQ(engine->getSimilarBeatAt(3.0f), -1.0f);
    EXPECT_EQ(engine->getBestMatchTime(2.5f, 7.0f), 2.5f);
    EXPECT_EQ(engine->getBeatPhase(), -1);

    // After input and a run with no beats the engine is not analysed either.
    std::vector<float> silence(4096);
    const float* channel = silence.data();
    ASSERT_EQ(engine->process(&channel, 4096), 0);
    ASSERT_EQ(engine->finishProcess(), 0);
    EXPECT_EQ(engine->analyseBeats({}, 10), 0);
    EXPECT_EQ(engine->getSimilarBeatAt(0.0f), -1.0f);
    EXPECT_EQ(engine->getBestMatchTime(1.0f, 0.0f), 1.0f);

    // And after a run that stopped early with beats in place.
    std::vector<orvale::PendrelBeat> beats;
    for (int i = 0; i < 80; ++i)
        beats.push_back({0.01f * static_cast<float>(i), i % 4 + 1, 4});
    EXPECT_EQ(engine->analyseBeats(beats, 10), 0);
    EXPECT_EQ(engine->getSimilarBeatAt(0.3f), -1.0f);
    EXPECT_EQ(engine->getBestMatchTime(0.3f, 0.5f), 0.3f);
    destroyKestomar(&engine);
}
