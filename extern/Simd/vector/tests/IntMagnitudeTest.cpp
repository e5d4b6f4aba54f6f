/*
 * Runs the magnitude kernels of the available builds on interleaved and split integer pairs and
 * compares them with references computed here. The scaled 16-bit kernels must match an integer
 * reference exactly, first over a grid, then in block steps of one to four values, then on a table
 * of hand-checked cases. The float results are held to a relative bound and to equal bits across
 * builds, and the 32-bit results to known values, also when the caller's rounding mode is
 * truncation. Sentinels of 99 behind the outputs reveal writes past the requested count.
 */
#include "BuildSet.h"
#include "EntryDeclarations.h"

#include <OrvTest/FloatBits.h>

#include <OrvTest/IntegerRoot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include <xmmintrin.h>

// The integer complex magnitudes of every build that holds them: the scaled
// 16-bit kernels equal R(sqrt(re^2 + im^2) 2^-scaleFactor) limited to 32767
// exactly (R: nearest, ties to even; the reference finds roots by binary
// search in 128-bit integers) over a grid of all part pairs; the float and
// 32-bit forms are within their stated tolerances.

namespace
{

using u128 = unsigned __int128;

bool haveSse41()
{
    return __builtin_cpu_supports("sse4.1");
}

/** R(sqrt(s) 2^-f) limited to 32767. */
long long scaledMagnitude(u128 s, int f)
{
    // Integers decide the rounding, so the reference has no rounding error of its own. Shifts by
    // up to 2 * 17 bits on a sum of 2^31 pass 64 bits, hence the 128-bit type.
    u128 root;
    if (f <= 0)
    {
        // Scaling by 2^-f under the root is a shift by -2f. The root rounds up when it exceeds r +
        // 1/2, that is when 4y > (2r + 1)^2; the left side is even and the right side odd, so no
        // tie can occur. For s = 2 and f = -1, y is 8 and r is 2, and 32 > 25 gives 3.
        const u128 y = s << (-2 * f);
        const u128 r = orvtest::floorSquareRoot(y);
        root = 4 * y > (2 * r + 1) * (2 * r + 1) ? r + 1 : r;
    }
    else
    {
        // j is the scaled root rounded down, and tie is the sum whose scaled root is exactly j +
        // 1/2. For s = 25 and f = 1, j is 2 and tie is 25: equal with j even, so 2 stays. For s =
        // 9, j is 1 and tie is 9, and the odd j moves up to 2.
        const u128 j = orvtest::floorSquareRoot(s) >> f;
        const u128 tie = ((2 * j + 1) * (2 * j + 1)) << (2 * f - 2);
        root = s > tie || (s == tie && (j & 1) != 0) ? j + 1 : j;
    }
    return root > 32767 ? 32767 : static_cast<long long>(root);
}

/** Every build: every test machine runs AVX, so a missing one fails. */
std::vector<simdtest::NamedBuild> scaledBuilds()
{
    // An EXPECT rather than an ASSERT, because an ASSERT returns without a value and so cannot
    // stand in a function that returns one.
    EXPECT_TRUE(haveSse41() && __builtin_cpu_supports("avx"))
        << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    return simdtest::runnableAmong(
        {simdtest::Build::sse3, simdtest::Build::sse41, simdtest::Build::avx}, true);
}

TEST(SimdIntMagnitude, scaledSixteenBitMagnitudesAreExactOverAGridOfAllPartPairs)
{
    // The step of 257 divides 65535 into 255 parts, so the grid has 256 values and meets both ends
    // exactly. It misses zero and the small values, which the second loop adds.
    std::vector<std::int16_t> grid;
    for (int x = -32768; x <= 32767; x += 257)
        grid.push_back(static_cast<std::int16_t>(x));
    for (int x : {-32767, -5, -4, -3, -1, 0, 1, 3, 4, 5, 12, 32767})
        grid.push_back(static_cast<std::int16_t>(x));
    // The same pairs in both layouts: interleaved in z, and separate in re and im.
    std::vector<std::int16_t> z, re, im;
    for (std::int16_t x : grid)
        for (std::int16_t y : grid)
        {
            z.push_back(x);
            z.push_back(y);
            re.push_back(x);
            im.push_back(y);
        }
    const int n = static_cast<int>(re.size());
    std::vector<std::int16_t> a(re.size()), b(re.size());
    for (const simdtest::NamedBuild& build : scaledBuilds())
        for (int f = -3; f <= 3; ++f)
        {
            build.kernels->magnitudeScaledCS16(z.data(), a.data(), n, f);
            build.kernels->magnitudeScaledSplitS16(re.data(), im.data(), b.data(), n, f);
            int wrong = 0;
            for (size_t k = 0; k < re.size(); ++k)
            {
                // One square is at most 2^30 and fits an int, but two of them make 2^31, which
                // does not. The squares are therefore widened before they are added.
                const u128 s = static_cast<u128>(re[k] * re[k]) + static_cast<u128>(im[k] * im[k]);
                const long long expected = scaledMagnitude(s, f);
                // The count rises on each mismatch while only the first three are printed; the
                // check after the loop reports the total.
                if ((a[k] != expected || b[k] != expected) && wrong++ < 3)
                    ADD_FAILURE() << build.name << " f " << f << ": (" << re[k] << ", " << im[k]
                                  << ") gave " << a[k] << " and " << b[k] << ", not " << expected;
            }
            EXPECT_EQ(0, wrong) << build.name << " f " << f;
        }
}

TEST(SimdIntMagnitude, blockStepsGiveTheKernelsValuesAndWriteOnlyTheirCount)
{
    // Values whose roots need each correction: perfect squares, ties for a
    // positive scale factor, the wrapped 2^31 and zero.
    const std::int16_t re[4] = {3, -32768, 0, 181};
    // The sums of squares are 25, 2^31, 0 and 32762. The last lies one above 181^2, so with f = 1
    // its root is just over 90.5 and must give 91, where an exact tie would go to the even 90.
    const std::int16_t im[4] = {4, -32768, 0, -1};
    std::int16_t z[8];
    for (int k = 0; k < 4; ++k)
    {
        z[2 * k] = re[k];
        z[2 * k + 1] = im[k];
    }
    // The outer scale factors reach the ends of the range: at -17 a root of 5 is limited to 32767,
    // at 16 the root of 2^31 is 0.71 and gives 1, and at 40 everything rounds to 0. A build whose
    // block pointer is null skips the count loop.
    for (const simdtest::NamedBuild& build : scaledBuilds())
        for (int f : {-17, -3, -1, 0, 1, 2, 3, 16, 40})
            for (int count = 1; count <= 4 && build.kernels->magnitudeInt16Block != nullptr;
                 ++count)
            {
                SCOPED_TRACE(::testing::Message()
                             << build.name << " f " << f << " count " << count);
                // The fifth element of a and b is a guard that remains even when count is 4.
                std::int16_t expected[4], a[5], b[5];
                // Computes four values whatever count is, so a block step of one to three is
                // compared with the results of a full run. The loop below ties those results to
                // the reference as well.
                build.kernels->magnitudeScaledCS16(z, expected, 4, f);
                std::fill(a, a + 5, std::int16_t{99});
                std::fill(b, b + 5, std::int16_t{99});
                build.kernels->magnitudeInt16Block(z, a, count, f);
                build.kernels->magnitudeSplitInt16Block(re, im, b, count, f);
                for (int k = 0; k < count; ++k)
                {
                    const u128 s =
                        static_cast<u128>(re[k] * re[k]) + static_cast<u128>(im[k] * im[k]);
                    EXPECT_EQ(scaledMagnitude(s, f), expected[k]) << k;
                    EXPECT_EQ(expected[k], a[k]) << k;
                    EXPECT_EQ(expected[k], b[k]) << k;
                }
                // Elements from count on must still hold the sentinel, so a step that stores a
                // full vector for a shorter count fails.
                for (int k = count; k < 5; ++k)
                {
                    EXPECT_EQ(99, a[k]);
                    EXPECT_EQ(99, b[k]);
                }
            }
}

struct MagnitudeCase
{
    int re, im, f, expected;
};

TEST(SimdIntMagnitude, edgeCasesGiveTheirValues)
{
    // Some of the roots before rounding: (-32768, -32768) with f 1 is 23170.475, (100, 100) with f
    // 3 is 17.68, (30000, 30000) with f 16 is 0.647, and (1, 1) with f -3 is 11.31.
    const MagnitudeCase cases[] = {{3, 4, 0, 5},
                                   {3, 4, 1, 2}, // 2.5 to even
                                   {5, 12, 1, 6},
                                   {3, 0, 1, 2}, // 1.5 to even
                                   {7, 0, 1, 4}, // 3.5 to even
                                   {1, 0, 1, 0},
                                   {1, 1, 1, 1},
                                   {-32768, -32768, 0, 32767},
                                   {-32768, -32768, 1, 23170},
                                   {-32768, -32768, -1, 32767},
                                   {3, 4, -1, 10},
                                   {1, 1, -1, 3},
                                   {100, 100, 3, 18},
                                   {30000, 30000, 16, 1},
                                   {1, 0, 16, 0},
                                   {1, 0, -16, 32767},
                                   {-32768, -32768, -16, 32767},
                                   {0, 0, 0, 0},
                                   {0, 0, -20, 0},
                                   {1, 1, -3, 11}};
    for (const simdtest::NamedBuild& build : scaledBuilds())
        for (const MagnitudeCase& c : cases)
        {
            const std::int16_t z[2] = {static_cast<std::int16_t>(c.re),
                                       static_cast<std::int16_t>(c.im)};
            std::int16_t out[2] = {0, 99}, split[2] = {0, 99};
            build.kernels->magnitudeScaledCS16(z, out, 1, c.f);
            // With a single value the interleaved pair also serves as the split input: z points at
            // the real part and z + 1 at the imaginary part.
            build.kernels->magnitudeScaledSplitS16(z, z + 1, split, 1, c.f);
            EXPECT_EQ(c.expected, out[0])
                << build.name << " (" << c.re << ", " << c.im << ") f " << c.f;
            EXPECT_EQ(c.expected, split[0])
                << build.name << " split (" << c.re << ", " << c.im << ") f " << c.f;
            EXPECT_EQ(99, out[1]);
            EXPECT_EQ(99, split[1]);
        }
}

std::vector<simdtest::NamedBuild> floatAndWideBuilds()
{
    EXPECT_TRUE(haveSse41()) << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    return simdtest::runnableAmong({simdtest::Build::sse3, simdtest::Build::sse41}, true);
}

TEST(SimdIntMagnitude, floatAndThirtyTwoBitMagnitudesAreWithinTheirTolerances)
{
    // Floats: the estimate with one Newton step, within 2^-21 relative.
    std::vector<std::int16_t> z;
    for (int x = -32768; x <= 32767; x += 97)
        for (int y : {-32768, -1000, -1, 0, 7, 32767})
        {
            z.push_back(static_cast<std::int16_t>(x));
            z.push_back(static_cast<std::int16_t>(y));
        }
    // The steps of 97 do not meet x = 0, so the zero pair is added by hand. It comes last, where
    // m.back() finds it, and brings the count to 4057, one more than a multiple of four.
    z.push_back(0);
    z.push_back(0);
    const int n = static_cast<int>(z.size() / 2);
    std::vector<float> first;
    for (const simdtest::NamedBuild& build : floatAndWideBuilds())
    {
        SCOPED_TRACE(build.name);
        std::vector<float> m(static_cast<size_t>(n));
        build.kernels->magnitudeCS16ToF32(z.data(), m.data(), n);
        for (size_t k = 0; k < static_cast<size_t>(n); ++k)
        {
            // Squares of 16-bit values and their sum are exact in double, so the reference's own
            // error is far below the tolerance of 2^-21.
            const double exact = std::sqrt(static_cast<double>(z[2 * k]) * z[2 * k] +
                                           static_cast<double>(z[2 * k + 1]) * z[2 * k + 1]);
            EXPECT_LE(std::fabs(m[k] - exact), exact * 0x1p-21) << z[2 * k] << " " << z[2 * k + 1];
        }
        // The relative bound is 0 for this pair but would accept -0.0; comparing bits demands
        // +0.0.
        EXPECT_EQ(0u, orvtest::bitsOf(m.back()));
        // The first build's results are kept and later builds must repeat them bit for bit. For
        // the first build itself the comparison holds trivially.
        if (first.empty())
            first = m;
        EXPECT_EQ(0, std::memcmp(first.data(), m.data(), sizeof(float) * m.size()))
            << "differs from the SSE3 build";

        // (-32768, -32768) wraps to -2^31 in the exact sum and must still give sqrt(2^31).
        const std::int16_t wrapped[2] = {-32768, -32768};
        float w[2] = {0, 99};
        build.kernels->magnitudeCS16ToF32(wrapped, w, 1);
        EXPECT_NEAR(46340.950, w[0], 46340.95 * 0x1p-21);
        EXPECT_EQ(99.0f, w[1]);

        // 32 bits: the double computation rounded to nearest, even under truncation.
        const std::int32_t big[8] = {2147483647, 2147483647, 3, 4, -7, 24, 2, 2};
        std::int32_t out[4];
        // 0x1F80 is the default MXCSR with exceptions masked, and 0x6000 selects rounding toward
        // zero. The kernel has to round to nearest in spite of it and put the caller's mode back.
        const unsigned after = orvtest::withMxcsr(
            0x1F80u | 0x6000u, [&] { build.kernels->magnitudeScaledCS32(big, out, 4, 0); });
        EXPECT_EQ(0x6000u, after & 0x6000u); // the caller's truncation is back
        EXPECT_EQ(2147483647, out[0]);
        EXPECT_EQ(5, out[1]);
        EXPECT_EQ(25, out[2]);
        EXPECT_EQ(3, out[3]); // 2.83: truncation would give 2
        build.kernels->magnitudeScaledCS32(big, out, 4, 1);
        EXPECT_EQ(2, out[1]);  // 2.5 ties to even
        EXPECT_EQ(12, out[2]); // 12.5 ties to even
        build.kernels->magnitudeScaledCS32(big, out, 4, -3);
        EXPECT_EQ(23, out[3]); // 16 sqrt 2 = 22.6
        EXPECT_EQ(2147483647, out[0]);
        // A count of one, with a sentinel behind it, covers a call that does not fill a vector.
        const std::int32_t odd[2] = {-6, 8};
        std::int32_t one[2] = {0, 99};
        build.kernels->magnitudeScaledCS32(odd, one, 1, 0);
        EXPECT_EQ(10, one[0]);
        EXPECT_EQ(99, one[1]);
        // The squares are 2^62 each and their sum 2^63, more than a signed 64-bit integer holds.
        // The root 2^31.5 is above the 32-bit limit at scale 0 and fits after halving.
        const std::int32_t lowest[2] = {INT32_MIN, INT32_MIN};
        build.kernels->magnitudeScaledCS32(lowest, one, 1, 0);
        EXPECT_EQ(2147483647, one[0]);
        build.kernels->magnitudeScaledCS32(lowest, one, 1, 1);
        EXPECT_EQ(1518500250, one[0]); // 2^30.5 = 1518500249.99
        EXPECT_EQ(99, one[1]);
    }
}

} // namespace
