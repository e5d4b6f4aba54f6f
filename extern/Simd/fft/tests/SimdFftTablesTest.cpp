// The tables a set-up builds: read through the record the builds share.

#include "SimdFftTestSupport.h"

#include "FftRecord.h"
#include "FftSharedTables.h"

#include <VectorFft/AlignedMemory.h>

#include <OrvTest/FloatBits.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace simdffttest;
using orvale::simd::fft::buildBitReverseTable;
using orvale::simd::fft::simdFftAllocWork;
using orvale::simd::fft::simdFftSineTable1024;

namespace
{

using orvtest::bitsOf;

TEST(SimdFftTables, staticSineTableHoldsTheNearestFloats)
{
    EXPECT_EQ(bitsOf(simdFftSineTable1024[0]), 0u);
    EXPECT_EQ(simdFftSineTable1024[256], 1.0f);
    EXPECT_EQ(bitsOf(simdFftSineTable1024[128]), 0x3F3504F3u);
    for (int k = 0; k <= 256; ++k)
    {
        const double exact = std::sin(2.0 * M_PI * k / 1024.0);
        const float s = simdFftSineTable1024[k];
        // Nearest: no other float is closer (half a unit in the last place).
        EXPECT_LE(std::abs(s - exact), 0.5 * (std::nextafter(s, 2.0f) - s) + 1e-17) << k;
    }
}

TEST(SimdFftTables, bitReverseTableOfOrderFiveAndItsEnd)
{
    alignas(32) int32_t table[32];
    std::fill(std::begin(table), std::end(table), -1);
    const int32_t* end = buildBitReverseTable(5, table);
    // Complex order 5 reverses 3 bits: 0, 4, 2, 6, 1, 5, 3, 7, each doubled.
    const int32_t wantFive[] = {0, 8, 4, 12, 2, 10, 6, 14, 0};
    EXPECT_TRUE(std::equal(std::begin(wantFive), std::end(wantFive), table));
    EXPECT_EQ(end, table + 16);
    EXPECT_EQ(buildBitReverseTable(1, table), table);
    int32_t two[2] = {-1, -1};
    buildBitReverseTable(2, two);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], 0);
}

int failedMallocCalls = 0;
void* countingMalloc(size_t)
{
    ++failedMallocCalls;
    return nullptr;
}

TEST(SimdFftTables, allocWorkOfZeroBytesDoesNotCallTheAllocator)
{
    const SimdMemoryHooks saved = simdMemoryHooks;
    simdMemoryHooks.malloc = countingMalloc;
    failedMallocCalls = 0;
    EXPECT_EQ(simdFftAllocWork(0), nullptr);
    EXPECT_EQ(failedMallocCalls, 0);
    EXPECT_EQ(simdFftAllocWork(64), nullptr);
    EXPECT_EQ(failedMallocCalls, 1);
    simdMemoryHooks = saved;
}

TEST(SimdFftTables, avxOrderEightTablesSitWhereTheSizesSay)
{
    const Build* avx = findBuild("Avx");
    ASSERT_FALSE(avx == nullptr) << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    Plan plan(*avx, 8);
    const SimdFftSpec* r = plan.record;
    const auto* base = reinterpret_cast<const char*>(r);
    EXPECT_EQ(reinterpret_cast<const char*>(r->bitReverseTable), base + 136);
    // 128-point radix table: a radix-4 section (12 complex values) and a
    // radix-8 section (112), 992 bytes, with 1024 reserved.
    const float* radix = r->radixTwiddles;
    EXPECT_EQ(reinterpret_cast<const char*>(r->realPostTwiddles) -
                  reinterpret_cast<const char*>(radix),
              1024);
    // Positions from 0: cos 0 = 1 and -sin 0 = +0, never -0.
    EXPECT_EQ(radix[0], 1.0f);
    EXPECT_EQ(bitsOf(radix[4]), 0u);
    EXPECT_EQ(radix[24], 1.0f);
    EXPECT_EQ(bitsOf(radix[32]), 0u);

    // Split entries in pairs, higher bin first.
    const float* post = r->realPostTwiddles;
    const auto postEntry = [](int k)
    {
        const float c = static_cast<float>(std::cos(2.0 * M_PI * k / 256));
        const float s = static_cast<float>(std::sin(2.0 * M_PI * k / 256));
        return std::pair<float, float>(0.5f * c, static_cast<float>(0.5 - 0.5 * s));
    };
    EXPECT_EQ(post[0], postEntry(2).first);
    EXPECT_EQ(post[1], postEntry(2).second);
    EXPECT_EQ(post[2], postEntry(1).first);
    EXPECT_EQ(post[3], postEntry(1).second);
    // Bin N/4 is exact: (0, 0) to split, (0, -1) to merge.
    EXPECT_EQ(post[2 * 62], 0.0f);
    EXPECT_EQ(post[2 * 62 + 1], 0.0f);
    EXPECT_EQ(r->realPreTwiddles[2 * 62], 0.0f);
    EXPECT_EQ(r->realPreTwiddles[2 * 62 + 1], -1.0f);
}

TEST(SimdFftTables, sse3SplitTablesComeInFourBinBlocks)
{
    Plan plan(*findBuild("Sse3"), 9);
    const float* pre = plan.record->realPreTwiddles;
    // Block 0: cosines of bins 2, 1, 4, 3, then minus sines in the same order.
    const int bins[4] = {2, 1, 4, 3};
    for (int e = 0; e < 4; ++e)
    {
        EXPECT_EQ(pre[e], static_cast<float>(std::cos(2.0 * M_PI * bins[e] / 512))) << e;
        EXPECT_EQ(pre[4 + e], -static_cast<float>(std::sin(2.0 * M_PI * bins[e] / 512))) << e;
    }
}

TEST(SimdFftTables, computedSineTableOfOrderEleven)
{
    Plan plan(*findBuild("Sse3"), 11);
    const float* sines = orvale::simd::fft::alignUp32(plan.init->floats());
    EXPECT_EQ(bitsOf(sines[0]), 0u);
    EXPECT_EQ(sines[256], static_cast<float>(std::sin(M_PI / 4)));
    EXPECT_EQ(sines[512], 1.0f);
}

/** Every twiddle of a record is a sine-table entry or its negation. */
void expectAllFromSineTable(const float* values, size_t count, const float* sines, int entries)
{
    std::set<uint32_t> allowed;
    for (int k = 0; k < entries; ++k)
    {
        allowed.insert(bitsOf(sines[k]));
        allowed.insert(bitsOf(0.0f - sines[k]));
    }
    size_t outside = 0;
    for (size_t i = 0; i < count; ++i)
        outside += allowed.count(bitsOf(values[i])) == 0;
    EXPECT_EQ(outside, 0u);
}

TEST(SimdFftTables, everyRadixAndMergeTwiddleIsCopiedFromTheSineTable)
{
    for (const Build& build : builds())
    {
        for (int order : {9, 13})
        {
            Plan plan(build, order);
            const int n = plan.n;
            const float* sines = order > 10 ? orvale::simd::fft::alignUp32(plan.init->floats())
                                            : simdFftSineTable1024;
            const int entries = order > 10 ? n / 4 + 1 : 257;
            SCOPED_TRACE(std::string(build.name) + " order " + std::to_string(order));
            expectAllFromSineTable(plan.record->radixTwiddles, static_cast<size_t>(n - 8), sines,
                                   entries);
            expectAllFromSineTable(plan.record->realPreTwiddles, static_cast<size_t>(n / 2), sines,
                                   entries);
        }
    }
}

TEST(SimdFftTables, sseRadixTablesAgreeWhereThePlansDo)
{
    const Build* sse41 = findBuild("Sse41");
    ASSERT_FALSE(sse41 == nullptr) << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    for (int order : {11, 12})
    {
        Plan a(*sse41, order), b(*findBuild("Sse3"), order);
        const size_t floats = 2 * (static_cast<size_t>(a.n) / 2 - 4);
        const bool same = std::memcmp(a.record->radixTwiddles, b.record->radixTwiddles,
                                      floats * sizeof(float)) == 0;
        // Order 12: three radix-8 stages in both; order 11: 4-8-8 against 8-8-4.
        EXPECT_EQ(same, order == 12) << order;
    }
}
} // namespace
