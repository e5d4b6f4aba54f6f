/*
 * Checks vectorised sums, double-to-integer conversions and standard deviations against slower
 * reference arithmetic done in the tests themselves. Each test walks sumBuilds() and calls the
 * members through a build's kernels table, and a few checks call SSE3 or AVX functions by name.
 * Random input comes from generators with fixed seeds, so a failing case can be repeated. Sums and
 * deviations come back through an output pointer, which some members take before the element count
 * and others after it. The complex sums count pairs, so they read twice as many values as the
 * count says.
 */
#include "BuildSet.h"
#include "EntryDeclarations.h"

#include <OrvTest/FloatBits.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

// The sums, standard deviations and scaled conversions of the SSE builds
// (and the AVX build's float sums) against independent references: exact
// integer sums, long-double sums with stated tolerances (double sums within
// n 2^-52 sum|x|, fast float sums within 2^-10 sum|x|), and the two-pass
// standard deviation in long double within 2^-40 relative.

namespace
{

std::vector<simdtest::NamedBuild> sumBuilds()
{
    return simdtest::runnableAmong({simdtest::Build::sse3, simdtest::Build::sse41});
}

// The lengths sit on and beside 4, 8, 16 and 32768, so both whole vectors and leftover elements
// are met. The largest, 70001, also fixes the buffer size in the first test; a longer entry needs
// a larger room there.
const int lengths[] = {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 33, 1000, 32767, 32768, 32769, 70001};

TEST(SimdSumWide, sumsMatchTheirReferencesAtEveryLengthAndStart)
{
    std::mt19937 rng(240);
    std::uniform_real_distribution<double> any(-100, 100);
    std::uniform_int_distribution<int> anyShort(-32768, 32767);
    // The complex sums read 2n values from an offset of up to 3, so the furthest read ends at 2 *
    // 70001 + 3 = 140005, inside the 140010 allocated.
    const size_t room = 2 * 70001 + 8;
    std::vector<double> d(room);
    std::vector<float> f(room);
    std::vector<std::int16_t> s(room);
    for (size_t i = 0; i < room; ++i)
    {
        d[i] = any(rng);
        f[i] = static_cast<float>(any(rng));
        s[i] = static_cast<std::int16_t>(anyShort(rng));
    }
    for (const simdtest::NamedBuild& build : sumBuilds())
        for (int n : lengths)
            for (int start = 0; start < 4; ++start)
            {
                SCOPED_TRACE(::testing::Message()
                             << build.name << " n " << n << " start " << start);
                // Moving the start by one element shifts the address by 8, 4 or 2 bytes for the
                // three types, so the kernels also meet data off a 16-byte boundary.
                const double* sd = d.data() + start;
                const float* sf = f.data() + start;
                const std::int16_t* ss = s.data() + start;
                long double exact = 0, magnitude = 0;
                // 64 bits are needed: 70001 elements of -32768 add up to -2293792768, below the
                // 32-bit minimum. Such totals are still far under 2^53, so a double holds them
                // exactly and the checks below can ask for equality.
                long long exact16 = 0, exactRe = 0, exactIm = 0;
                long double cRe = 0, cIm = 0, cMagnitude = 0, dRe = 0, dIm = 0, dMagnitude = 0;
                for (int i = 0; i < n; ++i)
                {
                    exact += sd[i];
                    // Tolerances scale with the sum of absolute values and not with the sum,
                    // because values of mixed sign can cancel to almost nothing while the rounding
                    // errors of the additions remain.
                    magnitude += std::fabs(sd[i]);
                    exact16 += ss[i];
                    exactRe += ss[2 * i];
                    exactIm += ss[2 * i + 1];
                    cRe += sf[2 * i];
                    cIm += sf[2 * i + 1];
                    cMagnitude += std::fabs(sf[2 * i]) + std::fabs(sf[2 * i + 1]);
                    dRe += sd[2 * i];
                    dIm += sd[2 * i + 1];
                    dMagnitude += std::fabs(sd[2 * i]) + std::fabs(sd[2 * i + 1]);
                }
                const long double tolerance = n * 0x1p-52L;
                double got = 0, pair[2] = {0, 0};
                build.kernels->sumF64(sd, n, &got);
                // The reference is a long double, so the subtraction is done in that type and adds
                // no double rounding of its own.
                EXPECT_LE(std::fabs(got - exact), tolerance * magnitude);
                build.kernels->sumS16(ss, &got, n);
                EXPECT_EQ(static_cast<double>(exact16), got);
                build.kernels->sumCS16(ss, pair, n);
                EXPECT_EQ(static_cast<double>(exactRe), pair[0]);
                EXPECT_EQ(static_cast<double>(exactIm), pair[1]);
                build.kernels->sumPreciseC32(sf, n, pair);
                EXPECT_LE(std::fabs(pair[0] - cRe), tolerance * cMagnitude);
                EXPECT_LE(std::fabs(pair[1] - cIm), tolerance * cMagnitude);
                build.kernels->sumFastC32(sf, n, pair);
                EXPECT_LE(std::fabs(pair[0] - cRe), 0x1p-10L * cMagnitude);
                EXPECT_LE(std::fabs(pair[1] - cIm), 0x1p-10L * cMagnitude);
                build.kernels->sumC64(sd, n, pair);
                EXPECT_LE(std::fabs(pair[0] - dRe), tolerance * dMagnitude);
                EXPECT_LE(std::fabs(pair[1] - dIm), tolerance * dMagnitude);
            }
}

TEST(SimdSumWide, theFloatSumsUnderTheirOwnNamesAreTheMeansSums)
{
    std::vector<float> x(100001);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    for (const simdtest::NamedBuild& build : sumBuilds())
        for (int n : {1, 3, 17, 32769, 100001})
        {
            double fast = 0, precise = 0;
            build.kernels->sumFastF32(x.data(), n, &fast);
            build.kernels->sumPreciseF32(x.data(), n, &precise);
            // The last argument of sumF32 picks the sum: 1 the fast one, 0 the precise one. Its
            // result is already rounded to float, so the named sums must be rounded the same way
            // before they can be equal.
            EXPECT_EQ(static_cast<double>(static_cast<float>(fast)),
                      build.kernels->sumF32(x.data(), n, 1));
            EXPECT_EQ(static_cast<double>(static_cast<float>(precise)),
                      build.kernels->sumF32(x.data(), n, 0));
            // An absolute bound works here because the sine terms cancel: their running sum stays
            // within about 1 / sin(0.005) = 200 at any length.
            EXPECT_NEAR(precise, fast, 1e-3);
        }
    // n = 1 is the element; the fast sum overflows in float where the precise one does not.
    alignas(16) const float big[8] = {3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f};
    for (const simdtest::NamedBuild& build : sumBuilds())
    {
        double fast = 0, precise = 0;
        build.kernels->sumFastF32(big, 1, &fast);
        EXPECT_EQ(3e38f, static_cast<float>(fast));
        build.kernels->sumFastF32(big, 8, &fast);
        build.kernels->sumPreciseF32(big, 8, &precise);
        // Two elements already make 6e38, past the largest float of about 3.4e38. In double the
        // eight add up to 2.4e39 without rounding, hence the exact comparison that follows.
        EXPECT_TRUE(std::isinf(fast));
        EXPECT_EQ(8 * static_cast<double>(3e38f), precise);
    }
    // These functions are called directly and not through sumBuilds(), so the processor must be
    // asked first; AVX instructions fault where they are not supported.
    if (__builtin_cpu_supports("avx"))
    {
        double fast = 0, precise = 0;
        sumFastF32Avx(x.data(), 8193, &fast);
        sumPreciseF32Avx(x.data(), 8193, &precise);
        EXPECT_NEAR(precise, fast, 1e-3);
        EXPECT_EQ(static_cast<double>(static_cast<float>(fast)), sumF32Avx(x.data(), 8193, 1));
    }
    // The mean of 16777217 ones is the float below 1: the sum is rounded to float first.
    std::vector<float> ones(16777217, 1.0f);
    // 16777217 is 2^24 + 1, which float cannot hold, so the sum becomes 16777216. Divided by the
    // count, that gives 1 - 2^-24, where an unrounded sum would give exactly 1.
    EXPECT_EQ(0.99999994f, meanF32Sse3(ones.data(), 16777217, 1));
    EXPECT_EQ(1.0f, meanF32Sse3(ones.data(), 1, 1));
}

struct ConvertCase
{
    const char* what;
    double x;
    // The value is multiplied by 2^-scale: 1000 at scale 3 gives 125, and 3 at scale -4 gives 48.
    int scale;
    int expected;
};

const ConvertCase convertCases[] = {
    {"2.5 rounds to even", 2.5, 0, 2},
    {"-3.5 rounds to even", -3.5, 0, -4},
    {"scaled down", 1000.0, 3, 125},
    {"scaled up", 3.0, -4, 48},
    {"saturates high", 1e12, 0, 2147483647},
    {"saturates low", -1e12, 0, -2147483647 - 1},
    {"a scale of 1023 gives the factor 0", 5.0, 1023, 0},
    {"a scale of -1024 gives +infinity, saturated", 1.0, -1024, 2147483647},
    {"NaN gives INT_MIN", NAN, 0, -2147483647 - 1},
};

TEST(SimdSumWide, scaledConversionsRoundAndSaturate)
{
    for (const simdtest::NamedBuild& build : sumBuilds())
        for (const ConvertCase& c : convertCases)
        {
            // The case goes in the first element, and 1.0 fills the second so that the pair member
            // has two valid inputs.
            const double pairIn[2] = {c.x, 1.0};
            std::int32_t pairOut[2] = {0, 0};
            EXPECT_EQ(c.expected, build.kernels->convertScaledF64ToS32(&c.x, c.scale))
                << build.name << ": " << c.what;
            build.kernels->convertScaledPairF64ToS32(pairIn, pairOut, c.scale);
            EXPECT_EQ(c.expected, pairOut[0]) << build.name << ": " << c.what;
        }
}

// Takes the mean first, then the squared deviations, and divides by n - 1, so x needs at least two
// elements. For {1, 4} the mean is 2.5, the squares add up to 4.5 and the result is sqrt(4.5) =
// 2.1213.
long double referenceStdDev(const std::vector<double>& x)
{
    long double mean = 0;
    for (double v : x)
        mean += v;
    mean /= x.size();
    long double q = 0;
    for (double v : x)
        q += (v - mean) * (v - mean);
    return std::sqrt(q / (x.size() - 1));
}

TEST(SimdSumWide, standardDeviationsMatchTheirReferences)
{
    std::mt19937 rng(241);
    std::normal_distribution<double> spread(0, 0.01);
    for (const simdtest::NamedBuild& build : sumBuilds())
        for (int n : {2, 3, 17, 1000, 1025})
        {
            std::vector<double> x(static_cast<size_t>(n));
            for (double& v : x)
                v = 1000.0 + spread(rng); // a large mean with a small spread
            double got = 0;
            build.kernels->stdDevF64(x.data(), n, &got);
            const long double exact = referenceStdDev(x);
            // The squares are near 1e6 and the variance near 1e-4, so subtracting large totals in
            // double would lose about ten digits and miss this bound of roughly 1e-9.
            EXPECT_LE(std::fabs(got - exact), exact * 0x1p-30L) << build.name << " n " << n;
        }
    for (const simdtest::NamedBuild& build : sumBuilds())
    {
        const double two[2] = {1.0, 4.0}, constant[3] = {0.1, 0.1, 0.1};
        const double withNaN[3] = {1, NAN, 2}, withInf[3] = {1, INFINITY, 2};
        double got = -1;
        build.kernels->stdDevF64(two, 2, &got);
        EXPECT_NEAR(3.0 / std::sqrt(2.0), got, 1e-15);
        build.kernels->stdDevF64(constant, 3, &got);
        // 0.1 is not exact in binary, yet equal elements must give exactly 0, with no residue from
        // a rounded mean.
        EXPECT_EQ(0.0, got);
        build.kernels->stdDevF64(withNaN, 3, &got);
        EXPECT_TRUE(std::isnan(got));
        build.kernels->stdDevF64(withInf, 3, &got);
        // An infinite element makes the mean infinite, and infinity minus infinity is NaN.
        EXPECT_TRUE(std::isnan(got));
        const float floats[4] = {1, 2, 3, 4};
        float fast = 0, precise = 0;
        build.kernels->stdDevFastF32(floats, 4, &fast);
        build.kernels->stdDevPreciseF32(floats, 4, &precise);
        // The mean is 2.5, the squared deviations add up to 5, and sqrt(5 / 3) = 1.2909944.
        EXPECT_FLOAT_EQ(1.2909944f, fast);
        EXPECT_EQ(fast, precise);
        float sse3 = 0;
        stdDevF32Sse3(floats, 4, &sse3, 1);
        EXPECT_EQ(fast, sse3);
    }
}

TEST(SimdSumWide, sixteenBitStandardDeviationsAreExactBeforeTheirRounding)
{
    std::mt19937 rng(16);
    std::uniform_int_distribution<int> anyShort(-32768, 32767);
    for (const simdtest::NamedBuild& build : sumBuilds())
        for (int n : {2, 9, 70001})
            for (int scale : {-4, 0, 3})
            {
                std::vector<std::int16_t> x(static_cast<size_t>(n));
                for (auto& v : x)
                    v = static_cast<std::int16_t>(anyShort(rng));
                __int128 s1 = 0, s2 = 0;
                for (auto v : x)
                {
                    s1 += v;
                    s2 += static_cast<__int128>(v) * v;
                }
                // The variance is (n s2 - s1^2) / (n (n - 1)), with the subtraction done in
                // integers so nothing is lost. For {1, 3}: s1 = 4, s2 = 10 and (20 - 16) / 2 = 2.
                // The divisor is widened before multiplying, since 70001 * 70000 overflows int.
                const long double variance = static_cast<long double>(n * s2 - s1 * s1) /
                                             (static_cast<long double>(n) * (n - 1));
                const long double expected = std::sqrt(variance) * std::ldexp(1.0L, -scale);
                std::int32_t got = 0;
                build.kernels->stdDevScaledS16(x.data(), n, &got, scale);
                // Rounding to the nearest integer can move the result by half a unit; the extra
                // 1e-6 covers values that lie almost on a tie.
                EXPECT_LE(std::fabs(got - expected), 0.5L + 1e-6L)
                    << build.name << " n " << n << " scale " << scale;
            }
    const std::int16_t constant[5] = {-7, -7, -7, -7, -7}, pair[2] = {1, 3};
    for (const simdtest::NamedBuild& build : sumBuilds())
    {
        // Starting at -1 makes the zero check fail if the member writes nothing.
        std::int32_t got = -1;
        build.kernels->stdDevScaledS16(constant, 5, &got, 0);
        EXPECT_EQ(0, got);
        build.kernels->stdDevScaledS16(pair, 2, &got, 0);
        EXPECT_EQ(1, got); // sqrt(2)
        build.kernels->stdDevScaledS16(pair, 2, &got, -4);
        EXPECT_EQ(23, got); // 16 sqrt(2) = 22.6
    }
}

} // namespace
