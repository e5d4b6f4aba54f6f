#include "ArithmeticExports.h"
#include "SumWideExports.h"

#include <Simd/SimdElementwise.h>
#include <Simd/SimdMagnitude.h>
#include <Simd/SimdReductions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

// The kernels exported under their own names must compute exactly what the
// entries above them compute: each case runs the entry on one copy of the data
// and the kernel on another, over counts and offsets that reach every loop.

namespace
{

/** Fills a and b (same length) with signed values of mixed magnitudes, so
    the square roots meet negative values; every seventh element of b is zero
    so the division's zero rule is reached when b holds the divisors. */
void fill(std::vector<float>& a, std::vector<float>& b, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-20, 20);
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        a[i] = std::ldexp(mantissa(rng), exponent(rng));
        b[i] = i % 7 == 3 ? 0.0f : std::ldexp(mantissa(rng), exponent(rng));
    }
}

struct Case
{
    const char* name;
    bool needsAvx;
    /** Relative tolerance: 0 where no processor estimate is involved. */
    float tolerance;
    /** Runs the entry (useKernel false) or the kernel on (src, srcDst). */
    std::function<void(bool useKernel, const float* src, float* srcDst, int n)> run;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"addScalarFloatsSse41", false, 0.0f,
         [](bool k, const float*, float* d, int n)
         { k ? addScalarFloatsSse41(0.75f, d, n) : void(simdAddScalarSse41(0.75f, d, n)); }},
        {"mulScalarFloatsSse41", false, 0.0f,
         [](bool k, const float*, float* d, int n)
         { k ? mulScalarFloatsSse41(-2.5f, d, n) : void(simdMulScalarSse41(-2.5f, d, n)); }},
        {"addFloatsSse41", false, 0.0f,
         [](bool k, const float* s, float* d, int n)
         { k ? addFloatsSse41(s, d, n) : void(simdAddInPlaceSse41(s, d, n)); }},
        {"subFloatsSse41", false, 0.0f,
         [](bool k, const float* s, float* d, int n)
         { k ? subFloatsSse41(s, d, n) : void(simdSubInPlaceSse41(s, d, n)); }},
        {"mulFloatsSse41", false, 0.0f,
         [](bool k, const float* s, float* d, int n)
         { k ? mulFloatsSse41(s, d, n) : void(simdMulInPlaceSse41(s, d, n)); }},
        {"absFloatsSse41", false, 0.0f,
         [](bool k, const float*, float* d, int n)
         { k ? absFloatsSse41(d, d, n) : void(simdAbsInPlaceSse41(d, n)); }},
        {"divFloatsSse41", false, 1e-6f,
         [](bool k, const float* s, float* d, int n)
         { k ? void(divFloatsSse41(s, d, d, n)) : void(simdDivInPlaceSse41(s, d, n)); }},
        {"divFloatsLoopSse41", false, 1e-6f,
         [](bool k, const float* s, float* d, int n)
         { k ? void(divFloatsLoopSse41(s, d, d, n)) : void(simdDivInPlaceSse41(s, d, n)); }},
        {"sqrtFloatsSse41", false, 1e-6f,
         [](bool k, const float*, float* d, int n)
         { k ? void(sqrtFloatsSse41(d, n)) : void(simdSqrtInPlaceSse41(d, n)); }},
        {"sqrtFloatsLoopSse41", false, 1e-6f,
         [](bool k, const float*, float* d, int n)
         { k ? void(sqrtFloatsLoopSse41(d, d, n)) : void(simdSqrtInPlaceSse41(d, n)); }},
        {"magnitudeFloatSse41", false, 0.0f,
         [](bool k, const float* s, float* d, int n)
         { k ? magnitudeFloatSse41(s, d, n / 2) : void(simdMagnitudeSse41(s, d, n / 2)); }},
        {"mulAccFloatsAvx", true, 0.0f,
         [](bool k, const float* s, float* d, int n)
         { k ? mulAccFloatsAvx(s, s, d, n) : void(simdMultiplyAccumulateAvx(s, s, d, n)); }},
        {"mulAccFloatsLoopAvx", true, 0.0f,
         [](bool k, const float* s, float* d, int n)
         {
             k ? mulAccFloatsLoopAvx(s, s, d, n, 256, 256, 256)
               : void(simdMultiplyAccumulateAvx(s, s, d, n));
         }},
        {"divFloatsAvx", true, 1e-6f,
         [](bool k, const float* s, float* d, int n)
         { k ? void(divFloatsAvx(s, d, d, n)) : void(simdDivInPlaceAvx(s, d, n)); }},
        {"divFloatsLoopAvx", true, 1e-6f,
         [](bool k, const float* s, float* d, int n)
         { k ? void(divFloatsLoopAvx(s, d, d, n)) : void(simdDivInPlaceAvx(s, d, n)); }},
        {"sqrtFloatsAvx", true, 1e-6f,
         [](bool k, const float*, float* d, int n)
         { k ? void(sqrtFloatsAvx(d, n)) : void(simdSqrtInPlaceAvx(d, n)); }},
        {"sqrtFloatsLoopAvx", true, 1e-6f,
         [](bool k, const float*, float* d, int n)
         { k ? void(sqrtFloatsLoopAvx(d, d, n)) : void(simdSqrtInPlaceAvx(d, n)); }},
        {"magnitudeFloatAvx", true, 0.0f,
         [](bool k, const float* s, float* d, int n)
         { k ? magnitudeFloatAvx(s, d, n / 2) : void(simdMagnitudeAvx(s, d, n / 2)); }},
    };
    return table;
}

TEST(SimdKernelNames, everyNamedKernelComputesWhatItsEntryComputes)
{
    const bool haveSse41 = __builtin_cpu_supports("sse4.1");
    const bool haveAvx = __builtin_cpu_supports("avx");
    for (const Case& c : cases())
    {
        if (!(c.needsAvx ? haveAvx : haveSse41))
            continue;
        for (int n : {2, 3, 11, 17, 40, 101, 1000})
            for (int offset : {0, 1, 3})
            {
                std::vector<float> src(n + offset), data(n + offset);
                fill(data, src, static_cast<unsigned>(n * 7 + offset));
                std::vector<float> byEntry = data, byKernel = data;
                c.run(false, src.data() + offset, byEntry.data() + offset, n);
                c.run(true, src.data() + offset, byKernel.data() + offset, n);
                for (int i = 0; i < n + offset; ++i)
                {
                    const float e = byEntry[i], k = byKernel[i];
                    SCOPED_TRACE(std::string(c.name) + " n=" + std::to_string(n) +
                                 " offset=" + std::to_string(offset) + " i=" + std::to_string(i));
                    ASSERT_EQ(std::isnan(e), std::isnan(k));
                    if (std::isnan(e))
                        continue;
                    if (c.tolerance == 0.0f || std::isinf(e))
                        ASSERT_EQ(e, k);
                    else
                        ASSERT_NEAR(e, k, c.tolerance * std::fabs(e));
                }
            }
    }
}

TEST(SimdKernelNames, longSearchKernelsFindWhatTheAvxSearchEntriesFind)
{
    ASSERT_FALSE(!__builtin_cpu_supports("avx"))
        << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    for (int n : {34, 35, 100, 1001})
    {
        std::vector<float> a(n), b(n);
        fill(a, b, static_cast<unsigned>(n));
        a[n / 3] = 1e9f; // the extrema, each also repeated later
        a[n - 1] = 1e9f;
        a[n / 2] = -1e9f;
        a[n - 2] = -1e9f;
        float entryValue = 0.0f, kernelValue = 0.0f;
        int entryIndex = -1, kernelIndex = -2;
        simdMaxWithIndexAvx(a.data(), n, &entryValue, &entryIndex);
        maxIndexKernelAvx(a.data(), n, &kernelValue, &kernelIndex);
        EXPECT_EQ(entryValue, kernelValue);
        EXPECT_EQ(n / 3, kernelIndex);
        EXPECT_EQ(entryIndex, kernelIndex);
        simdMinWithIndexAvx(a.data(), n, &entryValue, &entryIndex);
        minIndexKernelAvx(a.data(), n, &kernelValue, &kernelIndex);
        EXPECT_EQ(entryValue, kernelValue);
        EXPECT_EQ(n / 2, kernelIndex);
        EXPECT_EQ(entryIndex, kernelIndex);
    }
}

TEST(SimdKernelNames, sumBlockStepGivesPartialSumsOfTheWholeBlock)
{
    // Small integers: every float partial sum is exact, so the two partial
    // sums must add up to the exact total for any lane split.
    for (int m : {0, 1, 2, 3, 4, 15, 16, 17, 63, 1000})
    {
        std::vector<float> a(m + 1);
        double total = 0.0;
        for (int i = 0; i < m; ++i)
        {
            a[i] = static_cast<float>((i * 37) % 101 - 50);
            total += a[i];
        }
        float low = 1.0f, high = 1.0f;
        sumBlockF32Sse3(a.data(), m, &low, &high);
        EXPECT_EQ(total, static_cast<double>(low) + high) << "SSE3 m=" << m;
        if (__builtin_cpu_supports("sse4.1"))
        {
            low = high = 1.0f;
            sumBlockF32Sse41(a.data(), m, &low, &high);
            EXPECT_EQ(total, static_cast<double>(low) + high) << "SSE4.1 m=" << m;
        }
    }
}

} // namespace
