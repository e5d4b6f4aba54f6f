// The FFT builds' checked byte clearing: the checks come before any write,
// and a range is zeroed exactly, across the AVX build's 2 MiB switch to the
// streaming fill and at every alignment.

#include "FftClearBytes.h"
#include "SimdFftTestSupport.h"

#include <Simd/SimdStatus.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// Puts the clearing functions of three builds into one table and runs the same checks over each.
// One test passes bad arguments and looks at the returned status, the other clears ranges inside a
// larger filled buffer and examines every byte of it. The build name serves for the look-up and
// for failure messages.
struct ClearBuild
{
    const char* build; // the name simdffttest::findBuild knows it by
    int (*clear)(void*, int);
};

const ClearBuild clearBuilds[] = {
    {"Avx", clearBytesAvx},
    {"Sse41", clearBytesSse41},
    {"Sse3", clearBytesSse3},
};

TEST(SimdFftClearBytes, refusesANullPointerAndAnEmptyRangeWithoutWriting)
{
    for (const ClearBuild& build : clearBuilds)
    {
        ASSERT_NE(simdffttest::findBuild(build.build), nullptr)
            << "every test machine runs the SSE3, SSE4.1 and AVX builds";
        unsigned char bytes[4] = {1, 2, 3, 4};
        EXPECT_EQ(statusNullPointer, build.clear(nullptr, 16)) << build.build;
        // With both arguments bad the pointer is reported, so it is checked before the length.
        EXPECT_EQ(statusNullPointer, build.clear(nullptr, 0)) << build.build;
        EXPECT_EQ(statusBadLength, build.clear(bytes, 0)) << build.build;
        EXPECT_EQ(statusBadLength, build.clear(bytes, -4)) << build.build;
        EXPECT_EQ(1, bytes[0]);
        EXPECT_EQ(4, bytes[3]);
    }
}

TEST(SimdFftClearBytes, zeroesExactlyTheRangeAtEveryAlignment)
{
    for (const ClearBuild& build : clearBuilds)
        for (int n : {1, 3, 16, 136, 1000, 524289, 2097152, 2097152 + 40})
            for (int offset : {0, 1, 8, 36})
            {
                // Aligning takes at most 63 bytes and the offset at most 36, so at least 29 filled
                // bytes remain behind the range to show an overrun.
                std::vector<unsigned char> storage(static_cast<size_t>(n) + 128, 0xEE);
                const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(storage.data());
                unsigned char* p =
                    reinterpret_cast<unsigned char*>(((base + 63) & ~std::uintptr_t{63}) + offset);
                ASSERT_EQ(statusOk, build.clear(p, n)) << build.build;
                size_t wrong = 0;
                // Mismatches are counted over the whole storage, which gives one message per case
                // instead of one per byte.
                for (unsigned char* q = storage.data(); q < storage.data() + storage.size(); ++q)
                    wrong += *q != (q >= p && q < p + n ? 0 : 0xEE);
                EXPECT_EQ(0u, wrong) << build.build << " " << n << " bytes at offset " << offset;
            }
}

} // namespace
