/*
 * Tests the dot product, mean, standard deviation and Euclidean norm entries of the runnable
 * builds, reached mostly through small selectors over entries(b). Three kinds of data carry the
 * checks: small integers, whose float sums are exact in any order; values of very unequal size,
 * whose result reveals the order of the additions; and special or invalid input. The fast AVX mean
 * has its own model, modelFastSumAvx, which repeats the additions one element at a time and must
 * match bit for bit after the division.
 */
#include "BuildSet.h"

#include <Simd/SimdReductions.h>
#include <Simd/SimdStatus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{

using simdtest::Build;

// A selector returns the entry itself, so dotOf(b)(...) first picks the build and then makes the
// call.
const auto dotOf = [](Build b) { return simdtest::entries(b).dot; };
const auto meanOf = [](Build b) { return simdtest::entries(b).mean; };
const auto stdDevOf = [](Build b) { return simdtest::entries(b).stdDev; };
const auto normOf = [](Build b) { return simdtest::entries(b).l2Norm; };

bool sameBits(float a, float b)
{
    // Comparing bytes tells 0 from -0 and accepts two equal NaN patterns, neither of which ==
    // does.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(SimdDot, exactOnIntegerDataForEveryLengthAndOffsetPair)
{
    std::mt19937 random(5);
    // A product is at most 900 in magnitude and 80 of them at most 72000, far below 2^24. Each
    // partial sum is therefore an exact float in any order, and equality can be demanded.
    std::uniform_int_distribution<int> small(-30, 30);
    for (Build b : simdtest::runnableBuilds())
    {
        for (int n = 1; n <= 80; ++n)
        {
            std::vector<float> a(static_cast<size_t>(n + 4)), c(static_cast<size_t>(n + 4));
            for (float& v : a)
                v = static_cast<float>(small(random));
            for (float& v : c)
                v = static_cast<float>(small(random));
            // The two offsets vary independently, so the inputs are tried with equal and with
            // different alignment.
            for (int offA = 0; offA < 4; ++offA)
            {
                for (int offB = 0; offB < 4; ++offB)
                {
                    double exact = 0.0;
                    for (int i = 0; i < n; ++i)
                        exact += static_cast<double>(a[offA + i]) * c[offB + i];
                    float got = 0.0f;
                    ASSERT_EQ(dotOf(b)(a.data() + offA, c.data() + offB, n, &got), statusOk);
                    ASSERT_EQ(got, exact)
                        << buildName(b) << ", n " << n << ", offsets " << offA << " " << offB;
                }
            }
        }
    }
}

// Floats near 1e8 are 8 apart, so a 1 added to such a sum vanishes. For {1, 1e8, 1, -1e8}, adding
// from left to right gives 0, while summing the even and odd elements apart gives (1 + 1) + (1e8 -
// 1e8) = 2.
TEST(SimdDot, followsTheSpecifiedSummationOrder)
{
    struct Case
    {
        const char* name;
        std::vector<float> a;
        float expected; // b all ones, both arrays 16-byte aligned
    };
    std::vector<float> sixteen(16, 1.0f);
    sixteen[0] = 1e8f;
    sixteen[4] = -1e8f;
    const std::vector<Case> cases = {
        {"{1, 2, 3} . {1, 1, 1}", {1, 2, 3}, 6.0f},
        {"pairs keep even and odd apart", {1, 1e8f, 1, -1e8f}, 2.0f},
        {"sixteen lanes, combined (W1 + W3) + (W0 + W2)", sixteen, 14.0f},
    };
    alignas(16) float a[32];
    alignas(16) float ones[32];
    for (float& v : ones)
        v = 1.0f;
    for (Build b : simdtest::runnableBuilds())
    {
        for (const Case& c : cases)
        {
            // Copying into an aligned buffer fixes the starting position for each case. Whatever
            // an earlier, longer case left behind lies beyond the length passed.
            std::memcpy(a, c.a.data(), c.a.size() * sizeof(float));
            float got = 0.0f;
            ASSERT_EQ(dotOf(b)(a, ones, static_cast<int>(c.a.size()), &got), statusOk);
            EXPECT_EQ(got, c.expected) << buildName(b) << ": " << c.name;
        }
    }
    const float x[] = {1, 2, 3}, y[] = {4, 5, 6};
    float got = 0.0f;
    ASSERT_EQ(simdDotSse3(x, y, 3, &got), statusOk);
    EXPECT_EQ(got, 32.0f);
}

TEST(SimdDot, everyBuildGivesTheSameBits)
{
    std::mt19937 random(11);
    // Random fractions round during the summation, so unlike small integers they can expose a
    // different grouping between builds.
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> a(1100), c(1100);
    for (float& v : a)
        v = value(random);
    for (float& v : c)
        v = value(random);
    for (int n : {5, 16, 17, 63, 1024, 1031})
    {
        // The reference is taken anew for each offset: a result may depend on the alignment of the
        // data but not on the build.
        for (int off = 0; off < 4; ++off)
        {
            float reference = 0.0f;
            ASSERT_EQ(simdDotSse3(a.data() + off, c.data(), n, &reference), statusOk);
            float norm = 0.0f;
            ASSERT_EQ(simdL2NormSse3(a.data() + off, n, &norm), statusOk);
            for (Build b : simdtest::runnableBuilds())
            {
                float got = 0.0f;
                ASSERT_EQ(dotOf(b)(a.data() + off, c.data(), n, &got), statusOk);
                EXPECT_TRUE(sameBits(got, reference)) << buildName(b) << ", n " << n;
                ASSERT_EQ(normOf(b)(a.data() + off, n, &got), statusOk);
                EXPECT_TRUE(sameBits(got, norm)) << buildName(b) << ", n " << n;
            }
        }
    }
}

TEST(SimdL2Norm, matchesTheDoubleReference)
{
    const float threeFour[] = {3, 4};
    std::vector<float> ones(17 + 4, 1.0f);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::vector<float> x(2000);
    for (float& v : x)
        v = value(random);
    for (Build b : simdtest::runnableBuilds())
    {
        float got = 0.0f;
        ASSERT_EQ(normOf(b)(threeFour, 2, &got), statusOk);
        EXPECT_EQ(got, 5.0f);
        // Seventeen ones add up exactly in any order, so the norm must equal the float root of 17
        // at each offset.
        for (int off = 0; off < 4; ++off)
        {
            ASSERT_EQ(normOf(b)(ones.data() + off, 17, &got), statusOk);
            EXPECT_EQ(got, std::sqrt(17.0f)) << "offset " << off;
        }
        for (int n : {1, 3, 8, 9, 100, 1999})
        {
            double exact = 0.0;
            for (int i = 0; i < n; ++i)
                exact += static_cast<double>(x[i]) * x[i];
            ASSERT_EQ(normOf(b)(x.data(), n, &got), statusOk);
            // Single-precision sums of at most 2000 terms.
            EXPECT_NEAR(got, std::sqrt(exact), 2e-5 * std::sqrt(exact)) << buildName(b);
        }
    }
}

// The exact sum 16777217 lies halfway between two floats and rounds to the even 16777216. Dividing
// that by 16777217 gives 0.99999994, the float just below 1, whereas a sum kept in double up to
// the division would give exactly 1.
TEST(SimdMean, roundsTheSumToSinglePrecisionBeforeDividing)
{
    std::vector<float> ones(16777217 + 3, 1.0f);
    for (Build b : simdtest::runnableBuilds())
    {
        for (int hint : {1, 0})
        {
            for (int off = 0; off < 4; off += 3)
            {
                float got = 0.0f;
                ASSERT_EQ(meanOf(b)(ones.data() + off, 16777217, &got, hint), statusOk);
                EXPECT_EQ(got, 0.99999994f) << buildName(b) << ", hint " << hint;
            }
        }
    }
}

TEST(SimdMean, integerSumsAreExactForBothHintsAtEveryOffset)
{
    std::mt19937 random(17);
    // The sum is at most 100 * 70000 = 7000000 in magnitude, below 2^24, so float partial sums are
    // exact and both hints must give the same mean.
    std::uniform_int_distribution<int> small(-100, 100);
    std::vector<float> x(70000 + 8);
    for (float& v : x)
        v = static_cast<float>(small(random));
    for (Build b : simdtest::runnableBuilds())
    {
        // Several lengths lie just below, at and just above 8192, the block length of the model
        // further down, and 70000 spans more than one block.
        for (int n : {1, 2, 3, 7, 8, 9, 31, 33, 1023, 8191, 8192, 8193, 32767, 32768, 32769, 70000})
        {
            for (int off = 0; off < 8; ++off)
            {
                double exact = 0.0;
                for (int i = 0; i < n; ++i)
                    exact += x[static_cast<size_t>(off + i)];
                // The sum is rounded to float, divided in double and rounded again. For this data
                // the first rounding changes nothing.
                const float expected =
                    static_cast<float>(static_cast<double>(static_cast<float>(exact)) / n);
                for (int hint : {1, 2})
                {
                    float got = 0.0f;
                    ASSERT_EQ(meanOf(b)(x.data() + off, n, &got, hint), statusOk);
                    ASSERT_EQ(got, expected)
                        << buildName(b) << ", n " << n << ", offset " << off << ", hint " << hint;
                }
            }
        }
    }
}

/** The AVX build's fast sum, modelled element by element from its stated
    order: a float head up to the 32-byte boundary, blocks of 8192 over four
    eight-lane float accumulators taking 32 elements a step, each block's
    lanes j and j + 4 widened and added into double lane j, and the last
    partial block's tail steps of 16, 8, 4, 2 and 1 filling lanes from 0. */
double modelFastSumAvx(const float* x, int n)
{
    // Counts the floats up to the next 32-byte boundary: an address 20 bytes past one gives (32 -
    // 20) / 4 = 3, and an aligned one gives 32 % 32 = 0. A short array may end inside the head,
    // hence the minimum. x must be aligned for float, or the head would stop short of the
    // boundary.
    int h = static_cast<int>((32 - (reinterpret_cast<std::uintptr_t>(x) & 31)) % 32 / 4);
    h = std::min(h, n);
    float head = 0.0f;
    for (int i = 0; i < h; ++i)
        head = head + x[i];
    double d[4] = {head, 0.0, 0.0, 0.0};
    const float* p = x + h;
    int r = n - h;
    // Widening to double happens only here, once per block, so the float lanes never carry a sum
    // from one block into the next.
    auto close = [&](const float* z)
    {
        for (int j = 0; j < 4; ++j)
            d[j] += static_cast<double>(z[j]) + static_cast<double>(z[j + 4]);
    };
    // p is captured by reference and moves on by 32 elements a step, so the calls must come in the
    // order of the data.
    auto steps = [&](int count, float acc[4][8])
    {
        for (int s = 0; s < count; ++s, p += 32)
            for (int a = 0; a < 4; ++a)
                for (int j = 0; j < 8; ++j)
                    acc[a][j] = acc[a][j] + p[8 * a + j];
    };
    for (; r >= 8192; r -= 8192)
    {
        // Each block starts from zeroed accumulators and takes 256 * 32 = 8192 elements. The
        // pairing (0 + 2) + (1 + 3) below belongs to the order being modelled, as another one
        // could round differently.
        float acc[4][8] = {};
        steps(256, acc);
        float z[8];
        for (int j = 0; j < 8; ++j)
            z[j] = (acc[0][j] + acc[2][j]) + (acc[1][j] + acc[3][j]);
        close(z);
    }
    float acc[4][8] = {};
    // Fewer than 8192 elements remain, and the bits of r below 32 choose the tail steps that
    // follow.
    steps(r / 32, acc);
    float xs[8], ys[8], z[8];
    for (int j = 0; j < 8; ++j)
    {
        xs[j] = acc[0][j] + acc[2][j];
        ys[j] = acc[1][j] + acc[3][j];
    }
    // This step has to come before xs and ys are joined and the smaller ones after it, because
    // float addition is not associative.
    if (r & 16)
    {
        for (int j = 0; j < 8; ++j)
        {
            xs[j] = xs[j] + p[j];
            ys[j] = ys[j] + p[8 + j];
        }
        p += 16;
    }
    for (int j = 0; j < 8; ++j)
        z[j] = xs[j] + ys[j];
    // Each set bit of r adds one step, and each step begins at lane 0 again. A remainder of 3
    // takes 2 and then 1: x0 and x1 go to lanes 0 and 1, then x2 is added to lane 0.
    for (int part : {8, 4, 2, 1})
        if (r & part)
        {
            for (int j = 0; j < part; ++j)
                z[j] = z[j] + p[j];
            p += part;
        }
    close(z);
    return (d[0] + d[1]) + (d[2] + d[3]);
}

// Data whose float partial sums lose different small values in every order:
// small odd integers among +-2^25, which a float partial sum holding a large
// value drops or rounds, so a change of grouping shows in the mean (checked:
// swapping two tail steps of the model fails at n = 5).
TEST(SimdMean, avxFastSumFollowsItsStatedOrderAtEveryHeadAndBlockBoundary)
{
    // simdMeanAvx is called directly below and not through runnableBuilds(), so a machine without
    // AVX must stop here before it reaches those instructions.
    ASSERT_FALSE(!__builtin_cpu_supports("avx"))
        << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    std::mt19937 random(23);
    std::uniform_int_distribution<int> small(0, 7);
    std::vector<float> storage(20000 + 64);
    float* base = storage.data();
    // Aligning skips at most 7 floats and the test uses 20008 after that, within the 20064
    // allocated. With base on a boundary, off sets the head length: 0 gives no head and 5 gives up
    // to 3 elements.
    while ((reinterpret_cast<std::uintptr_t>(base) & 31) != 0)
        ++base;
    // Floats just above 2^25 are 4 apart, so adding 1 to 2^25 is lost while adding 3 gives 4 more.
    // The sum therefore depends on which partial sum a small value meets.
    for (int i = 0; i < 20000 + 8; ++i)
        base[i] = i % 3 == 0   ? 33554432.0f
                  : i % 3 == 1 ? -33554432.0f
                               : static_cast<float>(2 * small(random) + 1);
    std::shuffle(base, base + 20000 + 8, random);

    for (int n : {1, 2, 3, 5, 8, 15, 16, 17, 31, 32, 33, 63, 100, 8191, 8192, 8193, 8200, 20000})
        for (int off = 0; off < 8; ++off)
        {
            const double model = modelFastSumAvx(base + off, n);
            const float expected =
                static_cast<float>(static_cast<double>(static_cast<float>(model)) / n);
            float got = 0.0f;
            ASSERT_EQ(simdMeanAvx(base + off, n, &got, 1), statusOk);
            ASSERT_TRUE(sameBits(got, expected))
                << "n " << n << ", offset " << off << ": " << got << " against " << expected;
        }

    // Three elements at a boundary: (x0 + x2) in float, then x1.
    alignas(32) const float three[8] = {16777216.0f, 1.0f, 1.0f};
    float got = 0.0f;
    // The float step loses x2, so the sum is 2^24 + 1 and the mean 5592405.5. An exact sum would
    // give 16777218 / 3 = 5592406, so the lost 1 still shows after the mean is rounded.
    ASSERT_EQ(simdMeanAvx(three, 3, &got, 1), statusOk);
    EXPECT_EQ(got, static_cast<float>(16777217.0 / 3)) << "x0 + x2 rounds to 2^24 in float";
}

TEST(SimdMean, oneElementIsThatElement)
{
    const float x[] = {0.1f};
    for (Build b : simdtest::runnableBuilds())
    {
        float got = 0.0f;
        // The sum is already a float and is divided by 1, so the element must come back without
        // any tolerance.
        ASSERT_EQ(meanOf(b)(x, 1, &got, 1), statusOk);
        EXPECT_EQ(got, 0.1f);
    }
}

TEST(SimdStdDev, staysAccurateForALargeMeanAndGivesNanForSpecialInput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // With a mean near 1000 and deviations of about 0.01, subtracting the squared mean from the
    // mean square in float would lose the variance, as floats near 1000000 are 0.0625 apart. The
    // expected value subtracts the mean first, in double, and divides by n - 1 = 999.
    std::vector<float> largeMean(1000);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> spread(-0.01f, 0.01f);
    for (float& v : largeMean)
        v = 1000.0f + spread(random);
    double m = 0.0;
    for (float v : largeMean)
        m += v;
    m /= 1000.0;
    double q = 0.0;
    for (float v : largeMean)
        q += (v - m) * (v - m);
    const double largeMeanExpected = std::sqrt(q / 999.0);

    struct Case
    {
        const char* name;
        std::vector<float> x;
        double expected; // NaN: a NaN result
    };
    // The values 1 and 2 have the mean 1.5 and squared deviations that add up to 0.5, divided by n
    // - 1 = 1. An infinite element makes the mean infinite, or NaN when both signs occur, and
    // infinity minus infinity is NaN.
    const std::vector<Case> cases = {
        {"two values", {1, 2}, std::sqrt(0.5)},
        {"two equal values", {7, 7}, 0.0},
        {"constant large values", std::vector<float>(999, 16777.215f), 0.0},
        {"mean 1000 +- 0.01", largeMean, largeMeanExpected},
        {"NaN element", {1, nan, 3}, std::nan("")},
        {"infinite element", {1, inf, 3}, std::nan("")},
        {"infinities of both signs", {-inf, inf}, std::nan("")},
    };
    for (Build b : simdtest::runnableBuilds())
    {
        for (const Case& c : cases)
        {
            for (int hint : {1, 0})
            {
                SCOPED_TRACE(::testing::Message()
                             << buildName(b) << ": " << c.name << ", hint " << hint);
                // A standard deviation cannot be -1, so an entry that returns statusOk without
                // writing a result fails.
                float got = -1.0f;
                ASSERT_EQ(stdDevOf(b)(c.x.data(), static_cast<int>(c.x.size()), &got, hint),
                          statusOk);
                // NaN equals nothing and needs its own check. For the other rows the tolerance is
                // relative, so an expected 0 demands exactly 0.
                if (std::isnan(c.expected))
                    EXPECT_TRUE(std::isnan(got)) << got;
                else
                    EXPECT_NEAR(got, c.expected, 1e-6 * c.expected) << got;
            }
        }
    }
}

TEST(SimdReductions, refuseBadArgumentsWithoutWriting)
{
    const float x[] = {1, 2};
    for (Build b : simdtest::runnableBuilds())
    {
        // A null pointer is reported ahead of a bad length when both apply, as in the calls with
        // nullptr and length 0. The standard deviation also refuses a single element, since it
        // divides by n - 1. The calls given an output share this one, so the last line shows that
        // none of them wrote to it.
        float out = -3.0f;
        EXPECT_EQ(meanOf(b)(nullptr, 0, &out, 1), statusNullPointer);
        EXPECT_EQ(meanOf(b)(x, 0, &out, 1), statusBadLength);
        EXPECT_EQ(meanOf(b)(x, 2, nullptr, 1), statusNullPointer);
        EXPECT_EQ(stdDevOf(b)(x, 1, &out, 1), statusBadLength);
        EXPECT_EQ(stdDevOf(b)(nullptr, 1, &out, 1), statusNullPointer);
        EXPECT_EQ(dotOf(b)(x, nullptr, 0, &out), statusNullPointer);
        EXPECT_EQ(dotOf(b)(x, x, 2, nullptr), statusNullPointer);
        EXPECT_EQ(dotOf(b)(x, x, -1, &out), statusBadLength);
        EXPECT_EQ(normOf(b)(x, 0, &out), statusBadLength);
        EXPECT_EQ(normOf(b)(nullptr, 0, &out), statusNullPointer);
        EXPECT_EQ(out, -3.0f);
    }
}

} // namespace
