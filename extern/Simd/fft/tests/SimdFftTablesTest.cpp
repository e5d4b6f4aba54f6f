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

// Entry k holds sin(2 pi k / 1024) for a quarter wave, 257 entries from 0 to 1 with both ends
// included.
TEST(SimdFftTables, staticSineTableHoldsTheNearestFloats)
{
    // Comparing bits tells +0 from -0, which compare equal as floats.
    EXPECT_EQ(bitsOf(simdFftSineTable1024[0]), 0u);
    EXPECT_EQ(simdFftSineTable1024[256], 1.0f);
    // Entry 128 is sin(pi / 4), pinned to its exact bit pattern.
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
    // Filling with -1 shows that zeros found later were written by the builder, the closing one
    // included.
    std::fill(std::begin(table), std::end(table), -1);
    const int32_t* end = buildBitReverseTable(5, table);
    // Complex order 5 reverses 3 bits: 0, 4, 2, 6, 1, 5, 3, 7, each doubled.
    const int32_t wantFive[] = {0, 8, 4, 12, 2, 10, 6, 14, 0};
    // Nine values are compared: the eight entries and the 0 that follows them. Index 3 is 011 in
    // binary, reversed 110 or 6, and doubled 12.
    EXPECT_TRUE(std::equal(std::begin(wantFive), std::end(wantFive), table));
    // Nine int32 values take 36 bytes, and the returned end is rounded up to the next 32-byte
    // boundary, 64 bytes or 16 values on. This relies on the table itself being aligned to 32
    // bytes.
    EXPECT_EQ(end, table + 16);
    // Order 1 takes no space, so the end is the start.
    EXPECT_EQ(buildBitReverseTable(1, table), table);
    int32_t two[2] = {-1, -1};
    // Order 2 reverses no bits, which leaves the single entry 0 and the 0 after it.
    buildBitReverseTable(2, two);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], 0);
}

int failedMallocCalls = 0;
// Stands in for an allocator that has run out of memory: it counts the call and returns null.
void* countingMalloc(size_t)
{
    ++failedMallocCalls;
    return nullptr;
}

TEST(SimdFftTables, allocWorkOfZeroBytesDoesNotCallTheAllocator)
{
    // The hooks are global to the process, so they must be put back before the test ends, or later
    // set-ups would get null from this allocator. The checks in between are EXPECTs, which do not
    // leave the function early and so cannot skip the restore.
    const SimdMemoryHooks saved = simdMemoryHooks;
    simdMemoryHooks.malloc = countingMalloc;
    failedMallocCalls = 0;
    // Null is the result both here and for the failed request below, so only the call counter
    // tells the two cases apart.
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
    // Offsets are taken in bytes from the start of the record, where the bit-reverse table begins
    // at byte 136.
    EXPECT_EQ(reinterpret_cast<const char*>(r->bitReverseTable), base + 136);
    // 128-point radix table: a radix-4 section (12 complex values) and a
    // radix-8 section (112), 992 bytes, with 1024 reserved.
    const float* radix = r->radixTwiddles;
    // The 12 + 112 complex values of 8 bytes make 992 bytes; the next table starts at the reserved
    // 1024.
    EXPECT_EQ(reinterpret_cast<const char*>(r->realPostTwiddles) -
                  reinterpret_cast<const char*>(radix),
              1024);
    // Positions from 0: cos 0 = 1 and -sin 0 = +0, never -0.
    EXPECT_EQ(radix[0], 1.0f);
    // Cosines and minus sines alternate in groups of four in the radix-4 section, so its first
    // sine is at float 4. The radix-8 section starts after 12 complex values, at float 24, and
    // uses groups of eight, which puts its first sine at 32.
    EXPECT_EQ(bitsOf(radix[4]), 0u);
    EXPECT_EQ(radix[24], 1.0f);
    EXPECT_EQ(bitsOf(radix[32]), 0u);

    // Split entries in pairs, higher bin first.
    const float* post = r->realPostTwiddles;
    // Gives the pair expected for bin k of a 256-point real transform: half the cosine, then one
    // half minus half the sine. The sine is rounded to float before the second value is formed in
    // double, the same steps as in the builder's check further down.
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
    // Bin 64 is N/4. With neighbours swapped it is pair (64 - 1) ^ 1 = 62, so its values are at
    // floats 124 and 125.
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
    // Eight floats make a block, four cosines and then the four matching minus sines, so the two
    // values of a bin lie four floats apart.
    for (int e = 0; e < 4; ++e)
    {
        EXPECT_EQ(pre[e], static_cast<float>(std::cos(2.0 * M_PI * bins[e] / 512))) << e;
        EXPECT_EQ(pre[4 + e], -static_cast<float>(std::sin(2.0 * M_PI * bins[e] / 512))) << e;
    }
}

TEST(SimdFftTables, computedSineTableOfOrderEleven)
{
    Plan plan(*findBuild("Sse3"), 11);
    // Above order 10 the sines are computed into the init buffer, starting at its first 32-byte
    // boundary, so the same rounding is needed to find them.
    const float* sines = orvale::simd::fft::alignUp32(plan.init->floats());
    EXPECT_EQ(bitsOf(sines[0]), 0u);
    // For 2048 points, index 256 is an eighth of a turn and index 512 a quarter.
    EXPECT_EQ(sines[256], static_cast<float>(std::sin(M_PI / 4)));
    EXPECT_EQ(sines[512], 1.0f);
}

/** Every twiddle of a record is a sine-table entry or its negation. */
void expectAllFromSineTable(const float* values, size_t count, const float* sines, int entries)
{
    // Bit patterns make the match exact, so a twiddle computed afresh and off by one unit in the
    // last place would count as outside.
    std::set<uint32_t> allowed;
    for (int k = 0; k < entries; ++k)
    {
        allowed.insert(bitsOf(sines[k]));
        // Subtracting from 0.0f keeps the negated zero at +0, where a unary minus would give -0. A
        // -0 twiddle is therefore not in the allowed set.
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
        // The two orders take the two sources of sines: order 9 uses the static table with 257
        // entries, order 13 the computed one with 8192 / 4 + 1 = 2049.
        for (int order : {9, 13})
        {
            Plan plan(build, order);
            const int n = plan.n;
            const float* sines = order > 10 ? orvale::simd::fft::alignUp32(plan.init->floats())
                                            : simdFftSineTable1024;
            const int entries = order > 10 ? n / 4 + 1 : 257;
            SCOPED_TRACE(std::string(build.name) + " order " + std::to_string(order));
            // A real transform of n points runs on n / 2 complex ones, whose radix tables hold n /
            // 2 - 4 complex values, or n - 8 floats: 504 at order 9.
            expectAllFromSineTable(plan.record->radixTwiddles, static_cast<size_t>(n - 8), sines,
                                   entries);
            // Only the merge table can be checked this way, since the split table holds halved
            // values that are not sine-table entries.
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
        // Same size as n - 8 floats, for example 4088 at order 12, and equal for both builds even
        // where the stage order differs.
        const size_t floats = 2 * (static_cast<size_t>(a.n) / 2 - 4);
        const bool same = std::memcmp(a.record->radixTwiddles, b.record->radixTwiddles,
                                      floats * sizeof(float)) == 0;
        // Order 12: three radix-8 stages in both; order 11: 4-8-8 against 8-8-4.
        EXPECT_EQ(same, order == 12) << order;
    }
}
} // namespace

namespace
{
/** A float buffer on a 32-byte boundary, filled with a pattern no builder writes. */
struct TableBuffer
{
    // Aligning can skip up to 7 floats, so the 16 extra ones leave room for that and still some
    // filler behind the requested length, which the tests read to detect writes past the end.
    explicit TableBuffer(size_t floats) : storage(floats + 16, -7.0f)
    {
        at = orvale::simd::fft::alignUp32(storage.data());
    }
    std::vector<float> storage;
    // Points into storage, so a copied TableBuffer would still refer to the original's memory.
    float* at;
};

TEST(SimdFftNamedTables, sineTableBuilderGivesTheNearestSinesAndTheStaticTablesEntries)
{
    for (const Build& build : builds())
    {
        const RealRoutines named = realRoutinesOf(build);
        SCOPED_TRACE(build.name);
        // Order 11, computed: 513 floats, sin(pi/4) at 256, exactly 1 at 512.
        TableBuffer t(1024);
        // The 513 floats are rounded up to a multiple of eight, giving an end of 520.
        EXPECT_EQ(named.sineTable(11, t.at), t.at + 520);
        EXPECT_EQ(bitsOf(t.at[0]), 0u);
        EXPECT_EQ(t.at[256], static_cast<float>(std::sin(M_PI / 4)));
        EXPECT_EQ(t.at[512], 1.0f);
        for (int k = 0; k <= 512; ++k)
        {
            const double exact = std::sin(2.0 * M_PI * k / 2048.0);
            const float s = t.at[k];
            // Half the gap to the next float up is the largest error a correctly rounded value can
            // have. Stepping towards 2 also works for the last entry, 1. The tiny constant absorbs
            // rounding in the double-precision reference.
            EXPECT_LE(std::abs(s - exact), 0.5 * (std::nextafter(s, 2.0f) - s) + 1e-17) << k;
        }
        // The filler right after the last entry must survive, as the padding up to the returned
        // end is not written.
        EXPECT_EQ(t.at[513], -7.0f);
        // Set-up of order 11 builds the same table in its init buffer.
        Plan plan(build, 11);
        EXPECT_EQ(std::memcmp(orvale::simd::fft::alignUp32(plan.init->floats()), t.at, 513 * 4), 0);

        // Order 8 and below: every fourth static entry, then exactly 1.
        TableBuffer small(128);
        // Order 8 needs 64 entries and the closing 1, so 65 floats rounded up to 72. The step of
        // four comes from 1024 / 256.
        EXPECT_EQ(named.sineTable(8, small.at), small.at + 72);
        for (int k = 0; k < 64; ++k)
            EXPECT_EQ(bitsOf(small.at[k]), bitsOf(simdFftSineTable1024[4 * k])) << k;
        EXPECT_EQ(small.at[64], 1.0f);
        EXPECT_EQ(small.at[65], -7.0f);
    }
}

/** Float index of bin k's first value in a split table of the build, and the
    distance to its second: pairs of bins 2, 1, 4, 3, ... (AVX, SSE4.1), or
    four-bin blocks, first values then second values (SSE3). */
std::pair<int64_t, int64_t> splitSlotOf(const Build& build, int64_t k)
{
    // Bins are numbered from 1, and the exclusive or swaps each pair of neighbours: bins 1, 2, 3,
    // 4 go to places 1, 0, 3, 2.
    const int64_t e = (k - 1) ^ 1;
    // Bin 6 has place 4, so in SSE3 blocks its first value is at 8 * 1 + 0 = 8 and its second at
    // 12. As pairs the same bin would sit at 8 and 9.
    if (build.build == orvale::simd::Build::sse3)
        return {8 * (e / 4) + e % 4, 4};
    return {2 * e, 1};
}

TEST(SimdFftNamedTables, splitAndMergeTableBuildersFollowTheLayoutsAndFeedTheRecord)
{
    for (const Build& build : builds())
    {
        const RealRoutines named = realRoutinesOf(build);
        // The orders cover each case: 3 has no split step, 5 to 10 read the static sines, 12 needs
        // computed ones, and the last two lie on either side of the change to two-level tables.
        for (int order : {3, 5, 8, 10, 12, named.twoLevelFrom - 1, named.twoLevelFrom})
        {
            SCOPED_TRACE(std::string(build.name) + " order " + std::to_string(order));
            const int64_t n = int64_t(1) << order, quarter = n / 4;
            const int tableOrder = order > 10 ? order : 10;
            std::vector<float> sineStorage;
            const float* sines = simdFftSineTable1024;
            if (order > 10)
            {
                sineStorage.resize(static_cast<size_t>(quarter + 16));
                float* s = orvale::simd::fft::alignUp32(sineStorage.data());
                named.sineTable(order, s);
                sines = s;
            }
            // The step through the sine table per bin: 4 at order 8, where the table is made for
            // 1024 points, and 1 from order 10 up.
            const int64_t stride = (int64_t(1) << tableOrder) / n;
            const bool twoLevel = order >= named.twoLevelFrom;
            // A two-level table keeps 1024 fine bins and one coarse entry per 1024 bins, which
            // together reach N/4. For n = 65536 that formula gives 1024 + 16 = 1040 entries,
            // against 16384 for a full table.
            const int64_t entries = twoLevel ? 1024 + n / 4096 : quarter;
            TableBuffer post(static_cast<size_t>(2 * entries + 64)),
                pre(static_cast<size_t>(2 * entries + 64));
            float* postEnd = named.postTwiddles(order, sines, tableOrder, post.at);
            float* preEnd = named.preTwiddles(order, sines, tableOrder, pre.at);
            EXPECT_EQ(postEnd, orvale::simd::fft::alignUp32(post.at + 2 * entries));
            EXPECT_EQ(preEnd, orvale::simd::fft::alignUp32(pre.at + 2 * entries));

            // Every value against double-precision cosines and sines.
            const auto near = [](float got, double want)
            { return std::abs(got - want) <= 1e-7 * std::max(1.0, std::abs(want)); };
            const auto angle = [&](int64_t k) { return 2.0 * M_PI * double(k) / double(n); };
            if (order < 4)
            {
                // No split step: bins 0 .. N/4 - 1 as plain pairs.
                for (int64_t k = 0; k < quarter; ++k)
                {
                    // Here bin k is simply pair k, without the swapped neighbours, and bin 0 is
                    // stored.
                    EXPECT_TRUE(near(post.at[2 * k], 0.5 * std::cos(angle(k)))) << k;
                    EXPECT_TRUE(near(post.at[2 * k + 1], 0.5 - 0.5 * std::sin(angle(k)))) << k;
                    EXPECT_TRUE(near(pre.at[2 * k], std::cos(angle(k)))) << k;
                    EXPECT_TRUE(near(pre.at[2 * k + 1], -std::sin(angle(k)))) << k;
                }
                // The remaining checks assume the swapped layout that starts at bin 1, so small
                // orders stop here.
                continue;
            }
            const int64_t fineBins = twoLevel ? 1024 : quarter;
            for (int64_t k = 1; k <= fineBins; ++k)
            {
                const auto [at, second] = splitSlotOf(build, k);
                const double c = std::cos(angle(k)), s = std::sin(angle(k));
                // In the two-level form the split table holds the plain cosine and minus sine, as
                // the merge table does; the halving applies only to the full table.
                ASSERT_TRUE(near(post.at[at], twoLevel ? c : 0.5 * c)) << k;
                ASSERT_TRUE(near(post.at[at + second], twoLevel ? -s : 0.5 - 0.5 * s)) << k;
                ASSERT_TRUE(near(pre.at[at], c)) << k;
                ASSERT_TRUE(near(pre.at[at + second], -s)) << k;
                if (!twoLevel)
                {
                    // Exactly as copied from the sine table, rounded once.
                    EXPECT_EQ(post.at[at], 0.5f * sines[(quarter - k) * stride]);
                    EXPECT_EQ(post.at[at + second],
                              static_cast<float>(0.5 - 0.5 * double(sines[k * stride])));
                }
            }
            if (twoLevel)
                for (int64_t g = 0; g < n / 4096; ++g)
                {
                    // Coarse entries follow the 1024 fine pairs, at float 2048, and are plain
                    // pairs in every build, SSE3 included.
                    EXPECT_TRUE(near(post.at[2048 + 2 * g], std::cos(angle(1024 * g)))) << g;
                    EXPECT_TRUE(near(post.at[2048 + 2 * g + 1], -std::sin(angle(1024 * g)))) << g;
                }
            else
            {
                // Bin N/4 is exact: (0, 0) to split, (0, -1) to merge.
                const auto [at, second] = splitSlotOf(build, quarter);
                // The bits must be those of +0, which a cosine computed in double near pi / 2
                // would not give.
                EXPECT_EQ(bitsOf(post.at[at]), 0u);
                EXPECT_EQ(bitsOf(post.at[at + second]), 0u);
                EXPECT_EQ(bitsOf(pre.at[at]), 0u);
                EXPECT_EQ(pre.at[at + second], -1.0f);
            }

            // The record's tables are these, bit for bit.
            if (order >= 5)
            {
                Plan plan(build, order);
                ASSERT_EQ(plan.initStatus, statusOk);
                // Each entry is two floats, so 8 * entries bytes cover the table without the
                // padding behind it.
                EXPECT_EQ(std::memcmp(plan.record->realPostTwiddles, post.at, 8 * entries), 0);
                EXPECT_EQ(std::memcmp(plan.record->realPreTwiddles, pre.at, 8 * entries), 0);
                // The merge table lies as far behind the split table as the builder's returned end
                // does from its start, so the record reserves exactly the rounded size.
                EXPECT_EQ(reinterpret_cast<const char*>(plan.record->realPreTwiddles) -
                              reinterpret_cast<const char*>(plan.record->realPostTwiddles),
                          reinterpret_cast<const char*>(postEnd) -
                              reinterpret_cast<const char*>(post.at));
            }
        }
    }
}

TEST(SimdFftNamedTables, avxOrderEightSplitEntriesOfThePartsEdgeCase)
{
    const Build* avx = findBuild("Avx");
    ASSERT_FALSE(avx == nullptr) << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    TableBuffer post(256), pre(256);
    buildRealPostTwiddlesAvx(8, simdFftSineTable1024, 10, post.at);
    buildRealPreTwiddlesAvx(8, simdFftSineTable1024, 10, pre.at);
    // For 256 points bin k has its sine at index 4k and its cosine at 256 - 4k, so bin 2 uses 8
    // and 248, and bin 1 uses 4 and 252.
    const float c2 = simdFftSineTable1024[256 - 8], s2 = simdFftSineTable1024[8];
    const float c1 = simdFftSineTable1024[256 - 4], s1 = simdFftSineTable1024[4];
    EXPECT_EQ(post.at[0], 0.5f * c2);
    EXPECT_EQ(post.at[1], static_cast<float>(0.5 - 0.5 * double(s2)));
    EXPECT_EQ(post.at[2], 0.5f * c1);
    EXPECT_EQ(post.at[3], static_cast<float>(0.5 - 0.5 * double(s1)));
    EXPECT_EQ(bitsOf(pre.at[2 * 62]), 0u);
    EXPECT_EQ(pre.at[2 * 62 + 1], -1.0f);
}

TEST(SimdFftNamedTables, radixTwiddleBuilderFeedsTheRecord)
{
    for (const Build& build : builds())
        for (int order : {8, 12})
        {
            Plan plan(build, order);
            const float* sines = order > 10 ? orvale::simd::fft::alignUp32(plan.init->floats())
                                            : simdFftSineTable1024;
            // The radix tables belong to the complex transform of half the real length, one order
            // lower.
            const int c = order - 1;
            TableBuffer radix(size_t(2) << c);
            const float* end =
                realRoutinesOf(build).radixTwiddles(c, sines, order > 10 ? order : 10, radix.at);
            // The end covers 2 * 2^c floats, 256 at order 8, which is eight more than the values
            // compared below.
            EXPECT_EQ(end, radix.at + (size_t(2) << c)) << build.name;
            // The last eight floats are padding and stay out of the comparison: at order 8 it
            // covers 4 * 248 = 992 bytes.
            EXPECT_EQ(std::memcmp(plan.record->radixTwiddles, radix.at, 4 * ((2 << c) - 8)), 0)
                << build.name << " " << order;
        }
}
} // namespace
