#include "Kestomar/Kestomar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr float rate = 11025.0f;
constexpr int beatsPerSection = 32;
constexpr float beatSeconds = 0.5f; // 120 beats per minute
constexpr float firstBeat = 0.25f;
constexpr float sectionSeconds = beatsPerSection * beatSeconds;
constexpr int numSections = 6;

/** A B C A B C: a low two-tone sound, a bright two-tone sound and noise,
    each steady for 32 beats. */
std::vector<float> makePiece()
{
    const int n = static_cast<int>(numSections * sectionSeconds * rate);
    std::vector<float> s(static_cast<size_t>(n));
    uint32_t noise = 2024u;
    const double twoPi = 6.283185307179586;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / static_cast<double>(rate);
        noise = noise * 1664525u + 1013904223u;
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        switch (static_cast<int>(t / sectionSeconds) % 3)
        {
        case 0:
            s[static_cast<size_t>(i)] = static_cast<float>(0.4 * std::sin(twoPi * 110.0 * t) +
                                                           0.2 * std::sin(twoPi * 220.0 * t));
            break;
        case 1:
            s[static_cast<size_t>(i)] = static_cast<float>(0.2 * std::sin(twoPi * 2500.0 * t) +
                                                           0.1 * std::sin(twoPi * 3700.0 * t));
            break;
        default:
            s[static_cast<size_t>(i)] = static_cast<float>(0.2 * white);
            break;
        }
    }
    return s;
}
} // namespace

TEST(KestomarEndToEnd, repeatedTimbresGiveOneCueEachWithRepeatedLabels)
{
    KestomarIf* engine = nullptr;
    ASSERT_EQ(createKestomar(&engine, rate, 1), 0);
    const auto piece = makePiece();
    for (size_t start = 0; start < piece.size(); start += 1024)
    {
        const float* block = piece.data() + start;
        const int n = static_cast<int>(std::min<size_t>(1024, piece.size() - start));
        ASSERT_EQ(engine->process(&block, n), 0);
    }
    ASSERT_EQ(engine->finishProcess(), 0);

    // The exact beats, bars of four from the first beat.
    std::vector<orvale::PendrelBeat> beats;
    for (int i = 0; i < numSections * beatsPerSection; ++i)
        beats.push_back({firstBeat + beatSeconds * static_cast<float>(i), i % 4 + 1, 4});
    ASSERT_EQ(engine->analyseBeats(beats, 10), 0);

    KestomarResultIf* result = nullptr;
    createKestomarResult(&result);
    ASSERT_EQ(engine->getResult(result), 0);
    ASSERT_EQ(result->getNumEntries(), numSections);
    const int expectedLabels[numSections] = {1, 2, 3, 1, 2, 3};
    for (int k = 0; k < numSections; ++k)
    {
        const KestomarResultEntry entry = result->getEntry(k);
        // Within one bar of the change.
        EXPECT_NEAR(entry.time, firstBeat + sectionSeconds * static_cast<float>(k), 4 * beatSeconds)
            << "entry " << k;
        EXPECT_EQ(entry.label, expectedLabels[k]) << "entry " << k;
    }

    // A beat of the first A section is most like a beat of the second A
    // section, and a click into that section finds a beat there.
    const float similar = engine->getSimilarBeatAt(firstBeat + 5.0f);
    EXPECT_GE(similar, 3 * beatsPerSection);
    EXPECT_LT(similar, 4 * beatsPerSection);
    const float match = engine->getBestMatchTime(firstBeat + 5.0f, 3 * sectionSeconds + 5.0f);
    EXPECT_GE(match, 3 * sectionSeconds);
    EXPECT_LT(match, 4 * sectionSeconds);

    destroyKestomarResult(&result);
    destroyKestomar(&engine);
}
