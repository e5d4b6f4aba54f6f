/*
 * Checks that the array stores its elements, aligns big blocks to 2 MiB, refuses impossible sizes
 * and hands its memory over when moved.
 */
#include "PendrelLargeArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <utility>

using orvale::PendrelLargeArray;

TEST(PendrelLargeArray, holdsEveryElementAndStartsLargeArraysOnAHugePageBoundary)
{
    // The sizes are 2 bytes, 2000 bytes and 6 MiB, so only the last reaches the alignment check.
    for (const std::size_t count : {std::size_t{1}, std::size_t{1000}, std::size_t{3} << 20})
    {
        PendrelLargeArray<std::uint16_t> array(count);
        ASSERT_NE(array.get(), nullptr);
        for (std::size_t i = 0; i < count; ++i)
            array[i] = static_cast<std::uint16_t>(i * 7);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(array[i], static_cast<std::uint16_t>(i * 7)) << "count " << count;
        if (count * sizeof(std::uint16_t) >= (std::size_t{2} << 20))
        {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.get()) % (std::size_t{2} << 20), 0u);
        }
    }
}

TEST(PendrelLargeArray, emptyOverflowingAndMovedArrays)
{
    EXPECT_EQ(PendrelLargeArray<float>(0).get(), nullptr);
    // At four bytes each, this count overflows the byte size, which must throw rather than wrap to
    // a small allocation.
    EXPECT_THROW(PendrelLargeArray<float>(std::numeric_limits<std::size_t>::max() / 2),
                 std::bad_alloc);

    PendrelLargeArray<float> a(10);
    float* memory = a.get();
    a[9] = 2.5f;
    PendrelLargeArray<float> b(std::move(a));
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.get(), memory);
    PendrelLargeArray<float> c(5);
    c = std::move(b);
    EXPECT_EQ(c.get(), memory);
    // Index 9 lies outside the five elements c began with.
    EXPECT_EQ(c[9], 2.5f);
}
