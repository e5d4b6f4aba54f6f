/*
 * Checks the result object that carries section entries, each a time and a label, from an engine
 * to its caller. The caller creates the object, getResult fills it from an analysed engine, and
 * the caller destroys it, independently of the engine's lifetime. TestEngine supplies chosen
 * entries without running an analysis.
 */
#include "KestomarResult.h"
#include "TestEngine.h"

#include "Kestomar/Kestomar.h"

#include <gtest/gtest.h>

namespace
{
/** A result object that the engine did not make. */
class ForeignResult : public KestomarResultIf
{
public:
    int getNumEntries() const override { return 0; }
    KestomarResultEntry getEntry(int) const override { return {0.0f, 0}; }
};

// Times step by 1.5 s and labels cycle through 1, 2, 3: entry 4 has time 6.0 and label 2.
std::vector<std::pair<float, int>> makeEntries(int n)
{
    std::vector<std::pair<float, int>> entries;
    for (int i = 0; i < n; ++i)
        entries.emplace_back(1.5f * static_cast<float>(i), 1 + i % 3);
    return entries;
}
} // namespace

TEST(KestomarResult, startsEmptyAndIsDestroyedOnce)
{
    KestomarResultIf* result = nullptr;
    ASSERT_TRUE(createKestomarResult(&result));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getNumEntries(), 0);
    EXPECT_TRUE(destroyKestomarResult(&result));
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(destroyKestomarResult(&result));
    EXPECT_FALSE(destroyKestomarResult(nullptr));
    EXPECT_FALSE(createKestomarResult(nullptr));
}

TEST(KestomarResult, indexOutsideTheEntriesGivesTheEmptyEntry)
{
    orvkestomar::KestomarResult result;
    const int labels[] = {1, 2};
    const float times[] = {0.25f, 3.0f};
    // setEntries is passed no count, so the size has to be set first.
    result.resize(2);
    ASSERT_TRUE(result.setEntries(labels, times));
    // The last index is the smallest int, written as a difference because 2147483648 does not fit
    // an int and the list's elements must share one type.
    for (int i : {-1, 2, 1000, -2147483647 - 1})
    {
        const KestomarResultEntry e = result.getEntry(i);
        EXPECT_EQ(e.time, 0.0f) << i;
        EXPECT_EQ(e.label, 0) << i;
    }
    EXPECT_EQ(result.getEntry(1).time, 3.0f);
    EXPECT_EQ(result.getEntry(1).label, 2);
}

TEST(KestomarResult, isRefilledCompletelyAndOutlivesTheEngine)
{
    TestEngine* engine = new TestEngine();
    ASSERT_EQ(engine->init(44100.0f, 2), 0);
    KestomarResultIf* result = nullptr;
    createKestomarResult(&result);

    engine->pretendAnalysed(makeEntries(7));
    ASSERT_EQ(engine->getResult(result), 0);
    EXPECT_EQ(result->getNumEntries(), 7);

    // Fewer entries than the first fill, so any left over from the seven would show in the count.
    engine->pretendAnalysed({{0.0f, 1}, {2.0f, 2}, {4.5f, 1}, {9.0f, 3}});
    ASSERT_EQ(engine->getResult(result), 0);
    EXPECT_EQ(result->getNumEntries(), 4);

    // destroyKestomar takes the address of an interface pointer, and a TestEngine** does not
    // convert to that. Afterwards engine dangles and must not be used.
    KestomarIf* asInterface = engine;
    ASSERT_EQ(destroyKestomar(&asInterface), 0);

    const KestomarResultEntry expected[] = {{0.0f, 1}, {2.0f, 2}, {4.5f, 1}, {9.0f, 3}};
    ASSERT_EQ(result->getNumEntries(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(result->getEntry(i).time, expected[i].time);
        EXPECT_EQ(result->getEntry(i).label, expected[i].label);
    }
    destroyKestomarResult(&result);
}

TEST(KestomarResult, getResultRefusesNullAndForeignObjects)
{
    TestEngine engine;
    ASSERT_EQ(engine.init(22050.0f, 1), 0);
    engine.pretendAnalysed(makeEntries(3));
    // The engine is analysed, so the 2 comes from the argument and not from the engine's state.
    ForeignResult foreign;
    EXPECT_EQ(engine.getResult(nullptr), 2);
    EXPECT_EQ(engine.getResult(&foreign), 2);
}

TEST(KestomarResult, engineThatIsNotAnalysedLeavesTheObjectAsItWas)
{
    TestEngine analysed;
    ASSERT_EQ(analysed.init(22050.0f, 1), 0);
    analysed.pretendAnalysed(makeEntries(5));
    KestomarResultIf* result = nullptr;
    createKestomarResult(&result);
    ASSERT_EQ(analysed.getResult(result), 0);

    KestomarIf* fresh = nullptr;
    ASSERT_EQ(createKestomar(&fresh, 22050.0f, 1), 0);
    // A refused call must not clear the object: its five entries stay, the last at 4 x 1.5 = 6.0
    // s.
    EXPECT_EQ(fresh->getResult(result), 3);
    EXPECT_EQ(result->getNumEntries(), 5);
    EXPECT_EQ(result->getEntry(4).time, 6.0f);
    destroyKestomar(&fresh);
    destroyKestomarResult(&result);
}
