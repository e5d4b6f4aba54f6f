// The data movers of the blocked transform: the swap lists and tile table,
// the swap-list bit reversal of every build against a scalar reference, the
// row gather and scatter, and the checked byte copies with their streaming
// decision on a processor put in by the test.

#include "SimdFftTestSupport.h"

#include "FftBlockTables.h"
#include "FftBlockedRoutines.h"
#include "FftCacheInfo.h"
#include "FftMoveKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

using namespace simdffttest;

namespace
{
// Checks the index tables first and then the routines that use them. The mover tests take a table
// of function pointers from movers(), one entry per available build, and compare each routine with
// plain scalar index arithmetic. Copies run between guarded blocks, so stray writes are seen as
// well as wrong bytes. The streaming tests replace the processor query by a fake whose answers
// come from global variables; these have to be set before each call that reads them.
TEST(SimdFftSwapList, tenBitListHasItsPairsZeroAndSelfReversedIndicesInPlace)
{
    std::vector<int32_t> list(1024 + 64, -1);
    int32_t* end = buildBitReverseSwapList(12, list.data());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(end) % 32, 0u);
    EXPECT_GE(end, list.data() + 1025);
    // The 2^10 indices of ten bits include 2^5 that equal their own reversal. The remaining 992
    // form 496 pairs, which fill the first part of the list.
    for (int e = 0; e < 992; e += 2)
    {
        // The smaller index comes first, so each pair appears once and its swap is not undone
        // later. Entries are stored times 4: index 1 reverses to 512 and gives the pair 4, 2048.
        EXPECT_LT(list[e], list[e + 1]);
        EXPECT_EQ(list[e + 1], 4 * reverseBits(list[e] / 4, 10)) << e;
    }
    // Zero reverses to itself and so cannot occur in a pair, which makes this entry a clear end of
    // the pairs.
    EXPECT_EQ(list[992], 0);
    for (int e = 993; e < 1024; ++e)
    {
        EXPECT_EQ(reverseBits(list[e] / 4, 10), list[e] / 4) << e;
        // The entry after the leading zero has no larger neighbour, so the zero is replaced by
        // 2^30 for this comparison.
        EXPECT_GT(list[e - 1] == 0 ? 1 << 30 : list[e - 1], list[e]) << "decreasing at " << e;
    }
    EXPECT_EQ(list[1024], 0);
    // Order 1 has nothing to swap: no entry is written and the pointer comes back unchanged.
    EXPECT_EQ(buildBitReverseSwapList(1, list.data()), list.data());
}

TEST(SimdFftSwapList, blockTableNamesEachTilesPartnerAndEndsWithTheTileSwapList)
{
    const int k = 17;
    std::vector<int32_t> table(32 + 1025 + 64, -1);
    // At order 17 the table starts with 2^(17 - 12) = 32 tile entries. Entry 1 holds 64 * 16 =
    // 1024, since 1 reversed in five bits is 16.
    buildBlockBitReverseTable(k, 6, table.data());
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(table[i], 64 * reverseBits(i, 5)) << i;
    std::vector<int32_t> list(1025 + 64);
    buildBitReverseSwapList(12, list.data());
    // The list for the inside of a tile follows directly, with its 1024 entries and the closing
    // zero.
    EXPECT_TRUE(std::equal(list.begin(), list.begin() + 1025, table.begin() + 32));
}

struct Mover
{
    const char* name;
    void (*reverse)(float*, int64_t, const int32_t*);
    void (*gather)(const float*, float*, int64_t, int64_t, int);
    void (*scatter)(float*, const float*, int64_t, int64_t, int, int);
    int (*copy)(const void*, void*, int);
    void* (*vectorCopy)(const void*, void*, int); // beneath copy, unchecked
    // 8 for AVX and 4 for SSE, the number of floats in one vector.
    int width;                                    // block-split group of the scatter's conversion
};

// Pairs each available build with its own routines; a name that is neither Avx nor Sse41 gets the
// Sse3 set.
std::vector<Mover> movers()
{
    std::vector<Mover> all;
    for (const Build& build : builds())
    {
        const std::string name = build.name;
        if (name == "Avx")
            all.push_back({"Avx", bitReverseTileAvx, gatherBlockColumnsAvx, scatterBlockColumnsAvx,
                           copyBytesAvx, copyBytesVectorAvx, 8});
        else if (name == "Sse41")
            all.push_back({"Sse41", fftBitReverseBySwapListSse41, fftGatherRowsSse41,
                           fftScatterRowsSse41, copyBytesSse41, copyBytesVectorSse41, 4});
        else
            all.push_back({"Sse3", fftBitReverseBySwapListSse3, fftGatherRowsSse3,
                           fftScatterRowsSse3, copyBytesSse3, copyBytesVectorSse3, 4});
    }
    return all;
}

TEST(SimdFftMovers, swapListReversalEqualsTheScalarReversalAtEveryAlignment)
{
    for (const Mover& mover : movers())
        for (int order = 2; order <= 18; ++order)
        {
            const int n = 1 << order;
            // The list has about a quarter as many entries as the data has complex values; the 64
            // more leave room for the end and its alignment.
            std::vector<int32_t> list((n / 4) + 64);
            buildBitReverseSwapList(order, list.data());
            for (int offset : {0, 2, 1}) // 16-, 8- and 4-byte aligned data
            {
                // Aligning moves the start by at most three floats and the offset by two more, so
                // eight spare floats are enough.
                std::vector<float> storage(2 * n + 8);
                float* data =
                    reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) &
                                             ~uintptr_t(15)) +
                    offset;
                // Each float holds its own position, so a wrong value tells where it came from.
                // The largest is below 2^19, which a float holds exactly.
                for (int i = 0; i < 2 * n; ++i)
                    data[i] = static_cast<float>(i);
                mover.reverse(data, n, list.data());
                bool same = true;
                for (int t = 0; t < n && same; ++t)
                {
                    // Reversing twice gives the index back, so position t must hold what stood at
                    // r, with real and imaginary part still together.
                    const int64_t r = reverseBits(t, order);
                    same = data[2 * t] == 2 * r && data[2 * t + 1] == 2 * r + 1;
                }
                EXPECT_TRUE(same) << mover.name << " order " << order << " offset " << offset;
            }
        }
}

TEST(SimdFftMovers, gatherAndScatterMoveRowsAndScatterInterleavesOnRequest)
{
    for (const Mover& mover : movers())
    {
        // A stride of 40 complex values over rows of 16 leaves a gap of 24, in which a row that
        // runs too far would be noticed.
        const int rows = 5, columns = 16, stride = 40;
        std::vector<float> array(2 * rows * stride + 8, -1.0f);
        for (size_t i = 0; i < array.size(); ++i)
            array[i] = static_cast<float>(i);
        alignas(32) float work[2 * rows * columns];
        // Starting two floats in puts the array off the vector boundary, while the work buffer is
        // aligned to 32 bytes.
        mover.gather(array.data() + 2, work, stride, rows, columns);
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < 2 * columns; ++k)
                ASSERT_EQ(work[2 * r * columns + k], array[2 + 2 * r * stride + k]) << mover.name;

        // Only the value 1 asks for the conversion; 0 and 2 both have to give a plain copy.
        for (int interleave : {0, 1, 2})
        {
            std::vector<float> out(array.size(), -7.0f);
            mover.scatter(out.data() + 2, work, stride, rows, columns, interleave);
            for (size_t i = 0; i < out.size(); ++i)
            {
                const int64_t at = static_cast<int64_t>(i) - 2;
                const int64_t r = at / (2 * stride), k = at % (2 * stride);
                // Floats before the start, behind the last row or in the gaps must keep their fill
                // value. Negative positions need their own test, because division rounds them
                // toward row 0.
                if (at < 0 || r >= rows || k >= 2 * columns)
                {
                    ASSERT_EQ(out[i], -7.0f) << mover.name << " wrote outside at " << i;
                    continue;
                }
                float want = work[2 * r * columns + k];
                if (interleave == 1)
                {
                    // Value v of a group of w: real part at 2v, imaginary at 2v+1.
                    const int64_t group = k / (2 * mover.width), v = (k / 2) % mover.width;
                    // With a width of 4, output float 5 is the imaginary part of value 2, which
                    // the work buffer holds at 4 + 2 = 6, behind the four real parts of the group.
                    want =
                        work[2 * r * columns + group * 2 * mover.width + (k % 2) * mover.width + v];
                }
                ASSERT_EQ(out[i], want) << mover.name << " interleave " << interleave;
            }
        }
    }
}

TEST(SimdFftCopy, refusesNullPointersAndCountsBelowOneWithoutWriting)
{
    for (const Mover& mover : movers())
    {
        char src[4] = {1, 2, 3, 4}, dst[4] = {};
        EXPECT_EQ(mover.copy(nullptr, dst, 4), statusNullPointer) << mover.name;
        EXPECT_EQ(mover.copy(src, nullptr, 4), statusNullPointer) << mover.name;
        EXPECT_EQ(mover.copy(src, dst, 0), statusBadLength) << mover.name;
        EXPECT_EQ(mover.copy(src, dst, -3), statusBadLength) << mover.name;
        EXPECT_EQ(dst[0], 0);
        // One byte is the smallest valid count, and the byte next to it must stay as it was.
        EXPECT_EQ(mover.copy(src, dst, 1), statusOk);
        EXPECT_EQ(dst[0], 1);
        EXPECT_EQ(dst[1], 0);
    }
}

/** Copies count bytes at the given offsets past 32-byte boundaries inside
    guarded blocks, by the checked copy or the vector copy beneath it; true
    when exactly those bytes changed. */
bool copiesExactly(const Mover& mover, int count, int srcOffset, int dstOffset, bool vector = false)
{
    // Both blocks are guarded, so a write in front of or behind either one is found.
    GuardedBlock src(static_cast<size_t>(count), srcOffset),
        dst(static_cast<size_t>(count), dstOffset);
    auto* s = static_cast<unsigned char*>(src.data());
    auto* d = static_cast<unsigned char*>(dst.data());
    for (int i = 0; i < count; ++i)
    {
        // The step of 7 is odd, so the pattern repeats only after 256 bytes and a copy shifted by
        // less than that does not match.
        s[i] = static_cast<unsigned char>(i * 7 + 3);
        d[i] = 0;
    }
    // The two functions report success differently: the vector copy returns the destination, the
    // checked copy a status.
    if (vector ? mover.vectorCopy(s, d, count) != d : mover.copy(s, d, count) != statusOk)
        return false;
    return std::memcmp(s, d, static_cast<size_t>(count)) == 0 && dst.guardsIntact() &&
           src.guardsIntact();
}

TEST(SimdFftCopy, copiesExactlyTheCountAtEveryAlignment)
{
    for (const Mover& mover : movers())
    {
        for (int count = 1; count <= 300; ++count)
            for (int so = 0; so < 16; so += 3)
                for (int d = 0; d < 16; d += 5)
                    ASSERT_TRUE(copiesExactly(mover, count, so, d))
                        << mover.name << " " << count << " " << so << " " << d;
        // Sizes at, just below or just above powers of two, where a copy routine may change its
        // method, with both ends misaligned.
        for (int count : {4095, 32767, 32768, 262143, 524288, 1048577})
            EXPECT_TRUE(copiesExactly(mover, count, 4, 9)) << mover.name << " " << count;
    }
}

TEST(SimdFftCopy, vectorCopiesCopyExactlyTheCountAtEveryAlignmentAndNothingBelowOne)
{
    for (const Mover& mover : movers())
    {
        for (int count = 1; count <= 300; ++count)
            for (int so = 0; so < 16; so += 3)
                for (int d = 0; d < 16; d += 5)
                    ASSERT_TRUE(copiesExactly(mover, count, so, d, true))
                        << mover.name << " " << count << " " << so << " " << d;
        for (int count : {4095, 32767, 32768, 262143, 262145, 524288, 1048577})
            EXPECT_TRUE(copiesExactly(mover, count, 4, 9, true)) << mover.name << " " << count;
        if (std::string(mover.name) == "Avx")
            continue; // the vector library's copy, which takes counts of at least 1
        // The source starts with non-zero bytes and the destination is all zero, so even one
        // copied byte lowers the count of zeros.
        char src[80] = {1, 2, 3}, dst[80] = {};
        for (int count : {0, -1, -64})
        {
            EXPECT_EQ(mover.vectorCopy(src, dst, count), dst) << mover.name;
            EXPECT_EQ(std::count(dst, dst + 80, 0), 80) << mover.name << " " << count;
        }
    }
}

// A processor of the test's making for the cache probe.
uint32_t fakeVendor[3];
uint32_t fakeLeaf2[4];
uint32_t fakeCores = 1;

// Answers like the CPUID instruction. Leaf 0 gives the highest leaf and the vendor name in EBX,
// EDX, ECX order, which is why regs[3] is filled before regs[2]. Leaf 4 keeps the core count less
// one from bit 26 up. Other leaves read as zero.
void fakeProcessor(uint32_t leaf, uint32_t, uint32_t regs[4])
{
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (leaf == 0)
    {
        regs[0] = 4;
        regs[1] = fakeVendor[0];
        regs[3] = fakeVendor[1];
        regs[2] = fakeVendor[2];
    }
    else if (leaf == 2)
        std::memcpy(regs, fakeLeaf2, sizeof(fakeLeaf2));
    else if (leaf == 4)
        regs[0] = (fakeCores - 1) << 26;
}

void setVendor(const char* name)
{
    // Exactly twelve bytes are copied, without the terminator, so a name has to be at least that
    // long.
    std::memcpy(fakeVendor, name, 12);
}

class CacheProbe : public testing::Test
{
protected:
    // The source is global, so TearDown has to take the fake out again or later tests would see
    // it.
    void SetUp() override { orvale::simd::fft::setProcessorInfoSourceForTesting(fakeProcessor); }
    void TearDown() override { orvale::simd::fft::setProcessorInfoSourceForTesting(nullptr); }
};

TEST_F(CacheProbe, largestListedDescriptorGivesTheSizeOnIntelOnly)
{
    using orvale::simd::fft::cacheBytesForStreaming;
    // The lowest byte of EAX is the iteration count and holds no descriptor. A result of 0 means
    // that no usable cache size was found.
    const struct
    {
        const char* vendor;
        uint32_t eax, ebx, cores;
        bool perCore;
        int64_t want;
    } table[] = {
        {"GenuineIntel", 0x00004301u, 0, 1, false, 512 * 1024},           // 0x43: 512 KiB
        {"GenuineIntel", 0x00434401u, 0, 1, false, 1024 * 1024},          // 0x44 listed before 0x43
        {"GenuineIntel", 0x00004301u, 0x000000ECu, 1, false, 24 << 20},   // EBX's 0xEC is largest
        {"GenuineIntel", 0x00004301u, 0x800000ECu, 1, false, 512 * 1024}, // bit 31: EBX ignored
        {"GenuineIntel", 0x00004302u, 0, 1, false, 0},                    // iteration count not 1
        {"GenuineIntel", 0x00000001u, 0, 1, false, 0},                    // no descriptor
        {"GenuineIntel", 0x00004301u, 0, 2, true, 256 * 1024},            // shared by two cores
        {"AuthenticAMD", 0x00004301u, 0, 1, false, 0},
    };
    for (const auto& row : table)
    {
        // The probe reads these globals when called, so the whole fake has to be in place before
        // the expectation.
        setVendor(row.vendor);
        fakeLeaf2[0] = row.eax;
        fakeLeaf2[1] = row.ebx;
        fakeLeaf2[2] = fakeLeaf2[3] = 0;
        fakeCores = row.cores;
        EXPECT_EQ(cacheBytesForStreaming(row.perCore), row.want) << row.vendor << " " << row.eax;
    }
}

TEST_F(CacheProbe, streamingCopiesStayExactAroundTheLimits)
{
    // A 512 KiB cache: the SSE4.1 copy streams from 1 MiB, the SSE3 copy,
    // sharing the cache between two cores, from 512 KiB.
    setVendor("GenuineIntel");
    fakeLeaf2[0] = 0x00004301u;
    fakeLeaf2[1] = fakeLeaf2[2] = fakeLeaf2[3] = 0;
    fakeCores = 2;
    // The counts lie just below, at and just above both limits, and the last one adds a long
    // stretch with an uneven tail. The destination is tried on the boundary and four bytes past
    // it.
    for (const Mover& mover : movers())
        for (int count : {524287, 524288, 524303, 1048575, 1048576, 1048576 + 262144 + 5})
            for (int d : {0, 4})
            {
                EXPECT_TRUE(copiesExactly(mover, count, 3, d)) << mover.name << " " << count;
                EXPECT_TRUE(copiesExactly(mover, count, 0, d, true)) << mover.name << " " << count;
            }
}

// The SSE builds' settings of the streaming decision, beside a build that
// never streams.
struct StreamsFromOneMiB
{
    static constexpr int copyStreamingFrom = 1048576;
    static constexpr bool copyCachePerCore = false;
};
struct StreamsFromHalfMiBPerCore
{
    static constexpr int copyStreamingFrom = 524288;
    static constexpr bool copyCachePerCore = true;
};
struct NeverStreams
{
    // Zero switches streaming off altogether; it does not mean from the first byte on.
    static constexpr int copyStreamingFrom = 0;
    static constexpr bool copyCachePerCore = false;
};

// A copy streams once it reaches both the build's threshold and half the cache. With 6 MiB shared
// by two cores, the per-core build counts 3 MiB and streams from 1572864 bytes, while the other
// build counts all 6 MiB and waits until 3 MiB.
TEST_F(CacheProbe, copiesStreamFromHalfTheCacheAndTheBuildsOwnThreshold)
{
    using orvale::simd::fft::copyStreams;
    const struct
    {
        const char* vendor;
        uint32_t eax; // leaf 2 descriptor: 0x43 is 512 KiB, 0x44 1 MiB, 0x4E 6 MiB
        int cores;
        int64_t bytes;
        // The results expected of StreamsFromOneMiB and StreamsFromHalfMiBPerCore, in that order.
        bool oneMiB, halfMiBPerCore;
    } table[] = {
        // 512 KiB on one core: half the cache is below both thresholds.
        {"GenuineIntel", 0x00004301u, 1, 524287, false, false},
        {"GenuineIntel", 0x00004301u, 1, 524288, false, true},
        {"GenuineIntel", 0x00004301u, 1, 1048576, true, true},
        // 6 MiB: half the cache decides above the thresholds.
        {"GenuineIntel", 0x00004E01u, 1, 2 * 1048576, false, false},
        {"GenuineIntel", 0x00004E01u, 1, 3 * 1048576, true, true},
        // Shared by two cores: only the per-core build halves the cache.
        {"GenuineIntel", 0x00004E01u, 2, 1572864, false, true},
        // No known cache: never.
        {"AuthenticAMD", 0x00004301u, 1, 64 * 1048576, false, false},
    };
    for (const auto& row : table)
    {
        setVendor(row.vendor);
        fakeLeaf2[0] = row.eax;
        fakeLeaf2[1] = fakeLeaf2[2] = fakeLeaf2[3] = 0;
        // Set for each row, because the count left by the row before would otherwise change the
        // per-core result.
        fakeCores = row.cores;
        EXPECT_EQ(copyStreams<StreamsFromOneMiB>(row.bytes), row.oneMiB)
            << row.vendor << " " << row.eax << " " << row.bytes;
        EXPECT_EQ(copyStreams<StreamsFromHalfMiBPerCore>(row.bytes), row.halfMiBPerCore)
            << row.vendor << " " << row.eax << " " << row.cores << " " << row.bytes;
        // Has to hold for every row, including those in which both other builds stream.
        EXPECT_FALSE(copyStreams<NeverStreams>(row.bytes));
    }
}
} // namespace
