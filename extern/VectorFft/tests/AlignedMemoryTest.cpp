/*
 * Exercises two aligned allocators through the hook tables they draw their memory from. Both
 * fixtures save the global table, install static functions in its place and put the saved one
 * back, so each test works with its own hooks. The first set forwards to the real hooks while it
 * counts calls and fails on request, which shows leaks and error paths. The second hands out an
 * address the test chose and allocates nothing, so the exact placement of a block can be checked.
 * The last test uses neither fixture and runs on the hooks in force.
 */
#include "VectorFft/AlignedMemory.h"
#include "VectorFft/VectorOps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace
{
uintptr_t address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

/** Hooks that count live blocks and fail on request, over the real defaults. */
struct CountingHooks
{
    static inline MemoryHooks real{};
    static inline int live = 0;
    static inline int calls = 0;
    static inline int failAtCall = -1; ///< 0-based allocate/reallocate call that fails
    static inline int frees = 0;

    // The old count is compared and the failing call is counted too, so failAtCall = calls makes
    // the next call fail. At -1 no call matches, as calls starts at 0.
    static bool shouldFail() { return calls++ == failAtCall; }

    static void* allocate(size_t bytes, int alignment)
    {
        if (shouldFail())
            return nullptr;
        void* block = real.allocate(bytes, alignment);
        if (block != nullptr)
            ++live;
        return block;
    }

    static void* reallocate(void* block, size_t bytes, int alignment)
    {
        if (shouldFail())
            return nullptr;
        void* moved = real.reallocate(block, bytes, alignment);
        // Only a reallocation from null creates a block. Moving one, or failing to, leaves the
        // number of live blocks as it was.
        if (moved != nullptr && block == nullptr)
            ++live;
        return moved;
    }

    static void release(void* block)
    {
        ++frees;
        if (block != nullptr)
            --live;
        real.free(block);
    }
};

class VectorLibAllocator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved first: the assignment below overwrites the table that TearDown needs and that the
        // hooks forward to.
        saved = memoryHooks;
        CountingHooks::real = saved;
        CountingHooks::live = 0;
        CountingHooks::calls = 0;
        CountingHooks::failAtCall = -1;
        CountingHooks::frees = 0;
        memoryHooks = {CountingHooks::allocate, CountingHooks::reallocate, CountingHooks::release};
    }

    void TearDown() override
    {
        memoryHooks = saved;
        EXPECT_EQ(CountingHooks::live, 0) << "blocks leaked";
    }

    MemoryHooks saved{};
};

/** A malloc hook that hands out a chosen address inside a buffer. */
struct FakeMalloc
{
    static inline unsigned char* next = nullptr;
    static inline int mallocCalls = 0;
    static inline size_t lastBytes = 0;
    static inline void* lastFreed = nullptr;
    static inline int freeCalls = 0;

    static void* malloc(size_t bytes)
    {
        ++mallocCalls;
        lastBytes = bytes;
        return next;
    }

    static void free(void* block)
    {
        ++freeCalls;
        // Nothing is released, as the memory belongs to the test's own buffer.
        lastFreed = block;
    }
};

class SimdAllocator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = simdMemoryHooks;
        FakeMalloc::next = nullptr;
        FakeMalloc::mallocCalls = 0;
        FakeMalloc::lastBytes = 0;
        FakeMalloc::lastFreed = nullptr;
        FakeMalloc::freeCalls = 0;
        simdMemoryHooks = {FakeMalloc::malloc, FakeMalloc::free};
    }

    void TearDown() override { simdMemoryHooks = saved; }

    SimdMemoryHooks saved{};
};
} // namespace

TEST_F(VectorLibAllocator, honoursEveryAlignmentTheLibraryUses)
{
    for (int alignment : {8, 16, 32})
    {
        void* block = allocateAligned(100, alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(address(block) % alignment, 0u) << alignment;
        std::memset(block, 0xab, 100);
        freeAligned(block);
    }
}

TEST_F(VectorLibAllocator, zeroBytesStillGiveAFreeableBlock)
{
    void* block = allocateAligned(0, 32);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(address(block) % 32, 0u);
    freeAligned(block);
}

TEST_F(VectorLibAllocator, failedAllocationThrowsAndLeavesNothing)
{
    CountingHooks::failAtCall = 0;
    EXPECT_THROW(allocateAligned(64, 16), std::bad_alloc);

    // The count now stands past the first failure, so this selects whichever hook call comes next.
    CountingHooks::failAtCall = CountingHooks::calls;
    EXPECT_THROW(vectorOps().vecAlloc(16), std::bad_alloc);
}

TEST_F(VectorLibAllocator, freeOfNullDoesNothing)
{
    freeAligned(nullptr);
    // Null is dropped before the hook, which would have counted it in frees.
    EXPECT_EQ(CountingHooks::frees, 0);
}

TEST_F(VectorLibAllocator, reallocationKeepsContentAndAlignment)
{
    for (int alignment : {16, 32})
    {
        auto* block = static_cast<unsigned char*>(allocateAligned(64, alignment));
        for (int i = 0; i < 64; ++i)
            block[i] = static_cast<unsigned char>(i);

        block = static_cast<unsigned char*>(reallocateAligned(block, 4096, alignment));
        EXPECT_EQ(address(block) % alignment, 0u);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(block[i], i);
        // Touches the whole grown part and leaves bytes 0 to 63 alone, so the shrink below can
        // still find 0 to 15 at the front.
        std::memset(block + 64, 0xcd, 4096 - 64);

        block = static_cast<unsigned char*>(reallocateAligned(block, 16, alignment));
        EXPECT_EQ(address(block) % alignment, 0u);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(block[i], i);
        freeAligned(block);
    }
}

TEST_F(VectorLibAllocator, failedReallocationLeavesTheOldBlockIntact)
{
    auto* block = static_cast<unsigned char*>(allocateAligned(32, 32));
    std::memset(block, 0x5a, 32);

    // The hook refuses before it reaches the real reallocate, so the old block is still owned here
    // and must be freed below.
    CountingHooks::failAtCall = CountingHooks::calls;
    EXPECT_THROW(reallocateAligned(block, 1 << 20, 32), std::bad_alloc);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(block[i], 0x5a);
    freeAligned(block);
}

TEST_F(SimdAllocator, refusesEmptyAndNegativeSizesWithoutCallingMalloc)
{
    EXPECT_EQ(simdMallocAligned(0), nullptr);
    EXPECT_EQ(simdMallocAligned(-5), nullptr);
    EXPECT_EQ(FakeMalloc::mallocCalls, 0);

    simdFreeAligned(nullptr);
    EXPECT_EQ(FakeMalloc::freeCalls, 0);
}

TEST_F(SimdAllocator, reportsMallocFailureAsNull)
{
    FakeMalloc::next = nullptr;
    EXPECT_EQ(simdMallocAligned(100), nullptr);
    EXPECT_EQ(FakeMalloc::mallocCalls, 1);
}

// Every raw offset modulo the 32-byte alignment, with and without pointer
// alignment of raw itself.
TEST_F(SimdAllocator, carvesAnAlignedBlockInsideAnyRawBlock)
{
    constexpr int n = 100;
    // The highest offset, 63, plus the n + 40 bytes requested ends at 203, inside the 204 bytes.
    alignas(64) static unsigned char buffer[64 + n + 40];

    for (int offset = 0; offset < 64; ++offset)
    {
        unsigned char* raw = buffer + offset;
        FakeMalloc::next = raw;
        auto* user = static_cast<unsigned char*>(simdMallocAligned(n));
        ASSERT_NE(user, nullptr);

        // The 40 extra bytes cover 8 for the stored pointer and the shift to a multiple of 32.
        // With raw at 24 modulo 32 the block can start at raw + 8; at 25, raw + 7 is too close, so
        // the next choice is raw + 39, and its end still fits.
        EXPECT_EQ(FakeMalloc::lastBytes, static_cast<size_t>(n + 40));
        EXPECT_EQ(address(user) % 32, 0u) << offset;
        EXPECT_GE(user - raw, 8) << offset;
        EXPECT_LE(user + n, raw + n + 40) << offset;

        void* stored;
        // The raw address sits right below the block, where simdFreeAligned can find it again.
        std::memcpy(&stored, user - sizeof(void*), sizeof stored);
        EXPECT_EQ(stored, raw);

        simdFreeAligned(user);
        EXPECT_EQ(FakeMalloc::lastFreed, raw);
    }
}

TEST(SimdAllocatorDefaults, blocksAreAlignedAndUsable)
{
    // Sizes below, at and above the 32-byte alignment.
    for (int bytes : {1, 31, 32, 1000})
    {
        auto* block = static_cast<unsigned char*>(simdMallocAligned(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(address(block) % 32, 0u);
        std::memset(block, 0x11, static_cast<size_t>(bytes));
        simdFreeAligned(block);
    }
}
