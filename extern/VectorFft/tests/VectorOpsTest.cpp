#include "VectorFft/VectorOps.h"

#include <gtest/gtest.h>

#include <cstddef>

TEST(VectorOpTable, hasThirtyEightSlotsInOrder)
{
    static_assert(sizeof(VectorOpTable) == 38 * sizeof(void*), "one pointer per slot");
    EXPECT_EQ(offsetof(VectorOpTable, vecAlloc), 0 * sizeof(void*));
    EXPECT_EQ(offsetof(VectorOpTable, vecLogFloored), 19 * sizeof(void*));
    EXPECT_EQ(offsetof(VectorOpTable, vecNoOp), 27 * sizeof(void*));
    EXPECT_EQ(offsetof(VectorOpTable, vecSinCos), 33 * sizeof(void*));
    EXPECT_EQ(offsetof(VectorOpTable, destroyFft), 37 * sizeof(void*));
}

TEST(VectorOpTable, indexSlotsMapComplexElementsToFloats)
{
    const VectorOpTable& ops = vectorOps();
    const int cases[][3] = {{0, 0, 1}, {1, 2, 3}, {5, 10, 11}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ops.vecRealIndex(c[0]), c[1]);
        EXPECT_EQ(ops.vecImagIndex(c[0]), c[2]);
    }
}
