/*
 * Compares exported 16-bit norm and dot product kernels with sums computed in 64 bits. The norms
 * of three builds are wrapped into one table of callables with a common result type, so the same
 * loops can test them side by side. Named pairs of arrays supply the input, and tests slide a
 * start offset and a count over them to reach the kernels' heads and tails. A separate test uses
 * long constant arrays to check that the sum of differences does not wrap.
 */
#include "ExactDots.h"
#include "KernelExports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

// The 16-bit norms of every build and the SSE3 build's exact 16-bit dot
// products against plain 64-bit integer loops, on the values that stress
// their vector forms: -32768 everywhere (the multiply-add's one pair sum of
// 2^31, the negate that stays 0x8000), the largest differences, and random
// values, at every count up to 40 and every start in a 16-byte block; and the
// L1 norm of differences far beyond the 262,144 elements that 32-bit lanes
// could hold.

namespace
{

using S16 = std::int16_t;

/** One pattern of two arrays, long enough for 40 complex values at offset 7. */
struct Pattern
{
    const char* name;
    std::vector<S16> a, b;
};

std::vector<Pattern> patterns()
{
    // The furthest read is 40 complex values from offset 7, which ends at 7 + 80 = 87, so 96 is
    // enough. A larger count or offset in the tests needs a larger size here.
    const size_t size = 96;
    // The fixed seed gives both tests that call this function the same random arrays, and a
    // failure can be repeated.
    std::mt19937 rng(1116);
    std::uniform_int_distribution<int> u(-32768, 32767);
    std::vector<S16> randomA(size), randomB(size), alternating(size), highest(size, 32767);
    for (size_t i = 0; i < size; ++i)
    {
        randomA[i] = static_cast<S16>(u(rng));
        randomB[i] = static_cast<S16>(u(rng));
        alternating[i] = static_cast<S16>(i % 2 ? 32767 : -32768);
    }
    const std::vector<S16> lowest(size, -32768);
    // Two values of -32768 give squares that add up to 2^31, one more than a signed 32-bit lane
    // holds. The pairs with 32767 give differences of 65535 in either sign, which do not fit 16
    // bits.
    return {{"all -32768", lowest, lowest},
            {"-32768 against 32767", lowest, highest},
            {"32767 against -32768", highest, lowest},
            {"alternating extremes", alternating, lowest},
            {"random", randomA, randomB}};
}

// Takes a widened value, so that -32768 becomes 32768, which has no 16-bit form.
long long magnitude(long long x)
{
    return x < 0 ? -x : x;
}

/** Each 16-bit norm of one build, its result widened to 64 bits. */
struct NormSet
{
    const char* name;
    // std::function hides the differing result pointers of the kernels behind one signature.
    std::function<long long(const S16*, int)> inf, l1, squares;
    std::function<long long(const S16*, const S16*, int)> infDiff, l1Diff, squaresDiff;
};

std::vector<NormSet> normSets()
{
    EXPECT_TRUE(__builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("avx"))
        << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    // Written out rather than passed through the helper below, because this build's L1 norm stores
    // an unsigned 32-bit result where the other two store a signed one.
    NormSet sse3{"SSE3",
                 [](const S16* p, int n)
                 {
                     std::uint32_t r;
                     infNormS16Sse3(p, n, &r);
                     return static_cast<long long>(r);
                 },
                 [](const S16* p, int n)
                 {
                     std::uint32_t r;
                     l1NormS16Sse3(p, n, &r);
                     return static_cast<long long>(r);
                 },
                 [](const S16* p, int n)
                 {
                     std::int64_t r;
                     sumSquaresS16Sse3(p, n, &r);
                     return static_cast<long long>(r);
                 },
                 [](const S16* a, const S16* b, int n)
                 {
                     std::uint64_t r;
                     infNormDiffS16Sse3(a, b, n, &r);
                     return static_cast<long long>(r);
                 },
                 [](const S16* a, const S16* b, int n)
                 {
                     std::int64_t r;
                     l1NormDiffS16Sse3(a, b, n, &r);
                     return static_cast<long long>(r);
                 },
                 [](const S16* a, const S16* b, int n)
                 {
                     std::int64_t r;
                     sumSquaresDiffS16Sse3(a, b, n, &r);
                     return static_cast<long long>(r);
                 }};
    // Builds the set for kernels that share result types. Its parameters are deduced, so the order
    // of the arguments matters: the last two kernels both store 64-bit results, and exchanging
    // them would still compile.
    auto wide = [](const char* name, auto inf, auto l1, auto squares, auto infDiff, auto l1Diff,
                   auto squaresDiff)
    {
        return NormSet{name,
                       [inf](const S16* p, int n)
                       {
                           std::uint32_t r;
                           inf(p, n, &r);
                           return static_cast<long long>(r);
                       },
                       [l1](const S16* p, int n)
                       {
                           std::int32_t r;
                           l1(p, n, &r);
                           // Going through the unsigned type keeps the bits and extends with
                           // zeros: a stored 0x80000000 reads as 2147483648 and not as a negative
                           // number.
                           return static_cast<long long>(static_cast<std::uint32_t>(r));
                       },
                       [squares](const S16* p, int n)
                       {
                           std::int64_t r;
                           squares(p, n, &r);
                           return static_cast<long long>(r);
                       },
                       [infDiff](const S16* a, const S16* b, int n)
                       {
                           std::uint64_t r;
                           infDiff(a, b, n, &r);
                           return static_cast<long long>(r);
                       },
                       [l1Diff](const S16* a, const S16* b, int n)
                       {
                           std::int64_t r;
                           l1Diff(a, b, n, &r);
                           return static_cast<long long>(r);
                       },
                       [squaresDiff](const S16* a, const S16* b, int n)
                       {
                           std::int64_t r;
                           squaresDiff(a, b, n, &r);
                           return static_cast<long long>(r);
                       }};
    };
    return {sse3,
            wide("SSE4.1", normInfInt16Sse41, normL1Int16Sse41, sumSquaresInt16Sse41,
                 normInfDiffInt16Sse41, normL1DiffInt16Sse41, sumSquaresDiffInt16Sse41),
            wide("AVX", normInfInt16Avx, normL1Int16Avx, sumSquaresInt16Avx, normInfDiffInt16Avx,
                 normL1DiffInt16Avx, sumSquaresDiffInt16Avx)};
}

TEST(SimdIntegerNorms, everyBuildGivesTheExactNormsOfExtremeAndRandomValues)
{
    for (const Pattern& pattern : patterns())
        for (const NormSet& norms : normSets())
            for (int offset = 0; offset < 8; ++offset)
                for (int n = 1; n <= 40; ++n)
                {
                    // The build, pattern, count and offset are attached to a failure, as the
                    // expectations below do not print them.
                    SCOPED_TRACE(::testing::Message() << norms.name << " " << pattern.name << " n "
                                                      << n << " offset " << offset);
                    const S16* a = pattern.a.data() + offset;
                    const S16* b = pattern.b.data() + offset;
                    // Both start at the opposite end of the range, so the first element replaces
                    // them whatever its value.
                    long long low = 32767, high = -32768, l1 = 0, squares = 0;
                    long long infDiff = 0, l1Diff = 0, squaresDiff = 0;
                    for (int i = 0; i < n; ++i)
                    {
                        // Widened before subtracting. The largest difference is 65535 and its
                        // square 4,294,836,225, beyond a signed 32-bit integer.
                        const long long d = static_cast<long long>(b[i]) - a[i];
                        low = std::min<long long>(low, a[i]);
                        high = std::max<long long>(high, a[i]);
                        l1 += magnitude(a[i]);
                        squares += static_cast<long long>(a[i]) * a[i];
                        infDiff = std::max(infDiff, magnitude(d));
                        l1Diff += magnitude(d);
                        squaresDiff += d * d;
                    }
                    // The largest magnitude belongs to the lowest or the highest value. With
                    // alternating extremes these are -32768 and 32767, and the norm is 32768.
                    EXPECT_EQ(std::max(magnitude(low), magnitude(high)), norms.inf(a, n));
                    // The mask matches a result kept in 32 bits. At most 40 * 32768 = 1,310,720 is
                    // reached here, so it changes nothing at these counts.
                    EXPECT_EQ(l1 & 0xFFFFFFFFll, norms.l1(a, n));
                    EXPECT_EQ(squares, norms.squares(a, n));
                    EXPECT_EQ(infDiff, norms.infDiff(a, b, n));
                    EXPECT_EQ(l1Diff, norms.l1Diff(a, b, n));
                    EXPECT_EQ(squaresDiff, norms.squaresDiff(a, b, n));
                }
}

TEST(SimdIntegerNorms, l1NormOfDifferencesStaysExactBeyondWhatThirtyTwoBitLanesHold)
{
    // Every difference is 65535: 32-bit lanes taking two per vector would
    // wrap after 262,144 elements.
    const int longest = 600003;
    const std::vector<S16> a(longest, 32767), b(longest, -32768);
    for (const NormSet& norms : normSets())
        for (int n : {262143, 262144, 262145, 262144 + 8, 524288 + 7, longest})
            EXPECT_EQ(65535ll * n, norms.l1Diff(a.data(), b.data(), n)) << norms.name << " n " << n;
}

TEST(SimdIntegerDots, exactSixteenBitDotsEqualIntegerLoopsOnExtremeAndRandomValues)
{
    for (const Pattern& pattern : patterns())
        for (int offset = 0; offset < 8; ++offset)
            for (int n = 1; n <= 40; ++n)
            {
                SCOPED_TRACE(::testing::Message()
                             << pattern.name << " n " << n << " offset " << offset);
                const S16* a = pattern.a.data() + offset;
                // The two starts move in opposite directions and differ by 7 - 2 * offset, an odd
                // number, so the arrays are not read from the same offset. Neither offset exceeds
                // 7, which keeps the reads inside the 96 values.
                const S16* b = pattern.b.data() + 7 - offset;
                // Summed in 64 bits, since 40 products of -32768 with itself already give 40 *
                // 2^30 = 42,949,672,960.
                const auto d = simdtest::dotsOf<long long>(a, b, n);
                std::int64_t one = 0, two[2] = {0, 0};
                dotS16ToS64Sse3(a, b, n, &one);
                EXPECT_EQ(d.real, one);
                dotS16ToS64NoPeelSse3(a, b, n, &one);
                EXPECT_EQ(d.real, one);
                // The complex results are stored with the real part first and the imaginary part
                // second.
                dotS16CS16ToCS64Sse3(a, b, n, two);
                EXPECT_EQ(d.mixedRe, two[0]);
                EXPECT_EQ(d.mixedIm, two[1]);
                dotCS16ToCS64Sse3(a, b, n, two);
                EXPECT_EQ(d.complexRe, two[0]);
                EXPECT_EQ(d.complexIm, two[1]);
            }
}

} // namespace
