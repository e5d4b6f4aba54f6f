/*
 * Runs the SSE3 dot kernels with double, 32-bit and 64-bit integer results on data whose exact
 * answer a plain loop or dotsOf can give. Where the data is integral and no sum rounds, only a
 * wrong pairing, sign or tail can fail. Separate tests then fix what exact data can't show: the
 * order of rounded additions, the rounding and saturation of scaled results, and the widening of
 * 16-bit products. The scaled tests change the thread's SSE control register and put it back
 * before they check.
 */
#include "ExactDots.h"
#include "KernelExports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>
#include <xmmintrin.h>

namespace
{

/** Integer values small enough that every product and sum is exact in
    double, so any dealing gives the exact dot product. */
std::vector<double> integers(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> u(-1000, 1000);
    std::vector<double> v(static_cast<size_t>(n));
    for (double& x : v)
        x = u(rng);
    return v;
}

// Float holds every integer up to 1000 exactly, so the float and double kernels see the same
// numbers and share one set of expected sums.
template <typename T>
std::vector<T> as(const std::vector<double>& v)
{
    return std::vector<T>(v.begin(), v.end());
}

// The furthest read is element 2n + 2, at offset 3 with complex data, inside the 2n + 8 values.
// Sums can reach 80 million, beyond the 2^24 up to which float holds every integer, so a kernel
// that summed in float could fail here.
TEST(SimdDotFamily, exactOnIntegerDataForEveryLengthAndOffset)
{
    for (int n = 1; n <= 40; ++n)
        for (int offA : {0, 1, 2, 3})
            for (int offB : {0, 1, 2})
            {
                const std::vector<double> x = integers(2 * n + 8, n),
                                          y = integers(2 * n + 8, n + 99);
                // One pass builds all five sums by reading the same values in two ways: as reals
                // for real and as the first factor of mixed, and as (re, im) pairs elsewhere.
                double real = 0, complexRe = 0, complexIm = 0, mixedRe = 0, mixedIm = 0;
                for (int i = 0; i < n; ++i)
                {
                    real += x[offA + i] * y[offB + i];
                    const double ar = x[offA + 2 * i], ai = x[offA + 2 * i + 1];
                    const double br = y[offB + 2 * i], bi = y[offB + 2 * i + 1];
                    complexRe += ar * br - ai * bi;
                    complexIm += ar * bi + ai * br;
                    mixedRe += x[offA + i] * br;
                    mixedIm += x[offA + i] * bi;
                }
                const std::vector<float> xf = as<float>(x), yf = as<float>(y);
                double out[2];
                dotF32ToF64Sse3(xf.data() + offA, yf.data() + offB, n, out);
                EXPECT_EQ(out[0], real) << "dotF32ToF64 n " << n;
                dotF64Sse3(x.data() + offA, y.data() + offB, n, out);
                EXPECT_EQ(out[0], real) << "dotF64 n " << n << " offsets " << offA << offB;
                dotC32ToC64Sse3(xf.data() + offA, yf.data() + offB, n, out);
                EXPECT_EQ(out[0], complexRe);
                EXPECT_EQ(out[1], complexIm);
                dotC64Sse3(x.data() + offA, y.data() + offB, n, out);
                EXPECT_EQ(out[0], complexRe);
                EXPECT_EQ(out[1], complexIm);
                dotF32C32ToC64Sse3(xf.data() + offA, yf.data() + offB, n, out);
                EXPECT_EQ(out[0], mixedRe) << "dotF32C32ToC64 n " << n;
                EXPECT_EQ(out[1], mixedIm);
                dotF64C64Sse3(x.data() + offA, y.data() + offB, n, out);
                EXPECT_EQ(out[0], mixedRe) << "dotF64C64 n " << n;
                EXPECT_EQ(out[1], mixedIm);
            }
}

// Squares i in each kernel: i times i is -1, while conjugating one factor would give +1.
TEST(SimdDotFamily, complexProductsAreNotConjugated)
{
    const float a[2] = {0.0f, 1.0f}, b[2] = {0.0f, 1.0f};
    const double ad[2] = {0.0, 1.0}, bd[2] = {0.0, 1.0};
    double out[2];
    dotC32ToC64Sse3(a, b, 1, out);
    EXPECT_EQ(out[0], -1.0);
    EXPECT_EQ(out[1], 0.0);
    dotC64Sse3(ad, bd, 1, out);
    EXPECT_EQ(out[0], -1.0);
    EXPECT_EQ(out[1], 0.0);
}

// Where the sums round, the stated dealing decides the bits.
TEST(SimdDotFamily, theStatedDealingDecidesRoundedSums)
{
    const double big = 9007199254740992.0; // 2^53: adding 1 is lost
    // dotF32ToF64, n = 7: (P0 + Q0) + (P1 + Q1) with the seventh product in Q0.
    const float a[7] = {16777216.0f, 1, 1, 1, 1, 1, 1};
    const float b[7] = {536870912.0f, 1, 1, 1, 1, 1, 1}; // 2^24 * 2^29 = 2^53
    double out[2];
    // Adding from left to right would lose every 1 and give 2^53. Doubles are 2 apart above 2^53,
    // so the last step, 2^53 + 2 + 3, is a tie between +4 and +6 and goes to the even +4.
    dotF32ToF64Sse3(a, b, 7, out);
    // P0 = 2^53 + 1 -> 2^53; Q0 = 1 + 1 = 2; P1 = 2, Q1 = 1: 2^53 + 2 + 3 -> 2^53 + 4.
    EXPECT_EQ(out[0], big + 4.0);

    // dotF64, both aligned, n = 8: W0 = (A0.0 + A1.0) + (A2.0 + A3.0) with 2^53 in A0 lane 0.
    alignas(16) const double x[8] = {big, 1, 1, 1, 1, 1, 1, 1};
    // The expected bits belong to the dealing for two aligned inputs, so both arrays must keep
    // their alignas.
    alignas(16) const double ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    dotF64Sse3(x, ones, 8, out);
    // W0 = (2^53 + 1) + 2 -> 2^53 + 2; W1 = 4; result 2^53 + 6.
    EXPECT_EQ(out[0], big + 6.0);
}

TEST(SimdDotFamily, scaledIntegerDotsRoundToNearestEvenAndSaturateUnderAnyCallerRounding)
{
    const std::int32_t five[1] = {5}, seven[1] = {7}, one[1] = {1}, big[1] = {2147483647};
    const double half = 0.5, two = 2.0;
    // The two rounding-control bits of MXCSR: nearest, down, up and toward zero.
    for (unsigned rounding : {0x0000u, 0x2000u, 0x4000u, 0x6000u})
    {
        // Everything up to the restore only stores results. The checks come after it, so the test
        // library never runs under the changed rounding.
        const unsigned saved = _mm_getcsr();
        // 0x1F80 masks all floating-point exceptions, so an inexact or overflowing conversion sets
        // a flag and doesn't trap.
        _mm_setcsr(0x1F80u | rounding);
        std::int32_t out = 0;
        dotScaledS32Sse3(five, one, 1, &out, &half);
        const std::int32_t fromFive = out;
        dotScaledS32Sse3(seven, one, 1, &out, &half);
        const std::int32_t fromSeven = out;
        dotScaledS32Sse3(big, one, 1, &out, &two);
        const std::int32_t saturated = out;
        const unsigned after = _mm_getcsr();
        _mm_setcsr(saved);
        EXPECT_EQ(fromFive, 2) << "2.5 to even, rounding " << rounding;
        EXPECT_EQ(fromSeven, 4) << "3.5 to even, rounding " << rounding;
        EXPECT_EQ(saturated, 2147483647) << rounding;
        // Only the rounding bits are compared, because the conversions may leave sticky exception
        // flags behind.
        EXPECT_EQ(after & 0x6000u, rounding) << "the caller's rounding comes back";
    }
    const std::int32_t i[2] = {0, 1};
    const double unit = 1.0;
    std::int32_t pair[2];
    dotScaledCS32Sse3(i, i, 1, pair, &unit);
    EXPECT_EQ(pair[0], -1);
    EXPECT_EQ(pair[1], 0);
}

// Only the first input moves, so the two pointers take different relative alignments. The furthest
// read, element 84, lies within the 100 values. For the 32-bit pairs a sum is at most 40 times 2
// times 9 million, 720 million, so saturation can't hide a wrong one.
TEST(SimdDotFamily, integerDotsAreExactAtEveryLengthAndOffset)
{
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> small(-3000, 3000), wide(-32768, 32767);
    std::vector<std::int32_t> a32(100), b32(100);
    std::vector<std::int16_t> a16(100), b16(100);
    for (int i = 0; i < 100; ++i)
    {
        a32[i] = small(rng);
        b32[i] = small(rng);
        a16[i] = static_cast<std::int16_t>(wide(rng));
        b16[i] = static_cast<std::int16_t>(wide(rng));
    }
    const double unit = 1.0;
    for (int n = 1; n <= 40; ++n)
        for (int off : {0, 1, 2, 3, 5})
        {
            const auto d32 = simdtest::dotsOf<long long>(a32.data() + off, b32.data(), n);
            const auto d16 = simdtest::dotsOf<long long>(a16.data() + off, b16.data(), n);
            const long long s16s32 =
                simdtest::dotsOf<long long>(a16.data() + off, b32.data(), n).real;
            std::int32_t one32 = 0, two32[2];
            dotScaledS32Sse3(a32.data() + off, b32.data(), n, &one32, &unit);
            EXPECT_EQ(one32, d32.real) << "n " << n;
            dotScaledS32CS32Sse3(a32.data() + off, b32.data(), n, two32, &unit);
            EXPECT_EQ(two32[0], d32.mixedRe);
            EXPECT_EQ(two32[1], d32.mixedIm);
            dotScaledCS32Sse3(a32.data() + off, b32.data(), n, two32, &unit);
            EXPECT_EQ(two32[0], d32.complexRe);
            EXPECT_EQ(two32[1], d32.complexIm);
            dotScaledS16S32Sse3(a16.data() + off, b32.data(), n, &one32, &unit);
            EXPECT_EQ(one32, s16s32) << "n " << n << " offset " << off;
            std::int64_t one64 = 0, two64[2];
            dotS16ToS64Sse3(a16.data() + off, b16.data(), n, &one64);
            EXPECT_EQ(one64, d16.real);
            // Takes the same pointers as the call before it, so both kernels must reach one sum at
            // every offset.
            dotS16ToS64NoPeelSse3(a16.data() + off, b16.data(), n, &one64);
            EXPECT_EQ(one64, d16.real);
            dotS16CS16ToCS64Sse3(a16.data() + off, b16.data(), n, two64);
            EXPECT_EQ(two64[0], d16.mixedRe);
            EXPECT_EQ(two64[1], d16.mixedIm);
            dotCS16ToCS64Sse3(a16.data() + off, b16.data(), n, two64);
            EXPECT_EQ(two64[0], d16.complexRe);
            EXPECT_EQ(two64[1], d16.complexIm);
        }
    // Each product is 2^30, and two of them already make 2^31, one more than a signed 32-bit lane
    // holds. Sixteen make 2^34, the expected value. All 17 elements are equal, so starting one
    // later changes only the alignment.
    std::vector<std::int16_t> lowest(17, -32768);
    std::int64_t out = 0;
    dotS16ToS64Sse3(lowest.data() + 1, lowest.data(), 16, &out);
    EXPECT_EQ(out, 17179869184LL);
    dotS16ToS64NoPeelSse3(lowest.data(), lowest.data() + 1, 16, &out);
    EXPECT_EQ(out, 17179869184LL);
}

} // namespace
