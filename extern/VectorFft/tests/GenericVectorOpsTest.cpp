// The portable set, reached through a table of its own so that these tests
// keep checking the reference behaviour whatever level the global table holds.

#include "VectorFft/AlignedMemory.h"
#include "VectorFft/CorvfFFT.h"
#include "VectorFft/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <new>
#include <random>
#include <vector>

namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
// The nearest float to pi, about 9e-8 above the true value. The wrap and phase tests compare
// against it with EXPECT_EQ, so another rounding of the constant would fail them.
constexpr float pi = 3.1415927f;

// GoogleTest builds a fresh fixture object for each test, so every test starts with a newly filled
// table and nothing a test does to ops carries over.
class PortableOps : public ::testing::Test
{
protected:
    PortableOps() { installGenericVectorOps(ops); }

    // The fixed seed repeats the same values from run to run, but the standard leaves the
    // distribution's algorithm to the library, so another toolchain may draw others. Tolerances
    // have to suit any values from -10 to 10, not one lucky sequence.
    static std::vector<float> randomFloats(size_t n, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
        std::vector<float> v(n);
        for (float& x : v)
            x = dist(rng);
        return v;
    }

    // Value-initialised before the constructor body runs, so the installer fills a table with no
    // indeterminate content.
    VectorOpTable ops{};
};

// One search input with the value and position it should yield. An empty x is a valid case and
// leads to a call with count 0.
struct SearchCase
{
    std::vector<float> x;
    float expected;
    int index;
};

// NaN never equals itself, so an expected NaN is tested with isnan and any NaN passes. The other
// branch compares with ==, which treats -0.0 and +0.0 as equal, so the sign of a zero is not
// checked here.
void expectSame(float actual, float expected, const char* what)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what;
    else
        EXPECT_EQ(actual, expected) << what;
}
} // namespace

TEST_F(PortableOps, maxWithIndexFindsTheFirstLargestAndSkipsNaN)
{
    // The fallback -1e37 with index 0 is expected only where there is nothing to compare: empty
    // input or all NaN. It is no lower limit: {-2e38, -3e38} lies wholly below it and still has to
    // give -2e38 at index 0. On ties the earlier position wins, as with the two 7s at 1 and 2.
    const SearchCase cases[] = {
        {{3, 7, 7, 1}, 7, 1},        {{}, -1e37f, 0},
        {{qnan, qnan}, -1e37f, 0},   {{-2e38f, -3e38f}, -2e38f, 0},
        {{-infinity}, -infinity, 0}, {{1, infinity, 2}, infinity, 1},
        {{qnan, 5, 9}, 9, 2},        {{qnan, -5, -9}, -5, 1},
        {{4, qnan, 6, qnan}, 6, 2},  {{2e38f, 3e38f, 3e38f}, 3e38f, 1},
    };
    for (const auto& c : cases)
    {
        // No case expects 0.0 or index -1, so a search that leaves either output unwritten fails.
        float max = 0.0f;
        int index = -1;
        ops.vecMaxWithIndex(c.x.data(), &max, &index, static_cast<int>(c.x.size()));
        EXPECT_EQ(max, c.expected) << "case of size " << c.x.size();
        EXPECT_EQ(index, c.index) << "case of size " << c.x.size();
    }
}

TEST_F(PortableOps, minWithIndexFindsTheFirstSmallestAndSkipsNaN)
{
    // Mirrors the maximum cases with +1e37 as the fallback: {2e38, 3e38} lies above it and still
    // gives 2e38, and the repeated -infinity is reported at its first position, 1.
    const SearchCase cases[] = {
        {{3, 1, 7, 1}, 1, 1},       {{}, 1e37f, 0},
        {{qnan}, 1e37f, 0},         {{infinity}, infinity, 0},
        {{2e38f, 3e38f}, 2e38f, 0}, {{1, -infinity, -infinity}, -infinity, 1},
        {{qnan, 5, -9}, -9, 2},
    };
    for (const auto& c : cases)
    {
        float min = 0.0f;
        int index = -1;
        ops.vecMinWithIndex(c.x.data(), &min, &index, static_cast<int>(c.x.size()));
        EXPECT_EQ(min, c.expected) << "case of size " << c.x.size();
        EXPECT_EQ(index, c.index) << "case of size " << c.x.size();
    }

    // A negative count has to act like an empty array. The value 1.0 would beat 1e37, so reading
    // the element despite the count of -3 would show in the result.
    const float one = 1.0f;
    float min = 0.0f;
    int index = -1;
    ops.vecMinWithIndex(&one, &min, &index, -3);
    EXPECT_EQ(min, 1e37f);
    EXPECT_EQ(index, 0);
}

TEST_F(PortableOps, meanStdDevAndRms)
{
    const float x[] = {1, 2, 3, 4};
    float out = 0.0f;
    ops.vecMean(x, &out, 4);
    EXPECT_EQ(out, 2.5f);
    ops.vecStdDev(x, &out, 4);
    // The mean is 2.5 and the squared deviations are 2.25 + 0.25 + 0.25 + 2.25 = 5, divided by n -
    // 1 = 3: the sample deviation, not the population one.
    EXPECT_EQ(out, std::sqrt(5.0f / 3.0f));
    const float y[] = {3, 4};
    ops.vecRms(y, &out, 2);
    // (9 + 16) / 2 = 12.5 under the root; unlike the deviation, this divides by n and subtracts no
    // mean.
    EXPECT_EQ(out, std::sqrt(12.5f));

    // Degenerate counts: nothing to average, or one value without a spread.
    for (int n : {0, -2})
    {
        ops.vecMean(x, &out, n);
        EXPECT_TRUE(std::isnan(out)) << n;
        ops.vecRms(x, &out, n);
        EXPECT_TRUE(std::isnan(out)) << n;
        ops.vecStdDev(x, &out, n);
        EXPECT_EQ(out, 0.0f) << n;
        // EXPECT_EQ accepts -0.0 as 0.0, so the sign needs its own check. It follows from dividing
        // a zero sum by n - 1, here -1 or -3, and a square root keeps the sign of a negative zero.
        EXPECT_TRUE(std::signbit(out)) << n;
    }
    // With one value the divisor n - 1 is zero as well, and 0 / 0 gives NaN.
    ops.vecStdDev(x, &out, 1);
    EXPECT_TRUE(std::isnan(out));
}

TEST_F(PortableOps, reductionsAgreeWithDoublePrecision)
{
    const auto a = randomFloats(1000, 1);
    const auto b = randomFloats(1000, 2);
    double sum = 0.0, sumSquares = 0.0, dot = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        sum += a[i];
        // The cast comes before the multiplication, so the product is formed in double; a float
        // product would already carry the kind of rounding being measured.
        sumSquares += static_cast<double>(a[i]) * a[i];
        dot += static_cast<double>(a[i]) * b[i];
    }
    const double mean = sum / 1000.0;
    // Needs the finished mean, hence a second pass over the data.
    double spread = 0.0;
    for (float v : a)
        spread += (v - mean) * (v - mean);

    // Single-precision sums over 1000 terms: a few ulps per term at most.
    float out = 0.0f;
    ops.vecMean(a.data(), &out, 1000);
    EXPECT_NEAR(out, mean, 1e-4);
    ops.vecStdDev(a.data(), &out, 1000);
    EXPECT_NEAR(out, std::sqrt(spread / 999.0), 1e-4);
    ops.vecRms(a.data(), &out, 1000);
    EXPECT_NEAR(out, std::sqrt(sumSquares / 1000.0), 1e-4);
    ops.vecDot(a.data(), b.data(), &out, 1000);
    // Wider than the other bounds because nothing divides the sum by 1000 and single products
    // reach 100, so the rounding errors of the running sum stay in the result at full size.
    EXPECT_NEAR(out, dot, 1e-2);
    // out still holds the previous dot product, so the zero shows that an empty input is stored as
    // 0 and not skipped.
    ops.vecDot(a.data(), b.data(), &out, 0);
    EXPECT_EQ(out, 0.0f);
}

TEST_F(PortableOps, elementWiseOperationsFollowIeeeRules)
{
    // Read dst and src as columns: 1 and 2, -2 and 2, 0 and 0, 3 and 0, NaN and 1, 5 and NaN.
    // Together they cover ordinary values, both kinds of division by zero, and NaN on either side.
    std::vector<float> dst = {1, -2, 0, 3, qnan, 5};
    const std::vector<float> src = {2, 2, 0, 0, 1, qnan};
    // Works on a copy of dst, so each operation sees the same input although the table's functions
    // overwrite their first argument.
    auto run = [&](void (*op)(float*, const float*, int))
    {
        std::vector<float> d = dst;
        op(d.data(), src.data(), static_cast<int>(d.size()));
        return d;
    };

    const auto added = run(ops.vecAddInPlace);
    const auto subtracted = run(ops.vecSubInPlace);
    const auto multiplied = run(ops.vecMulInPlace);
    const auto divided = run(ops.vecDivInPlace);
    const auto larger = run(ops.vecMaxInPlace);
    const float expectedAdd[] = {3, 0, 0, 3, qnan, qnan};
    const float expectedSub[] = {-1, -4, 0, 3, qnan, qnan};
    const float expectedMul[] = {2, -4, 0, 0, qnan, qnan};
    // 0 / 0 gives NaN while 3 / 0 gives infinity; neither is replaced or clamped.
    const float expectedDiv[] = {0.5f, -1, qnan, infinity, qnan, qnan};
    // src wins on equality and whenever either side is NaN.
    const float expectedMax[] = {2, 2, 0, 3, 1, qnan};
    for (size_t i = 0; i < dst.size(); ++i)
    {
        expectSame(added[i], expectedAdd[i], "add");
        expectSame(subtracted[i], expectedSub[i], "sub");
        expectSame(multiplied[i], expectedMul[i], "mul");
        expectSame(divided[i], expectedDiv[i], "div");
        expectSame(larger[i], expectedMax[i], "max");
    }

    float acc[] = {1, 1};
    const float a[] = {2, 3}, b[] = {4, 5};
    // Adds the products to what acc already holds: 1 + 2 * 4 = 9 and 1 + 3 * 5 = 16.
    ops.vecMultiplyAccumulate(acc, a, b, 2);
    EXPECT_EQ(acc[0], 9.0f);
    EXPECT_EQ(acc[1], 16.0f);

    float x[] = {1, -2};
    // The order matters to the expected values: (1 + 0.5) * 2 = 3 and (-2 + 0.5) * 2 = -3, whereas
    // scaling first would give 2.5 and -3.5.
    ops.vecAddScalar(x, 0.5f, 2);
    ops.vecMulScalar(x, 2.0f, 2);
    EXPECT_EQ(x[0], 3.0f);
    EXPECT_EQ(x[1], -3.0f);
}

TEST_F(PortableOps, nonPositiveCountsWriteNothing)
{
    // The 7s are markers checked once after all the calls, so a failure does not tell which
    // function wrote.
    float x[] = {7, 7};
    const float src[] = {1, 1};
    for (int n : {0, -1, -100})
    {
        ops.vecZero(x, n);
        ops.vecAddInPlace(x, src, n);
        ops.vecMulScalar(x, 3.0f, n);
        ops.vecExpInPlace(x, n);
        ops.vecWrapPhase(x, x, n);
        ops.vecConjugate(x, n);
        ops.vecMagnitude(x, x, n);
        ops.vecPhase(x, x, n);
        ops.vecSplitToPacked(x, src, src, n);
        ops.vecComplexAddInPlace(x, src, n);
    }
    EXPECT_EQ(x[0], 7.0f);
    EXPECT_EQ(x[1], 7.0f);

    // The counterpart: a count of 1 does write, and stops before the second element.
    ops.vecZero(x, 1);
    EXPECT_EQ(x[0], 0.0f);
    EXPECT_EQ(x[1], 7.0f);
}

TEST_F(PortableOps, unaryOperations)
{
    // Negation sets the sign bit of the NaN, so the test can see that the absolute value clears it
    // even there. A comparison by value could not show this, nor tell -0.0 from 0.0.
    const float negativeNaN = -qnan;
    float x[] = {-0.0f, -3.5f, negativeNaN, 2.0f};
    ops.vecAbsInPlace(x, 4);
    EXPECT_FALSE(std::signbit(x[0]));
    EXPECT_EQ(x[1], 3.5f);
    EXPECT_TRUE(std::isnan(x[2]));
    EXPECT_FALSE(std::signbit(x[2]));

    float e[] = {0.0f, 1.0f, -infinity};
    ops.vecExpInPlace(e, 3);
    EXPECT_EQ(e[0], 1.0f);
    EXPECT_EQ(e[1], std::exp(1.0f));
    EXPECT_EQ(e[2], 0.0f);

    float r[] = {4.0f, -1.0f, 0.0f};
    ops.vecSqrtInPlace(r, 3);
    EXPECT_EQ(r[0], 2.0f);
    EXPECT_TRUE(std::isnan(r[1]));
    EXPECT_EQ(r[2], 0.0f);
}

TEST_F(PortableOps, logFlooredReplacesValuesBelowTheFloor)
{
    float x[] = {0.0f, 1.0f, qnan, 1e-6f, -1.0f};
    ops.vecLogFloored(x, 1e-5f, 1e-5f, 5);
    // Values below the second argument are replaced by the third before the logarithm, so 0, 1e-6
    // and -1 all end at log(1e-5). NaN compares false with the floor and passes through.
    EXPECT_EQ(x[0], std::log(1e-5f));
    EXPECT_EQ(x[1], 0.0f);
    EXPECT_TRUE(std::isnan(x[2]));
    EXPECT_EQ(x[3], std::log(1e-5f));
    EXPECT_EQ(x[4], std::log(1e-5f));

    float zero[] = {0.0f};
    // The comparison is strict: 0 is not below a floor of 0, so it stays and its logarithm is
    // -infinity. Had it been replaced by 1, the result would be 0.
    ops.vecLogFloored(zero, 0.0f, 1.0f, 1);
    EXPECT_EQ(zero[0], -infinity);
}

TEST_F(PortableOps, replaceBelowAndAboveLeaveNaN)
{
    float below[] = {-1, 0, 1, qnan};
    // The limit is 0 and the replacement 9. A value equal to the limit stays, and NaN stays
    // because it compares false.
    ops.vecReplaceBelow(below, 0.0f, 9.0f, 4);
    expectSame(below[0], 9, "below");
    expectSame(below[1], 0, "below");
    expectSame(below[2], 1, "below");
    expectSame(below[3], qnan, "below");

    float above[] = {-1, 0, 1, qnan};
    ops.vecReplaceAbove(above, 0.0f, 9.0f, 4);
    expectSame(above[0], -1, "above");
    expectSame(above[1], 0, "above");
    expectSame(above[2], 9, "above");
    expectSame(above[3], qnan, "above");
}

TEST_F(PortableOps, wrapPhaseMovesAnglesByWholeTurns)
{
    // Exact float results: the two additions of pi round, so angles already in
    // range may move by an ulp (3.0 comes back as 3.0000002).
    const float cases[][2] = {
        {0.0f, 0.0f}, {3.0f, 3.0000002f}, {4.0f, -2.2831852f}, {pi, pi}, {-pi, pi},
    };
    for (const auto& c : cases)
    {
        float out = 0.0f;
        ops.vecWrapPhase(&out, &c[0], 1);
        EXPECT_EQ(out, c[1]) << c[0];
    }

    const auto in = randomFloats(500, 3);
    // Five times the random range reaches about 50 either way, close to eight whole turns, so the
    // wrap has to remove several turns and not just one.
    std::vector<float> scaled(in.size()), out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        scaled[i] = in[i] * 5.0f;
    ops.vecWrapPhase(out.data(), scaled.data(), static_cast<int>(out.size()));
    for (size_t i = 0; i < out.size(); ++i)
    {
        // Input and output may differ only by a multiple of 2 pi, so this quotient has to be close
        // to an integer.
        const double turns = (scaled[i] - out[i]) / (2.0 * M_PI);
        EXPECT_NEAR(turns, std::round(turns), 1e-5) << scaled[i];
        // Stays clear of the ends of the range: close to pi rounding may decide the side, and a
        // result one turn away would still be valid.
        if (std::fabs(scaled[i]) < 3.0f)
        {
            EXPECT_NEAR(out[i], scaled[i], 1e-6) << scaled[i];
        }
        EXPECT_LE(std::fabs(out[i]), pi + 1e-6f) << scaled[i];
    }
}

TEST_F(PortableOps, sinCosMatchesDoublePrecisionEvenInPlace)
{
    auto x = randomFloats(200, 4);
    const auto original = x;
    std::vector<float> c(x.size());
    // x serves as both the input and the sine output, so each angle has to be read before its sine
    // is stored over it. The copy in original keeps the angles for the comparison.
    ops.vecSinCos(x.data(), c.data(), x.data(), static_cast<int>(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
    {
        EXPECT_NEAR(x[i], std::sin(static_cast<double>(original[i])), 1e-6);
        EXPECT_NEAR(c[i], std::cos(static_cast<double>(original[i])), 1e-6);
    }
}

TEST_F(PortableOps, splitAndPackedRoundTrip)
{
    // For n = 8 there are n/2 + 1 = 5 real parts, bins 0 to 4, but only n/2 - 1 = 3 imaginary
    // parts, since bins 0 and 4 have none. So im[0] belongs to bin 1.
    const float re[] = {100, 101, 102, 103, 104};
    const float im[] = {200, 201, 202};
    float packed[8] = {};
    ops.vecSplitToPacked(packed, re, im, 8);
    // re[0] and re[4] share the first pair, then each bin follows as re, im: bin 1 is 101, 200.
    const float expected[] = {100, 104, 101, 200, 102, 201, 103, 202};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(packed[i], expected[i]) << i;

    float reBack[5] = {}, imBack[3] = {};
    ops.vecPackedToSplit(reBack, imBack, packed, 8);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(reBack[i], re[i]) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(imBack[i], im[i]) << i;
}

TEST_F(PortableOps, conjugateNegatesOnlyTheImaginaryParts)
{
    float four[] = {1, 2, 3, 4};
    // The count is in floats, not bins. Elements 0 and 1 are the real DC and Nyquist values and
    // keep their sign; from index 3 on, every second element is an imaginary part.
    ops.vecConjugate(four, 4);
    const float expectedFour[] = {1, 2, 3, -4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(four[i], expectedFour[i]) << i;

    float eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
    ops.vecConjugate(eight, 8);
    const float expectedEight[] = {1, 2, 3, -4, 5, -6, 7, -8};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(eight[i], expectedEight[i]) << i;

    float three[] = {1, 2, 3};
    // An odd count leaves element 2 without an imaginary partner, so nothing is negated.
    ops.vecConjugate(three, 3);
    EXPECT_EQ(three[2], 3.0f);
}

TEST_F(PortableOps, magnitudeInPlaceOverHalfASpectrum)
{
    auto packed = randomFloats(4096, 5);
    // A negative DC value shows that bin 0 is its absolute value alone; mixing in the Nyquist
    // value from packed[1] would miss the exact 3.
    packed[0] = -3.0f;
    const auto original = packed;
    // Bin k is read from floats 2k and 2k + 1 and written to float k, so going upwards never
    // overwrites a bin still to be read.
    ops.vecMagnitude(packed.data(), packed.data(), 2048);

    EXPECT_EQ(packed[0], 3.0f);
    for (int k = 1; k < 2048; ++k)
    {
        const double expected = std::hypot(static_cast<double>(original[2 * k]),
                                           static_cast<double>(original[2 * k + 1]));
        ASSERT_NEAR(packed[k], expected, expected * 2e-7) << k;
    }
    // 2048 results fill only the first half of the buffer; the rest has to keep its input.
    for (int i = 2048; i < 4096; ++i)
        ASSERT_EQ(packed[i], original[i]) << i;
}

TEST_F(PortableOps, phaseHasAtan2Semantics)
{
    const float halfPi = 1.5707964f;
    struct Case
    {
        float dc, re, im, dcPhase, binPhase;
    };
    // DC, bin 1 (re, im), expected phases of DC and bin 1.
    const Case table[] = {
        {5.0f, 0.0f, -1.0f, 0.0f, -halfPi}, {-5.0f, 0.0f, 1.0f, pi, halfPi},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},     {1.0f, -1.0f, 0.0f, 0.0f, pi},
        {1.0f, 1.0f, 1.0f, 0.0f, pi / 4},
    };
    for (const auto& c : table)
    {
        // 123 sits in the Nyquist slot, where it must not influence the DC phase: that is 0 or pi
        // by the sign of DC alone.
        const float packed[] = {c.dc, 123.0f, c.re, c.im};
        float out[2] = {};
        ops.vecPhase(out, packed, 2);
        EXPECT_EQ(out[0], c.dcPhase) << c.dc;
        EXPECT_FLOAT_EQ(out[1], c.binPhase) << c.re << ", " << c.im;
    }

    auto packed = randomFloats(512, 6);
    const auto original = packed;
    ops.vecPhase(packed.data(), packed.data(), 256);
    for (int k = 1; k < 256; ++k)
        ASSERT_NEAR(packed[k],
                    std::atan2(static_cast<double>(original[2 * k + 1]), original[2 * k]), 1e-6)
            << k;
}

TEST_F(PortableOps, spectrumProductsMatchComplexArithmetic)
{
    constexpr int bins = 64;
    const auto a = randomFloats(2 * bins, 7);
    const auto b = randomFloats(2 * bins, 8);
    const auto acc = randomFloats(2 * bins, 9);

    // The product is formed in place, so it starts as a copy of a; a itself is needed again for
    // the multiply-add and the expected values.
    std::vector<float> product = a;
    ops.vecMulPackedSpectra(product.data(), b.data(), bins);
    std::vector<float> sum = acc;
    ops.vecComplexMulAdd(sum.data(), a.data(), b.data(), bins);

    // DC and Nyquist are real and multiply on their own.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ(product[i], a[i] * b[i]);
        EXPECT_FLOAT_EQ(sum[i], acc[i] + a[i] * b[i]);
    }
    for (int k = 1; k < bins; ++k)
    {
        const std::complex<double> x(a[2 * k], a[2 * k + 1]), y(b[2 * k], b[2 * k + 1]);
        const std::complex<double> p = x * y;
        const std::complex<double> s = std::complex<double>(acc[2 * k], acc[2 * k + 1]) + p;
        // Products of values up to 10 with a cancelling difference: absolute tolerance.
        EXPECT_NEAR(product[2 * k], p.real(), 2e-5) << k;
        EXPECT_NEAR(product[2 * k + 1], p.imag(), 2e-5) << k;
        EXPECT_NEAR(sum[2 * k], s.real(), 2e-5) << k;
        EXPECT_NEAR(sum[2 * k + 1], s.imag(), 2e-5) << k;
    }
}

TEST_F(PortableOps, complexAddGoesThroughTheTablesAdd)
{
    float dst[] = {1, 2, 3, 4, 99};
    const float src[] = {10, 20, 30, 40, 99};
    // The count is in bins, so 2 means four floats. The 99s behind them would become 198 if the
    // addition ran one element too far.
    ops.vecComplexAddInPlace(dst, src, 2);
    const float expected[] = {11, 22, 33, 44, 99};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dst[i], expected[i]) << i;
}

TEST_F(PortableOps, allocationAndRelease)
{
    float* x = ops.vecAlloc(1000);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(x) % 8, 0u);
    // Writes the whole block, so the requested size is exercised and not just the pointer.
    ops.vecZero(x, 1000);
    ops.vecFree(&x);
    EXPECT_EQ(x, nullptr);
    // The first release set x to null, and releasing it again has to be harmless, as does passing
    // no pointer at all.
    ops.vecFree(&x);
    ops.vecFree(nullptr);

    // A zero-sized request still returns a real pointer, which has to be released like any other.
    float* empty = ops.vecAlloc(0);
    EXPECT_NE(empty, nullptr);
    ops.vecFree(&empty);

    EXPECT_THROW(ops.vecAlloc(-1), std::bad_alloc);
}

TEST_F(PortableOps, fftSlotsAreThePortableFactories)
{
    // Compares function addresses: the slots have to hold these very functions, not ones that
    // merely behave alike.
    EXPECT_EQ(ops.createFft, &createFftGen);
    EXPECT_EQ(ops.destroyFft, &destroyFftGen);
    // Has no result to check; the call shows that the slot can be called.
    ops.vecNoOp();
}
