#include "BuildSet.h"
#include "EntryDeclarations.h"
#include "KernelExports.h"

#include <gtest/gtest.h>

#include <cmath>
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

using simdtest::Build;

struct Case
{
    /** The kernel's field in the build tables, or its whole name when no table holds it. */
    const char* name;
    /** Relative tolerance: 0 where no processor estimate is involved. */
    float tolerance;
    bool (*has)(Build);
    /** Runs the entry (useKernel false) or the kernel on (src, srcDst). */
    void (*run)(Build b, bool useKernel, const float* src, float* srcDst, int n);
};

// One case per kernel row of the element-wise list that has an entry above it:
// the kernel's arguments and the entry's call in the form the two share.
#define ORV_CASE(kernel, tolerance, kernelArguments, entryCall)                                    \
    {                                                                                              \
#kernel, tolerance, [](Build b) { return simdtest::kernels(b).kernel != nullptr; },        \
            [](Build b, bool k, const float* s, float* d, int n)                                   \
        {                                                                                          \
            (void)s;                                                                               \
            k ? void(simdtest::kernels(b).kernel kernelArguments)                                  \
              : void(simdtest::entries(b).entryCall);                                              \
        }       \
    }

const Case cases[] = {
    ORV_CASE(addScalar, 0.0f, (0.75f, d, n), addScalar(0.75f, d, n)),
    ORV_CASE(mulScalar, 0.0f, (-2.5f, d, n), mulScalar(-2.5f, d, n)),
    ORV_CASE(addInPlace, 0.0f, (s, d, n), addInPlace(s, d, n)),
    ORV_CASE(subInPlace, 0.0f, (s, d, n), subInPlace(s, d, n)),
    ORV_CASE(mulInPlace, 0.0f, (s, d, n), mulInPlace(s, d, n)),
    ORV_CASE(multiplyAccumulate, 0.0f, (s, s, d, n), multiplyAccumulate(s, s, d, n)),
    ORV_CASE(multiplyAccumulateLoop, 0.0f, (s, s, d, n, 256, 256, 256),
             multiplyAccumulate(s, s, d, n)),
    ORV_CASE(multiplyAccumulateFloatsLoop, 0.0f, (s, s, d, n, 0, 0, 0),
             multiplyAccumulate(s, s, d, n)),
    ORV_CASE(divide, 1e-6f, (s, d, d, n), divInPlace(s, d, n)),
    ORV_CASE(divideChecked, 1e-6f, (s, d, d, n), divInPlace(s, d, n)),
    ORV_CASE(divideLoop, 1e-6f, (s, d, d, n), divInPlace(s, d, n)),
    ORV_CASE(divideFloatsLoop, 1e-6f, (s, d, d, n), divInPlace(s, d, n)),
    ORV_CASE(squareRoot, 1e-6f, (d, n), sqrtInPlace(d, n)),
    ORV_CASE(squareRootLoop, 1e-6f, (d, d, n), sqrtInPlace(d, n)),
    ORV_CASE(squareRootFloatsLoop, 1e-6f, (d, d, n), sqrtInPlace(d, n)),
    ORV_CASE(magnitude, 0.0f, (s, d, n / 2), magnitude(s, d, n / 2)),
    ORV_CASE(maxInPlace, 0.0f, (s, d, n), maxInPlace(s, d, n)),
    ORV_CASE(expFloats, 0.0f, (d, d, n), expInPlace(d, n)),
    ORV_CASE(phaseInterleaved, 0.0f, (s, d, n / 2), phase(s, d, n / 2)),
    ORV_CASE(dotF32, 0.0f, (s, d, n, d), dot(s, d, n, d)),
    ORV_CASE(stdDev, 0.0f, (s, n, d, 1), stdDev(s, n, d, 1)),
    ORV_CASE(stdDevNamed, 0.0f, (s, n, d, 0), stdDev(s, n, d, 0)),
    // The results land in d[0], where the entries store theirs.
    {"mean", 0.0f, [](Build b) { return simdtest::kernels(b).mean != nullptr; },
     [](Build b, bool k, const float* s, float* d, int n)
     {
         k ? void(d[0] = simdtest::kernels(b).mean(s, n, 1))
           : void(simdtest::entries(b).mean(s, n, d, 1));
     }},
    {"meanSse3", 0.0f, [](Build b) { return b == Build::sse3; },
     [](Build, bool k, const float* s, float* d, int n)
     { k ? void(d[0] = meanSse3(s, n, 0)) : void(simdMeanSse3(s, n, d, 0)); }},
    {"sumFloats", 0.0f, [](Build b) { return simdtest::kernels(b).sumFloats != nullptr; },
     [](Build b, bool k, const float* s, float* d, int n)
     {
         // The mean is the sum rounded to float, divided by n in double.
         k ? void(d[0] = static_cast<float>(
                      static_cast<float>(simdtest::kernels(b).sumFloats(s, n, 1)) /
                      static_cast<double>(n)))
           : void(simdtest::entries(b).mean(s, n, d, 1));
     }},
    {"stdDevFastSse41, stdDevAccurateSse41", 0.0f, [](Build b) { return b == Build::sse41; },
     [](Build, bool k, const float* s, float* d, int n)
     {
         k ? stdDevFastSse41(s, n, d) : void(simdStdDevSse41(s, n, d, 1));
         k ? stdDevAccurateSse41(s, n, d + 1) : void(simdStdDevSse41(s, n, d + 1, 0));
     }},
    // The three-operand kernels against the in-place entries: a + b, b - a.
    {"addF32Sse3, subF32Sse3", 0.0f, [](Build b) { return b == Build::sse3; },
     [](Build, bool k, const float* s, float* d, int n)
     {
         k ? addF32Sse3(s, d, d, n) : void(simdAddInPlaceSse3(s, d, n));
         k ? subF32Sse3(s, d, d, n) : void(simdSubInPlaceSse3(s, d, n));
     }},
    // The packed-spectrum product is two real products, then the complex kernel.
    {"complexMulInPlace", 0.0f,
     [](Build b) { return simdtest::kernels(b).complexMulInPlace != nullptr; },
     [](Build b, bool k, const float* s, float* d, int n)
     {
         if (!k)
         {
             simdtest::entries(b).mulPackedSpectra(s, d, n);
             return;
         }
         d[0] *= s[0];
         const int offset = n % 2 == 0 ? 2 : 1;
         if (offset == 2)
             d[1] *= s[1];
         if (n > offset)
             simdtest::kernels(b).complexMulInPlace(s + offset, d + offset, (n - offset) / 2);
     }},
    {"absFloatsSse41", 0.0f, [](Build b) { return b == Build::sse41; },
     [](Build, bool k, const float*, float* d, int n)
     { k ? absFloatsSse41(d, d, n) : void(simdAbsInPlaceSse41(d, n)); }},
};

#undef ORV_CASE

TEST(SimdKernelNames, everyNamedKernelComputesWhatItsEntryComputes)
{
    for (Build b : simdtest::runnableBuilds())
        for (const Case& c : cases)
        {
            if (!c.has(b))
                continue;
            for (int n : {2, 3, 11, 17, 40, 101, 1000})
                for (int offset : {0, 1, 3})
                {
                    std::vector<float> src(n + offset), data(n + offset);
                    fill(data, src, static_cast<unsigned>(n * 7 + offset));
                    std::vector<float> byEntry = data, byKernel = data;
                    c.run(b, false, src.data() + offset, byEntry.data() + offset, n);
                    c.run(b, true, src.data() + offset, byKernel.data() + offset, n);
                    for (int i = 0; i < n + offset; ++i)
                    {
                        const float e = byEntry[i], k = byKernel[i];
                        SCOPED_TRACE(std::string(c.name) + " " + simdtest::buildName(b) + " n=" +
                                     std::to_string(n) + " offset=" + std::to_string(offset) +
                                     " i=" + std::to_string(i));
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
