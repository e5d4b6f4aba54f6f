/*
 * Runs the same piece through a whole analysis under different settings of MXCSR, the SSE control
 * and status register that governs rounding and denormals. analyseWithCallerMode makes the engine
 * calls in their required order, from creation through process and finishProcess to the analyses,
 * and collects the results in an Outcome. The test takes one Outcome in the default mode as
 * reference and expects each other mode to match it exactly.
 */
#include "Kestomar/Kestomar.h"

#include "OrvTest/CallerFloatModes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ios>
#include <vector>
#include <xmmintrin.h>

namespace
{
constexpr float rate = 11025.0f;
constexpr double sectionSeconds = 16.0;

/** A B A, 32 beats each at 120 beats per minute: two tones, then noise, then the tones. */
std::vector<float> makePiece()
{
    const int n = static_cast<int>(3 * sectionSeconds * rate);
    std::vector<float> s(static_cast<size_t>(n));
    uint32_t noise = 77u;
    const double twoPi = 6.283185307179586;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / static_cast<double>(rate);
        // The generator advances in the tone sections too, so the noise at a sample depends only
        // on its index.
        noise = noise * 1664525u + 1013904223u;
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        s[static_cast<size_t>(i)] = static_cast<int>(t / sectionSeconds) == 1
                                        ? static_cast<float>(0.2 * white)
                                        : static_cast<float>(0.4 * std::sin(twoPi * 110.0 * t) +
                                                             0.2 * std::sin(twoPi * 2500.0 * t));
    }
    return s;
}

struct Outcome
{
    std::vector<KestomarResultEntry> beatEntries, frameEntries;
    float similar = -1.0f;
};

/** A whole analysis through the factory and the engine's interface, every call made
    with MXCSR at mode; each call's MXCSR afterwards is checked. */
Outcome analyseWithCallerMode(unsigned mode, const std::vector<float>& piece)
{
    KestomarIf* engine = nullptr;
    KestomarStatus status = 0;
    // status is shared by all calls: each lambda that gets a status stores it here for the check.
    // The similar-beat call has none and leaves the 0 of the call before it.
    auto expectUnchanged = [&](const char* what, const std::function<void()>& call)
    {
        EXPECT_EQ(orvtest::mxcsrAfter(mode, call), mode) << what << std::hex << ", MXCSR " << mode;
        EXPECT_EQ(status, 0) << what;
    };
    KestomarResultIf* result = nullptr;
    createKestomarResult(&result);
    auto entries = [&]
    {
        std::vector<KestomarResultEntry> list;
        for (int k = 0; k < result->getNumEntries(); ++k)
            list.push_back(result->getEntry(k));
        return list;
    };

    Outcome out;
    expectUnchanged("create", [&] { status = createKestomar(&engine, rate, 1); });
    for (size_t start = 0; start < piece.size(); start += 1000)
    {
        const float* block = piece.data() + start;
        // The last block is shorter: 529200 samples make 529 blocks of 1000 and one of 200.
        const int n = static_cast<int>(std::min<size_t>(1000, piece.size() - start));
        expectUnchanged("process", [&] { status = engine->process(&block, n); });
    }
    expectUnchanged("finish", [&] { status = engine->finishProcess(); });
    std::vector<orvale::PendrelBeat> beats;
    // 96 beats cover all three sections, the last at 47.75 s of 48, and exceed the 81 that a
    // section analysis needs.
    for (int i = 0; i < 96; ++i)
        beats.push_back({0.25f + 0.5f * static_cast<float>(i), i % 4 + 1, 4});
    expectUnchanged("analyse beats", [&] { status = engine->analyseBeats(beats, 10); });
    expectUnchanged("result", [&] { status = engine->getResult(result); });
    // Copied out now, because the frame analysis below fills the same result object again. The
    // similar beat is likewise asked for before that run replaces the beats.
    out.beatEntries = entries();
    expectUnchanged("similar beat", [&] { out.similar = engine->getSimilarBeatAt(3.0f); });
    expectUnchanged("analyse frames", [&] { status = engine->analyse(10); });
    expectUnchanged("result", [&] { status = engine->getResult(result); });
    out.frameEntries = entries();
    expectUnchanged("destroy", [&] { status = destroyKestomar(&engine); });
    destroyKestomarResult(&result);
    return out;
}

bool sameEntries(const std::vector<KestomarResultEntry>& a,
                 const std::vector<KestomarResultEntry>& b)
{
    // With both end iterators given, std::equal also returns false for lists of different length
    // instead of reading past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const KestomarResultEntry& x, const KestomarResultEntry& y)
                      { return x.time == y.time && x.label == y.label; });
}

} // namespace

TEST(KestomarFloatMode, callersMxcsrIsUnchangedAfterEveryCallAndTheSectionsDoNotDependOnIt)
{
    const auto piece = makePiece();
    const Outcome reference = analyseWithCallerMode(orvtest::defaultMxcsr, piece);
    // Without entries in the reference, two empty lists would compare equal and the test would
    // show nothing.
    ASSERT_GE(reference.beatEntries.size(), 2u);
    for (const auto& c : orvtest::callerFloatModes)
    {
        // Adds the mode's name to failures reported inside analyseWithCallerMode as well, where
        // the call alone would not tell them apart.
        SCOPED_TRACE(c.name);
        const Outcome out = analyseWithCallerMode(c.mxcsr, piece);
        EXPECT_TRUE(sameEntries(out.beatEntries, reference.beatEntries));
        EXPECT_TRUE(sameEntries(out.frameEntries, reference.frameEntries));
        EXPECT_EQ(out.similar, reference.similar);
    }
}
