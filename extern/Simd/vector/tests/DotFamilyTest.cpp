#include "KernelExports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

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

template <typename T>
std::vector<T> as(const std::vector<double>& v)
{
    return std::vector<T>(v.begin(), v.end());
}

TEST(SimdDotFamily, exactOnIntegerDataForEveryLengthAndOffset)
{
    for (int n = 1; n <= 40; ++n)
        for (int offA : {0, 1, 2, 3})
            for (int offB : {0, 1, 2})
            {
                const std::vector<double> x = integers(2 * n + 8, n),
                                          y = integers(2 * n + 8, n + 99);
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
    dotF32ToF64Sse3(a, b, 7, out);
    // P0 = 2^53 + 1 -> 2^53; Q0 = 1 + 1 = 2; P1 = 2, Q1 = 1: 2^53 + 2 + 3 -> 2^53 + 4.
    EXPECT_EQ(out[0], big + 4.0);

    // dotF64, both aligned, n = 8: W0 = (A0.0 + A1.0) + (A2.0 + A3.0) with 2^53 in A0 lane 0.
    alignas(16) const double x[8] = {big, 1, 1, 1, 1, 1, 1, 1};
    alignas(16) const double ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    dotF64Sse3(x, ones, 8, out);
    // W0 = (2^53 + 1) + 2 -> 2^53 + 2; W1 = 4; result 2^53 + 6.
    EXPECT_EQ(out[0], big + 6.0);
}

} // namespace
