/*
 * Exercises the integer logarithm kernels, which compute a scaled ln(x), round it and saturate it
 * to the output type. The tests reach them through the kernel table of each NamedBuild from
 * lnBuilds and hand them one shared scratch buffer, so the calls must not run concurrently.
 * Accuracy is measured against a long-double logarithm, and the in-place variants are held to the
 * out-of-place results. The last test calls SSE3 float kernels by name and compares their output
 * bytes with those of the corresponding entries.
 */
#include "EntryDeclarations.h"

#include "BuildSet.h"

#include <Simd/SimdExpLnPhase.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// The scaled integer logarithms of every build: within half a unit plus the
// single-precision error (2^-20 relative) of S ln(x), the same bits in every
// build, the stated edge values, and the flag word of the first zero or
// negative input. Also the SSE3 build's exponential and logarithm kernels
// under their own names against the entries they serve.

namespace
{

using simdtest::Build;

std::vector<simdtest::NamedBuild> lnBuilds()
{
    return simdtest::runnableAmong(
        {simdtest::Build::sse3, simdtest::Build::sse41, simdtest::Build::avx});
}

// Working memory for the kernels, aligned to 16 bytes and sized for the largest call here: 65536
// elements at 8 bytes each, plus 32. A test with more elements would have to enlarge it.
alignas(16) unsigned char scratch[32 + 8 * 65536];

TEST(SimdLnInteger, everySixteenBitInputIsWithinHalfAUnitOfTheScaledLogarithm)
{
    std::vector<std::int16_t> x(65536), q(65536), first;
    // Index 0 holds -32768 and index 65535 holds 32767, so the whole type is covered in ascending
    // order.
    for (int i = 0; i < 65536; ++i)
        x[static_cast<size_t>(i)] = static_cast<std::int16_t>(i - 32768);
    for (int k : {-10, -4, 0, 2})
    {
        for (const simdtest::NamedBuild& build : lnBuilds())
        {
            // The inputs start with negative numbers and reach zero later, so the flag must be 4,
            // the value for a negative coming first.
            EXPECT_EQ(4, build.kernels->lnInt16Scaled(x.data(), q.data(), 65536, k, scratch))
                << build.name;
            // The scale is 2^-k, so a negative k enlarges the result: k = -10 multiplies by 1024
            // and k = 2 divides by 4.
            const long double s = std::ldexp(1.0L, -k);
            int wrong = 0;
            for (size_t i = 0; i < x.size(); ++i)
            {
                // Zero and negative inputs share one result, the lowest 16-bit value, whatever the
                // scale.
                if (x[i] <= 0)
                {
                    wrong += q[i] != -32768;
                    continue;
                }
                const long double exact = s * std::log(static_cast<long double>(x[i]));
                // Only the upper end is clamped, because ln(x) is not negative for x of 1 or more.
                // With the scales used here the largest value is about 10647, so the clamp leaves
                // them all alone.
                const long double clamped = exact > 32767 ? 32767 : exact;
                // At 10646.71 the relative term adds about 0.01 to the half unit of rounding. As
                // the counter comes after the comparison, it counts failures only, and the first
                // three are printed.
                if (std::fabs(q[i] - clamped) > 0.5L + std::fabs(exact) * 0x1p-20L && wrong++ < 3)
                    ADD_FAILURE() << build.name << " k " << k << ": " << x[i] << " gave " << q[i];
            }
            EXPECT_EQ(0, wrong) << build.name << " k " << k;
            if (first.empty())
                first = q;
            else
                EXPECT_EQ(first, q) << build.name << " differs from the first build, k " << k;
            // The in-place call overwrites its input, so it works on a copy and x stays valid for
            // the next build.
            std::vector<std::int16_t> inPlace(x);
            build.kernels->lnInt16ScaledInPlace(inPlace.data(), 65536, k, scratch);
            EXPECT_EQ(q, inPlace) << build.name;
        }
        // Results for another k have another scale, so the reference must be taken anew from the
        // first build.
        first.clear();
    }
}

TEST(SimdLnInteger, thirtyTwoBitInputsAreWithinHalfAUnitOfTheScaledLogarithm)
{
    std::vector<std::int32_t> x;
    // Grows by about half each step, giving 1, 2, 4, 7, 11 and so on. The 64-bit type keeps v * 3
    // from overflowing near the top of the 32-bit range, and the largest input is appended
    // separately.
    for (long long v = 1; v <= 2147483647ll; v = v * 3 / 2 + 1)
        x.push_back(static_cast<std::int32_t>(v));
    x.push_back(2147483647);
    const int n = static_cast<int>(x.size());
    std::vector<std::int32_t> q(x.size());
    std::vector<std::int16_t> q16(x.size());
    for (const simdtest::NamedBuild& build : lnBuilds())
        for (float multiplier : {1.0f, 1000.0f, -3.5f})
        {
            // Here the scale is a free float passed by address instead of a power of two. All
            // inputs are positive, so the flag stays 0.
            EXPECT_EQ(0, build.kernels->lnInt32Scaled(x.data(), q.data(), n, &multiplier, scratch));
            std::vector<std::int32_t> inPlace(x);
            build.kernels->lnInt32ScaledInPlace(inPlace.data(), n, &multiplier, scratch);
            EXPECT_EQ(q, inPlace) << build.name;
            // k = -6 means a factor of 64. Even ln(2147483647) = 21.49 gives about 1375, so
            // nothing saturates in 16 bits.
            build.kernels->lnInt32ToInt16Scaled(x.data(), q16.data(), n, -6, scratch);
            for (size_t i = 0; i < x.size(); ++i)
            {
                // The input itself is rounded to float first.
                const long double xf = static_cast<float>(x[i]);
                const long double exact = multiplier * std::log(xf);
                // The multiplier -3.5 makes the reference negative, so the relative term needs its
                // absolute value; the 16-bit check below has no such case.
                EXPECT_LE(std::fabs(q[i] - exact), 0.5L + std::fabs(exact) * 0x1p-20L)
                    << build.name << " " << x[i];
                const long double exact16 = 64 * std::log(xf);
                EXPECT_LE(std::fabs(q16[i] - exact16), 0.5L + exact16 * 0x1p-20L)
                    << build.name << " " << x[i];
            }
        }
}

TEST(SimdLnInteger, edgeCasesGiveTheirValuesAndTheFirstZeroOrNegativeSetsTheFlag)
{
    for (const simdtest::NamedBuild& build : lnBuilds())
    {
        SCOPED_TRACE(build.name);
        const std::int32_t in[5] = {1, 0, 2, -5, 1000};
        std::int32_t out[5];
        const float one = 1.0f;
        // The zero at index 1 comes before the -5 at index 3, hence 2.
        EXPECT_EQ(2, build.kernels->lnInt32Scaled(in, out, 5, &one, scratch));
        EXPECT_EQ(0, out[0]);
        EXPECT_EQ(INT32_MIN, out[1]);
        EXPECT_EQ(1, out[2]); // ln 2 = 0.69
        EXPECT_EQ(INT32_MIN, out[3]);
        // ln 1000 = 6.91, which rounds to 7.
        EXPECT_EQ(7, out[4]);
        const std::int32_t negativeFirst[3] = {-5, 0, 3};
        EXPECT_EQ(4, build.kernels->lnInt32Scaled(negativeFirst, out, 3, &one, scratch));

        const std::int16_t shorts[4] = {1000, 0, 32767, 1000};
        std::int16_t q[4];
        EXPECT_EQ(2, build.kernels->lnInt16Scaled(shorts, q, 4, 0, scratch));
        EXPECT_EQ(7, q[0]);
        EXPECT_EQ(-32768, q[1]);
        build.kernels->lnInt16Scaled(shorts, q, 4, -8, scratch);
        // 256 * 6.9078 = 1768.4, which rounds down.
        EXPECT_EQ(1768, q[0]);
        build.kernels->lnInt16Scaled(shorts, q, 4, -10, scratch);
        EXPECT_EQ(10647, q[2]); // 1024 ln 32767 = 10646.71
        build.kernels->lnInt16Scaled(shorts, q, 4, -16, scratch);
        // 65536 * ln 32767 is about 681389, far above the 16-bit maximum.
        EXPECT_EQ(32767, q[2]); // saturated

        float f = 0;
        // Yields 2^-k as a float: k = 0 gives 1, and k = 126 gives the smallest normal float.
        build.kernels->scaleFactorToFloat(0, &f);
        EXPECT_EQ(1.0f, f);
        build.kernels->scaleFactorToFloat(-10, &f);
        EXPECT_EQ(1024.0f, f);
        build.kernels->scaleFactorToFloat(126, &f);
        EXPECT_EQ(0x1p-126f, f);
    }
}

// Feeds identical data to the SSE3 kernels and to the entries and compares bytes, so that even a
// NaN or a signed zero has to agree. The status numbers are allowed to differ: for the same input
// the logarithm kernel returns 4 and the entry 8.
TEST(SimdLnInteger, theSse3ExponentialAndLogarithmKernelsAreTheEntriesWork)
{
    std::vector<float> x(300), viaKernel, viaEntry;
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.01f * static_cast<float>(i) + 0.5f;
    x[10] = -1.0f;
    x[280] = 0.0f;
    viaKernel = viaEntry = x;
    EXPECT_EQ(4, lnInPlaceF32Sse3(viaKernel.data(), 300, scratch));
    EXPECT_EQ(8, simdLnInPlaceSse3(viaEntry.data(), 300));
    EXPECT_EQ(0, std::memcmp(viaKernel.data(), viaEntry.data(), 300 * sizeof(float)));
    // Puts the zero ahead of the negative, which must turn the kernel's flag from 4 into 2.
    std::swap(x[10], x[280]);
    // The earlier call replaced the data with logarithms, so the inputs are loaded again.
    viaKernel = x;
    EXPECT_EQ(2, lnInPlaceF32Sse3(viaKernel.data(), 300, scratch));
    // An empty range raises no flag.
    EXPECT_EQ(0, lnInPlaceF32Sse3(viaKernel.data(), 0, scratch));

    std::vector<float> e(7), expected;
    for (size_t i = 0; i < e.size(); ++i)
        e[i] = 0.5f * static_cast<float>(i) - 1.0f;
    expected = e;
    simdExpInPlaceSse3(expected.data(), 7);
    // One element more than the kernel may write; the last keeps 99 if the count of 7 is
    // respected.
    std::vector<float> got(8, 99.0f);
    expF32Sse3(e.data(), got.data(), 7);
    EXPECT_EQ(0, std::memcmp(expected.data(), got.data(), 7 * sizeof(float)));
    EXPECT_EQ(99.0f, got[7]);
}

} // namespace
