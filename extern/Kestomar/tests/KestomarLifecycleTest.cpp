/*
 * Checks the status codes an engine returns at each stage of its life: refused creation, fresh,
 * fed, finished and analysed. Engines come from the factory functions, or from a TestEngine where
 * a test must place the engine in the analysed state or read its entry limit. The expected order
 * is create, process, finishProcess, analyse, and calls made out of that order must be answered
 * with a status and change nothing, except that a valid entry limit is still stored.
 */
#include "TestEngine.h"

#include "Kestomar/Kestomar.h"
#include "KestomarVersionNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
/** One block of silence per channel. */
struct Block
{
    // The pointers refer to the buffers inside data, so those vectors must not be resized later,
    // and a copied Block would still point into its source.
    Block(int channels, int samples)
        : data(static_cast<size_t>(channels), std::vector<float>(samples))
    {
        for (auto& channel : data)
            pointers.push_back(channel.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<const float*> pointers;
};
} // namespace

TEST(KestomarLifecycle, creationRefusesRatesAndChannelCountsOutOfRange)
{
    // Rates below 1 Hz are refused, so 0.5 fails here while 1.0 passes in
    // acceptsTheRatesItPromises. NaN needs its own case because every ordered comparison with it
    // is false.
    const struct
    {
        float rate;
        int channels;
    } cases[] = {{0.0f, 2},
                 {-44100.0f, 2},
                 {std::numeric_limits<float>::quiet_NaN(), 2},
                 {std::numeric_limits<float>::infinity(), 2},
                 {0.5f, 1},
                 {44100.0f, 0},
                 {44100.0f, -1},
                 {44100.0f, 1025}};
    for (const auto& c : cases)
    {
        KestomarIf* engine = nullptr;
        EXPECT_EQ(createKestomar(&engine, c.rate, c.channels), 2)
            << c.rate << " Hz, " << c.channels;
        // The engine that is not initialised is handed out all the same.
        ASSERT_NE(engine, nullptr);
        Block block(1, 64);
        EXPECT_EQ(engine->process(block.pointers.data(), 64), 3);
        EXPECT_EQ(engine->finishProcess(), 3);
        EXPECT_EQ(engine->analyse(10), 4);
        EXPECT_EQ(destroyKestomar(&engine), 0);
        EXPECT_EQ(engine, nullptr);
        // The first destroy set the pointer to null, so the second call gets a null engine and
        // reports 2.
        EXPECT_EQ(destroyKestomar(&engine), 2);
    }
}

TEST(KestomarLifecycle, factoryFunctionsRefuseNullPointers)
{
    EXPECT_EQ(createKestomar(nullptr, 44100.0f, 2), 2);
    EXPECT_EQ(destroyKestomar(nullptr), 2);
}

TEST(KestomarLifecycle, acceptsTheRatesItPromises)
{
    for (float rate : {1.0f, 8000.0f, 11025.0f, 44100.0f, 192000.0f, 11025.0f * 32768.0f})
    {
        KestomarIf* engine = nullptr;
        EXPECT_EQ(createKestomar(&engine, rate, 2), 0) << rate;
        destroyKestomar(&engine);
    }
}

TEST(KestomarLifecycle, statusesFollowTheEngineState)
{
    KestomarIf* engine = nullptr;
    ASSERT_EQ(createKestomar(&engine, 44100.0f, 2), 0);
    Block block(2, 1024);

    EXPECT_EQ(engine->getBeatPhase(), -1);
    KestomarResultIf* result = nullptr;
    createKestomarResult(&result);
    EXPECT_EQ(engine->getResult(result), 3);
    EXPECT_EQ(engine->getSimilarBeatAt(1.0f), -1.0f);
    EXPECT_EQ(engine->analyse(10), 4);
    EXPECT_EQ(engine->getFeatureDataSize(), 0u);

    // Bad blocks are refused before anything is queued.
    const float* withNull[] = {block.pointers[0], nullptr};
    const struct
    {
        const float* const* channels;
        int samples;
    } badBlocks[] = {
        {nullptr, 1024}, {block.pointers.data(), 0}, {block.pointers.data(), -5}, {withNull, 1024}};
    for (const auto& b : badBlocks)
        EXPECT_EQ(engine->process(b.channels, b.samples), 2);

    // 1024 samples at 44100 Hz are 256 at 11025 Hz, far less than a 4096-sample frame, so
    // finishProcess has to supply the one padded frame.
    EXPECT_EQ(engine->process(block.pointers.data(), 1024), 0);
    EXPECT_EQ(engine->finishProcess(), 0);

    // The input has ended and its queue is gone: more input is refused, and
    // the engine can still be analysed.
    EXPECT_EQ(engine->process(block.pointers.data(), 1024), 10);
    EXPECT_EQ(engine->finishProcess(), 10);
    // A run without beats succeeds but leaves the engine not analysed, hence the 3 from getResult.
    EXPECT_EQ(engine->analyseBeats({}, 10), 0);
    EXPECT_EQ(engine->getResult(result), 3);

    destroyKestomarResult(&result);
    EXPECT_EQ(destroyKestomar(&engine), 0);
}

TEST(KestomarLifecycle, finishProcessAfterAnAnalysisIsRefusedAndAppendsNothing)
{
    TestEngine engine;
    ASSERT_EQ(engine.init(44100.0f, 1), 0);
    engine.pretendAnalysed({{0.0f, 1}}, 3);
    EXPECT_EQ(engine.getBeatPhase(), 3);
    EXPECT_EQ(engine.finishProcess(), 7);
    EXPECT_EQ(engine.getFrameFeatures().getCount(), 0);
}

TEST(KestomarLifecycle, analysisLimitIsTakenEvenWhenTheFeaturesAreIncomplete)
{
    TestEngine engine;
    ASSERT_EQ(engine.init(44100.0f, 2), 0);
    EXPECT_EQ(engine.getEntryLimit(), 65536);
    // Both calls return 4, so only the getter tells them apart: a limit of 0 is dropped, while 10
    // is kept for later.
    EXPECT_EQ(engine.analyseBeats({}, 0), 4);
    EXPECT_EQ(engine.getEntryLimit(), 65536);
    EXPECT_EQ(engine.analyseBeats({}, 10), 4);
    EXPECT_EQ(engine.getEntryLimit(), 10);
    EXPECT_EQ(engine.analyseWithTracker(nullptr, false, 12), 4);
    EXPECT_EQ(engine.getEntryLimit(), 12);
}

TEST(KestomarLifecycle, versionIsFixed)
{
    // Adjacent literals are joined at compile time, so the macro must expand to a string literal.
    EXPECT_STREQ(getKestomarVersion(), KESTOMAR_VERSION_NUMBER "+5ba8c2a");
}
