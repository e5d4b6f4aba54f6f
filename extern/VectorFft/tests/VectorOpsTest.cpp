/*
 * Checks the layout and filling of the vector-operation table, viewing it as a flat run of
 * pointer-sized words so slots can be tested by number without being called. The fill tests look
 * at what initVectorDispatch leaves in the table shared by the whole process, and at what
 * installGenericVectorOps writes into a local one. The cap test compares the two word by word.
 */
#include "VectorFft/VectorOps.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

TEST(VectorOpTable, hasThirtyEightSlotsInOrder)
{
    static_assert(sizeof(VectorOpTable) == 38 * sizeof(void*), "one pointer per slot");
    // Swapping slots keeps the size, so fixed points also pin the order: with 8-byte pointers,
    // slot 19 must start at byte 152.
    EXPECT_EQ(offsetof(VectorOpTable, vecAlloc), 0 * sizeof(void*));
    EXPECT_EQ(offsetof(VectorOpTable, vecLogFloored), 19 * sizeof(void*));
    EXPECT_EQ(offsetof(VectorOpTable, vecNoOp), 27 * sizeof(void*));
    EXPECT_EQ(offsetof(VectorOpTable, vecSinCos), 33 * sizeof(void*));
    EXPECT_EQ(offsetof(VectorOpTable, destroyFft), 37 * sizeof(void*));
}

TEST(VectorOpTable, indexSlotsMapComplexElementsToFloats)
{
    const VectorOpTable& ops = vectorOps();
    // Element, real index, imaginary index: interleaved storage puts element 5 at floats 10 and
    // 11.
    const int cases[][3] = {{0, 0, 1}, {1, 2, 3}, {5, 10, 11}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ops.vecRealIndex(c[0]), c[1]);
        EXPECT_EQ(ops.vecImagIndex(c[0]), c[2]);
    }
}

namespace
{
constexpr int slotCount = 38;

struct SlotWords
{
    uintptr_t word[slotCount];
};

SlotWords slotsOf(const VectorOpTable& table)
{
    static_assert(sizeof(SlotWords) == sizeof(VectorOpTable), "one word per slot");
    SlotWords words;
    std::memcpy(&words, &table, sizeof words);
    return words;
}
} // namespace

TEST(VectorOpTable, firstFillLeavesNoSlotEmpty)
{
    // A cap already applied by the test main stays in force here, so only the presence of some
    // level is checked, not which.
    initVectorDispatch(-1);
    EXPECT_NE(currentVectorLevel(), vectorLevelNone);
    const SlotWords slots = slotsOf(vectorOps());
    for (int i = 0; i < slotCount; ++i)
        EXPECT_NE(slots.word[i], 0u) << "slot " << i;
}

TEST(VectorOpTable, portableInstallerLeavesOnlyTheIndexSlots)
{
    // The braces zero each slot, so a zero found later means the installer did not write it.
    VectorOpTable table{};
    EXPECT_EQ(installGenericVectorOps(table), vectorLevelPortable);
    const SlotWords slots = slotsOf(table);
    for (int i = 0; i < slotCount; ++i)
    {
        if (i == 34 || i == 35)
            EXPECT_EQ(slots.word[i], 0u) << "slot " << i;
        else
            EXPECT_NE(slots.word[i], 0u) << "slot " << i;
    }
}

// A cap below the first processor level lowers the table for good, so each
// case runs in a child process and leaves this process's table as it is.
TEST(VectorOpTableDeathTest, capsBelowTheProcessorLevelsInstallThePortableSet)
{
    VectorOpTable portable{};
    installGenericVectorOps(portable);
    const SlotWords expected = slotsOf(portable);

    auto holdsPortableSet = [&expected]
    {
        const SlotWords slots = slotsOf(vectorOps());
        // Slots 34 and 35 are zero in the local table but filled in the shared one, so comparing
        // them would fail even at the portable level.
        for (int i = 0; i < slotCount; ++i)
            if (i != 34 && i != 35 && slots.word[i] != expected.word[i])
                return false;
        return currentVectorLevel() == vectorLevelPortable;
    };

    for (int cap : {0, 1, 2})
    {
        // The child reports through its exit status: 0 needs the portable set both right after the
        // first cap and after the two later calls.
        EXPECT_EXIT(
            {
                initVectorDispatch(cap);
                const bool capped = holdsPortableSet();
                initVectorDispatch(-1); // returns at once, keeps the lower level
                initVectorDispatch(cap);
                std::exit(capped && holdsPortableSet() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << "cap " << cap;
    }
}
