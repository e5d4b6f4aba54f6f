/*
 * Runs the double-precision logarithm kernels of the SIMD builds this machine can execute and
 * judges their results by value and by bit pattern. lnDoubleBuilds pairs each build with its two
 * entry points, and the kernel tests loop over that list, so one set of inputs and limits serves
 * them all. The sweep test takes its inputs from sweepValues, scores the doubles with ulpsOff and
 * keeps the first build's doubles as the bits that later builds must reproduce. The table test
 * calls no kernel and reads the included rows directly.
 */
#include "EntryDeclarations.h"

#include "BuildSet.h"

#include <OrvTest/FloatBits.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The double logarithms of every build against a long-double reference:
// within 2 ulp for doubles, within half a float ulp (and a hair for the
// double rounding) for floats; the generated table against the rows the
// design lists; special values and the flag word.

namespace
{

namespace table
{
#include "LnDoubleTable.inc"
}

using simdtest::Build;

struct LnDoubleBuild
{
    const char* name;
    int (*toDoubles)(const double*, double*, int);
    int (*toFloats)(const double*, float*, int);
    // When true, a quiet NaN input such as 0x7FF8000000000123 comes back unchanged; when false,
    // the result is the plain 0x7FF8000000000000.
    bool keepsNaNPayload;
};

std::vector<LnDoubleBuild> lnDoubleBuilds()
{
    std::vector<LnDoubleBuild> builds;
    for (Build b : simdtest::runnableBuilds())
    {
        // Whatever is neither sse3 nor sse41 falls through to the AVX entries, so a further Build
        // value in runnableBuilds would need its own branch here.
        if (b == Build::sse3)
            builds.push_back({"SSE3", lnF64Sse3, lnF64ToF32Sse3, true});
        else if (b == Build::sse41)
            builds.push_back({"SSE4.1", lnDoublesSse41, lnDoublesToFloatsSse41, false});
        else
            builds.push_back({"AVX", lnDoublesAvx, lnDoublesToFloatsAvx, false});
    }
    return builds;
}

// The unit is the gap between the rounded reference and the next double away from zero, while the
// difference is taken in long double so that the reference's extra bits count. For an exact value
// of 1 the gap is 2^-52, so a result of 1 + 2^-51 scores 2. For an exact value of 0 the gap is the
// smallest subnormal, which leaves practically no room for error at ln 1.
double ulpsOff(double got, long double exact)
{
    const double nearest = static_cast<double>(exact);
    const double above = std::nextafter(std::fabs(nearest), INFINITY);
    return static_cast<double>(std::fabs(got - exact) / (above - std::fabs(nearest)));
}

std::vector<double> sweepValues()
{
    std::vector<double> x;
    // The fixed seed keeps the inputs the same from run to run, so a failure can be repeated.
    std::mt19937_64 rng(117);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    // From 2^-1042 on: below it a subnormal's upper word is zero, which counts as zero.
    for (int e = -1042; e <= 1023; ++e)
        for (int k = 0; k < 8; ++k)
            x.push_back(std::ldexp(mantissa(rng), e));
    // Near 1 the logarithm passes through zero, where a small absolute error becomes a large
    // relative one. Steps of 2^-52 are exact on both sides, because doubles just below 1 are
    // spaced 2^-53 apart.
    for (int k = -2000; k <= 2000; ++k)
        x.push_back(1.0 + k * 0x1p-52);
    for (double d : {1e-8, 1e-12, 1e-3, 0.0078125, 0.0079})
    {
        x.push_back(1.0 + d);
        x.push_back(1.0 - d);
    }
    x.push_back(0.99999999);
    x.push_back(1.00000001);
    x.push_back(0x1p-1022);
    x.push_back(4.9e-310); // a subnormal with a nonzero upper word
    x.push_back(1.7976931348623157e308);
    return x;
}

TEST(SimdLnDouble, everyBuildIsWithinTwoUlpForDoublesAndHalfAnUlpForFloats)
{
    const std::vector<double> x = sweepValues();
    const int n = static_cast<int>(x.size());
    std::vector<double> y(x.size()), first;
    std::vector<float> yf(x.size());
    for (const LnDoubleBuild& build : lnDoubleBuilds())
    {
        // The sweep holds positive values whose upper word is nonzero, so no zero or negative flag
        // may be raised.
        EXPECT_EQ(0, build.toDoubles(x.data(), y.data(), n)) << build.name;
        EXPECT_EQ(0, build.toFloats(x.data(), yf.data(), n)) << build.name;
        int wrong = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const long double exact = std::log(static_cast<long double>(x[i]));
            const bool bad = ulpsOff(y[i], exact) > 2.0 || orvtest::ulps(yf[i], exact) > 0.5001;
            // The counter moves for each bad value, because wrong++ is reached only when bad is
            // true, but just the first five per build are printed.
            if (bad && wrong++ < 5)
                ADD_FAILURE() << build.name << ": ln " << x[i] << " gave " << y[i] << " ("
                              << ulpsOff(y[i], exact) << " ulp), float " << yf[i];
        }
        EXPECT_EQ(0, wrong) << build.name;
        // The first build in the list supplies the reference bits. With a single runnable build no
        // comparison takes place.
        if (first.empty())
        {
            first = y;
        }
        else
        {
            EXPECT_EQ(0, std::memcmp(first.data(), y.data(), y.size() * sizeof(double)))
                << build.name << " differs from the first build";
        }
    }
}

// Checks four rows by index. Field 0 is close to 1 / (1 + index / 64), for example 1 / 1.5 =
// 0.6667 at index 32, and fields 2 and 3 are the high and low parts of minus its logarithm. The
// first three fields get an absolute limit; the tiny low part gets a relative one, which becomes
// zero in row 0 and so demands an exact 0 there.
TEST(SimdLnDouble, theGeneratedTableHoldsTheListedRows)
{
    const double rows[][4] = {
        {1.0, 1.0, 0.0, 0.0},
        {0.984619140625, 0.984619140625, 0.0155003718459739, 1.70895308583292e-15},
        {0.666748046875, 0.666748046875, 0.405343045245559, 8.00626972340654e-14},
        {0.5, 0.5, 0.69314718055989, 5.49792301870837e-14}};
    const int index[] = {0, 1, 32, 64};
    for (int k = 0; k < 4; ++k)
        for (int f = 0; f < 4; ++f)
            EXPECT_NEAR(rows[k][f], table::lnDoubleTable[index[k]][f],
                        f < 3 ? 1e-15 : 1e-14 * std::fabs(rows[k][f]))
                << "entry " << index[k] << " field " << f;
    // ln 2's parts sum to ln 2 within a unit of the low part.
    EXPECT_NEAR(0.693147180559945309417L, static_cast<long double>(table::ln2High) + table::ln2Low,
                1e-28L);
    // Row 64 has the factor 0.5, and -ln 0.5 is ln 2, so both places must hold the identical high
    // part.
    EXPECT_EQ(table::ln2High, table::lnDoubleTable[64][2]);
}

TEST(SimdLnDouble, specialValuesAndTheFlagOfTheFirstZeroOrNegative)
{
    for (const LnDoubleBuild& build : lnDoubleBuilds())
    {
        SCOPED_TRACE(build.name);
        const double x[7] = {1.0, 0.0, -2.0, INFINITY, 4.9e-324, -0.0, std::nan("")};
        double y[8];
        // A marker just behind the seven results, which shows whether an odd count makes the
        // kernel store one value too many.
        y[7] = 99;
        float yf[7];
        // The flag reports whichever comes first: the 0.0 at index 1 precedes the -2.0 at index 2,
        // so the answer is 2 and not 4.
        EXPECT_EQ(2, build.toDoubles(x, y, 7));
        EXPECT_EQ(2, build.toFloats(x, yf, 7));
        EXPECT_EQ(0u, orvtest::bitsOf64(y[0]));
        EXPECT_EQ(-INFINITY, y[1]);
        EXPECT_EQ(0xFFF8000000000000ull, orvtest::bitsOf64(y[2]));
        EXPECT_EQ(INFINITY, y[3]);
        // The smallest subnormal has an all-zero upper word and is therefore treated like zero,
        // giving minus infinity.
        EXPECT_EQ(-INFINITY, y[4]);
        // Negative zero gets the NaN of a negative input, not the minus infinity of +0.0.
        EXPECT_EQ(0xFFF8000000000000ull, orvtest::bitsOf64(y[5]));
        EXPECT_TRUE(std::isnan(y[6]) && !std::signbit(y[6]));
        EXPECT_EQ(99.0, y[7]); // n = 7: the last pair stores one value
        EXPECT_EQ(0xFFC00000u, orvtest::bitsOf(yf[2]));
        EXPECT_EQ(-INFINITY, yf[1]);
        EXPECT_EQ(0.0f, yf[0]);

        const double negativeFirst[2] = {-2.0, 0.0};
        // The same two kinds of input in the opposite order give 4.
        EXPECT_EQ(4, build.toDoubles(negativeFirst, y, 2));
        const std::uint64_t payloadBits = 0x7FF8000000000123ull;
        double payload;
        // Copying the bits avoids any floating-point conversion that might alter the NaN before
        // the kernel sees it.
        std::memcpy(&payload, &payloadBits, sizeof payload);
        build.toDoubles(&payload, y, 1);
        EXPECT_EQ(build.keepsNaNPayload ? payloadBits : 0x7FF8000000000000ull,
                  orvtest::bitsOf64(y[0]));
    }
}

} // namespace
