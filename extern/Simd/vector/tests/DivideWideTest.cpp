/*
 * Divides known values with each build's double, complex float and complex double kernels and
 * measures the quotients against long-double arithmetic. The divisor is always the first operand
 * and the dividend the second, and the returned flag is 1 when some divisor was zero and 0
 * otherwise. Random sweeps cover lengths, offsets and in-place use, while tables of special values
 * are placed at chosen positions among ordinary ones. The remaining tests need no tolerance: they
 * compare bits between the block step and its kernel, between pairs and single values, and between
 * the two builds.
 */
#include "BuildSet.h"
#include "EntryDeclarations.h"

#include <OrvTest/FloatBits.h>
#include <OrvTest/GuardedArray.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The double and complex divisions of the SSE3 and SSE4.1 builds against a
// long-double reference. Stated tolerances: doubles within 8 ulp of the true
// quotient (the block path's shared reciprocal and its rounding to four
// units); complex values norm-wise, |q - exact| <= tol * |b| / |a| with
// tol = 2^-20 for complex floats (reciprocal estimate and one Newton step)
// and 2^-48 for complex doubles.

namespace
{

/** Both builds: every test machine runs SSE4.1, so a missing one fails. */
std::vector<simdtest::NamedBuild> divideBuilds()
{
    // This is a non-fatal check because a gtest ASSERT can only be used in a function returning
    // void. The caller still receives the list and goes on.
    EXPECT_TRUE(__builtin_cpu_supports("sse4.1"))
        << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    return simdtest::runnableAmong({simdtest::Build::sse3, simdtest::Build::sse41});
}

// Distance from the exact quotient in units of the gap above the nearest double: near 1.0 one unit
// is 2^-52. If the exact value is infinite or NaN the result is NaN, which fails every EXPECT_LE,
// so such cases are compared by bits instead.
double ulpsOff(double got, long double exact)
{
    const double nearest = static_cast<double>(exact);
    const double above = std::nextafter(std::fabs(nearest), INFINITY);
    // The difference is taken in long double, before any rounding to double, so fractions of a
    // unit still count.
    return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) /
                               (above - std::fabs(nearest)));
}

/** Norm-wise error of a complex quotient relative to |b| / |a|. */
template <typename T>
double complexError(T c, T d, T x, T y, T re, T im)
{
    // Widened first, so the reference survives where the kernel's own type would not: with x87
    // long double, 1e200 squared is a finite 1e400.
    const long double lc = c, ld = d, lx = x, ly = y;
    const long double den = lc * lc + ld * ld;
    // Multiplies by the divisor's conjugate. For (1 + 0i) / (0 + 1i), den is 1, the real part is 0
    // and the imaginary part is (0 * 0 - 1 * 1) / 1 = -1.
    const long double eRe = (lc * lx + ly * ld) / den - re;
    const long double eIm = (lc * ly - ld * lx) / den - im;
    // The length of the exact quotient. A zero dividend or divisor would turn the result into NaN,
    // so callers must pass neither. A NaN in the computed quotient also ends as NaN and fails the
    // comparison.
    const long double scale = std::sqrt((lx * lx + ly * ly) / den);
    return static_cast<double>(std::sqrt(eRe * eRe + eIm * eIm) / scale);
}

/** The destination of one call, offsetBytes past a 64-byte boundary between guard zones. */
template <typename T>
using Guarded = orvtest::GuardedArray<T>;

// Draws a size between low and high and then a random sign. With low above zero no value comes
// near zero, so these divisors never raise the zero flag.
template <typename T>
std::vector<T> randomValues(std::mt19937& rng, size_t count, T low, T high)
{
    std::uniform_real_distribution<T> magnitude(low, high);
    std::bernoulli_distribution negative(0.5);
    std::vector<T> v(count);
    for (T& x : v)
        x = negative(rng) ? -magnitude(rng) : magnitude(rng);
    return v;
}

/** Runs one kernel over n elements of `parts` scalars each, out of place or in
    place (dst = b), with dst at every offset, and hands each result to check. */
template <typename T, typename Kernel, typename Check>
void sweep(Kernel kernel, int parts, Check check)
{
    // Seeded afresh in every call, so both builds are tested on the same sequence of values.
    std::mt19937 rng(26);
    // Lengths up to 33 span everything from a single value to four blocks of eight plus one. For
    // doubles, offset 4 places dst where no whole number of elements reaches a vector boundary.
    // For floats it repeats sizeof(T).
    for (int n = 1; n <= 33; ++n)
        for (size_t offset : {size_t{0}, sizeof(T), size_t{4}})
            for (bool inPlace : {false, true})
            {
                // Counted in scalars, while the kernel is given n in elements: five complex values
                // are ten scalars.
                const size_t count = static_cast<size_t>(n * parts);
                const std::vector<T> a = randomValues<T>(rng, count, T(0.01), T(100));
                const std::vector<T> b = randomValues<T>(rng, count, T(0.01), T(100));
                Guarded<T> dst(count, offset);
                // Loads the dividends into dst for the in-place run. b itself stays untouched, so
                // the check still has the original dividends after dst is overwritten.
                dst.fill(b);
                const int flag = kernel(a.data(), inPlace ? dst.data() : b.data(), dst.data(), n);
                SCOPED_TRACE(::testing::Message()
                             << "n " << n << " offset " << offset << " in place " << inPlace);
                // No divisor is smaller than 0.01 in size, so a non-zero flag would be a false
                // report.
                EXPECT_EQ(0, flag);
                EXPECT_TRUE(dst.guardsIntact());
                const std::vector<T> q = dst.read();
                for (int k = 0; k < n; ++k)
                    check(&a[static_cast<size_t>(k * parts)], &b[static_cast<size_t>(k * parts)],
                          &q[static_cast<size_t>(k * parts)]);
            }
}

TEST(SimdDivideWide, doublesAreWithinEightUlpAtEveryLengthOffsetAndInPlace)
{
    for (const simdtest::NamedBuild& build : divideBuilds())
    {
        SCOPED_TRACE(build.name);
        sweep<double>(build.kernels->divF64, 1,
                      [](const double* a, const double* b, const double* q)
                      {
                          // Widened before dividing, as a division in double would already carry
                          // its own rounding error into the reference.
                          const long double exact = static_cast<long double>(*b) / *a;
                          EXPECT_LE(ulpsOff(*q, exact), 8.0) << *b << " / " << *a;
                      });
    }
}

TEST(SimdDivideWide, complexFloatsAreWithinTheirToleranceAtEveryLengthOffsetAndInPlace)
{
    for (const simdtest::NamedBuild& build : divideBuilds())
    {
        SCOPED_TRACE(build.name);
        sweep<float>(build.kernels->divC32, 2,
                     [](const float* a, const float* b, const float* q)
                     { EXPECT_LE(complexError(a[0], a[1], b[0], b[1], q[0], q[1]), 0x1p-20); });
    }
}

TEST(SimdDivideWide, complexDoublesAreWithinTheirToleranceAtEveryLengthOffsetAndInPlace)
{
    for (const simdtest::NamedBuild& build : divideBuilds())
    {
        SCOPED_TRACE(build.name);
        sweep<double>(build.kernels->divC64, 2,
                      [](const double* a, const double* b, const double* q)
                      { EXPECT_LE(complexError(a[0], a[1], b[0], b[1], q[0], q[1]), 0x1p-48); });
    }
}

constexpr double inf = INFINITY;
const double nan = orvtest::fromBits64(0x7FF8000000000000ull);

// One division with its expected outcome. The divisor comes first, matching the kernel's argument
// order.
struct DoubleCase
{
    const char* what;
    double divisor, dividend;
    bool zeroDivisor;
    // Since 0 is also the bit pattern of +0, a case cannot demand +0 by bits. The signed-zero case
    // expects -0, whose pattern is not 0.
    std::uint64_t expectedBits; // 0: compare with the true quotient instead
};

// Each case is run in the head (dst 8 bytes past a boundary), in a block of
// eight and as a tail element, among ordinary divisors of 1.5.
const DoubleCase doubleCases[] = {
    {"x / +0, x > 0", 0.0, 3.0, true, 0x7FF0000000000000ull},
    {"x / -0, x > 0 (the divisor's sign plays no part)", -0.0, 3.0, true, 0x7FF0000000000000ull},
    {"x / +0, x < 0", 0.0, -3.0, true, 0xFFF0000000000000ull},
    {"0 / 0", 0.0, 0.0, true, 0x7FF8000000000000ull},
    {"-0 / 0 (the same NaN in every path)", 0.0, -0.0, true, 0x7FF8000000000000ull},
    {"NaN / 0", 0.0, orvtest::fromBits64(0x7FF8000000000123ull), true, 0x7FF8000000000000ull},
    {"inf / 0", 0.0, inf, true, 0x7FF0000000000000ull},
    {"a NaN with an all-ones payload stays NaN", 3.0, orvtest::fromBits64(0x7FFFFFFFFFFFFFFFull),
     false, 0x7FFFFFFFFFFFFFFFull},
    {"a subnormal divisor", 1e-310, 1e-300, false, 0},
    {"a divisor near the top of the range", 1e300, 7.0, false, 0},
    {"an infinite divisor gives a signed zero", -inf, 5.0, false, 0x8000000000000000ull},
    {"an infinite dividend", 3.0, -inf, false, 0xFFF0000000000000ull},
};

TEST(SimdDivideWide, doubleEdgeCasesGiveTheirValuesInHeadBlockAndTail)
{
    // With ten elements and dst 8 bytes past a boundary, element 0 is the head, 1 to 8 form the
    // block and 9 is the tail, so positions 0, 4 and 9 visit one path each.
    for (const simdtest::NamedBuild& build : divideBuilds())
        for (const DoubleCase& c : doubleCases)
            for (int position : {0, 4, 9})
            {
                SCOPED_TRACE(::testing::Message()
                             << build.name << ": " << c.what << " at " << position);
                const int n = 10;
                std::vector<double> a(n, 1.5), b(n, 2.0);
                a[static_cast<size_t>(position)] = c.divisor;
                b[static_cast<size_t>(position)] = c.dividend;
                Guarded<double> dst(n, 8); // the head takes element 0 alone
                EXPECT_EQ(c.zeroDivisor ? 1 : 0,
                          build.kernels->divF64(a.data(), b.data(), dst.data(), n));
                const std::vector<double> q = dst.read();
                const double got = q[static_cast<size_t>(position)];
                // Bits are needed here because the cases tell -0 from +0 and one NaN payload from
                // another, which value comparison cannot.
                if (c.expectedBits != 0)
                {
                    EXPECT_EQ(c.expectedBits, orvtest::bitsOf64(got)) << got;
                }
                else
                {
                    EXPECT_LE(ulpsOff(got, static_cast<long double>(c.dividend) / c.divisor), 8.0)
                        << got;
                }
                // A block shares one reciprocal among its elements, so an odd divisor could spoil
                // its neighbours. They must all still give 2 / 1.5.
                for (int k = 0; k < n; ++k)
                {
                    if (k != position)
                    {
                        EXPECT_LE(ulpsOff(q[static_cast<size_t>(k)], 2.0L / 1.5L), 8.0);
                    }
                }
                EXPECT_TRUE(dst.guardsIntact());
            }
}

TEST(SimdDivideWide, doubleBlocksWhosePartialProductsUnderflowAreStillAccurate)
{
    // (A0 A2) underflows to a subnormal while the block's whole product is 1.
    const double a[8] = {1e-160, 1e-160, 1e160, 1e160, 1e-160, 1e-160, 1e160, 1e160};
    // Elements four apart multiply to 1e-160 * 1e-160 = 1e-320, below the smallest normal double
    // of about 2.2e-308, so most of its digits are lost. Distinct dividends also expose swapped
    // elements: q[0] should be about 1e160 and q[2] about 3e-160.
    const double b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const simdtest::NamedBuild& build : divideBuilds())
    {
        alignas(16) double q[8];
        EXPECT_EQ(0, build.kernels->divF64(a, b, q, 8));
        for (int k = 0; k < 8; ++k)
            EXPECT_LE(ulpsOff(q[k], static_cast<long double>(b[k]) / a[k]), 8.0)
                << build.name << " element " << k;
    }
}

struct ComplexCase
{
    const char* what;
    // The divisor is c + di and the dividend x + yi. Both tables store doubles, and the runner
    // converts them to the kernel's type.
    double c, d, x, y;
    bool zeroDivisor; // then both parts must be NaN
};

// Each case sits at every position of a run of seven values among
// ordinary ones, so it meets the head, a full group and the tail.
const ComplexCase complexCases[] = {
    {"divisor 0 + 0i", 0, 0, 1, 1, true},
    {"divisor -0 - 0i", -0.0, -0.0, 1, 1, true},
    {"(1 + 0i) / (0 + 1i) = 0 - 1i", 0, 1, 1, 0, false},
    {"a divisor whose squared magnitude underflows", 1e-23, 1e-23, 1, 2, false},
    {"a divisor whose squared magnitude overflows", 1e30, -1e30, 3, 4, false},
    {"a subnormal dividend over a small divisor", 3e-5, 4e-5, 1e-40, -1e-41, false},
    {"a large dividend over a small divisor", 1e-20, 0, 1e18, 1e18, false},
};

// Doubles reach their limits at other sizes than floats, hence a separate table. 1e200 squared
// passes the top of the range and 1e-200 squared vanishes. In the numerator case 1e10 * 1e305
// overflows, although the quotient itself, 0 - 1e295i, is representable.
const ComplexCase complexDoubleCases[] = {
    {"divisor 0 + 0i", 0, 0, 1, 1, true},
    {"(1 + 0i) / (0 + 1i) = 0 - 1i", 0, 1, 1, 0, false},
    {"divisors of 1e100, whose pair product overflows", 1e100, 1e100, 3, 4, false},
    {"a divisor whose squared magnitude overflows", 1e200, -1e200, 3, 4, false},
    {"a divisor whose squared magnitude underflows", 1e-200, 1e-200, 3, 4, false},
    {"numerators that overflow", 1e10, 1e10, 1e305, -1e305, false},
    {"a subnormal dividend", 1e-5, 2e-5, 1e-310, 0, false},
};

template <typename T, typename Kernel>
void runComplexCases(const char* build, Kernel kernel, const ComplexCase* cases, size_t count,
                     double tolerance)
{
    for (size_t i = 0; i < count; ++i)
        for (int position = 0; position < 7; ++position)
        {
            const ComplexCase& c = cases[i];
            SCOPED_TRACE(::testing::Message() << build << ": " << c.what << " at " << position);
            const int n = 7;
            // The other six values are all (2 + 2i) / (1.5 + 1.5i), whose divisor is not zero, so
            // the flag depends on the case alone.
            std::vector<T> a(2 * n, T(1.5)), b(2 * n, T(2));
            const size_t at = static_cast<size_t>(2 * position);
            // The error is later computed from these converted values, so rounding a table entry
            // to float is not charged to the kernel.
            a[at] = static_cast<T>(c.c);
            a[at + 1] = static_cast<T>(c.d);
            b[at] = static_cast<T>(c.x);
            b[at + 1] = static_cast<T>(c.y);
            // For complex floats, 8 bytes past a boundary is one value short of the next 16-byte
            // boundary. A complex double is itself 16 bytes long, so its values all stay 8 bytes
            // off.
            Guarded<T> dst(2 * n, 8);
            EXPECT_EQ(c.zeroDivisor ? 1 : 0, kernel(a.data(), b.data(), dst.data(), n));
            const std::vector<T> q = dst.read();
            if (c.zeroDivisor)
            {
                EXPECT_TRUE(std::isnan(q[at]) && std::isnan(q[at + 1]));
            }
            else
            {
                EXPECT_LE(complexError(a[at], a[at + 1], b[at], b[at + 1], q[at], q[at + 1]),
                          tolerance)
                    << q[at] << " " << q[at + 1];
            }
            EXPECT_TRUE(dst.guardsIntact());
        }
}

TEST(SimdDivideWide, complexEdgeCasesGiveTheirQuotientsAndOnlyZeroDivisorsSetTheFlag)
{
    for (const simdtest::NamedBuild& build : divideBuilds())
    {
        runComplexCases<float>(build.name, build.kernels->divC32, complexCases,
                               std::size(complexCases), 0x1p-20);
        runComplexCases<double>(build.name, build.kernels->divC64, complexDoubleCases,
                                std::size(complexDoubleCases), 0x1p-48);
    }
}

TEST(SimdDivideWide, complexFloatBlockStepGivesTheKernelsQuotientsAndOrsItsZeroDivisorLanes)
{
    // Four values: ordinary, a zero divisor, a divisor whose squared
    // magnitude underflows (divided on its own), and a NaN dividend.
    alignas(16) const float a[8] = {1.5f, -2.0f, 0.0f, -0.0f, 1e-23f, 1e-23f, 3.0f, 4.0f};
    // Each value meets its own kind of divisor or dividend in a single group of four, so an
    // ordinary lane must come out right beside three special ones.
    alignas(16) const float b[8] = {2.0f, 7.0f, 1.0f, 1.0f, 1.0f, 2.0f, NAN, 1.0f};
    for (const simdtest::NamedBuild& build : divideBuilds())
    {
        SCOPED_TRACE(build.name);
        alignas(16) float expected[8];
        // The full kernel supplies the reference. Its flag is 1 because value 1 has a zero
        // divisor.
        EXPECT_EQ(1, build.kernels->divC32(a, b, expected, 4));
        __m128 re, im;
        int zeroMask = 0x10; // the caller's earlier bits stay
        // Inputs stay interleaved, two complex values per register, while the results come back
        // split into real and imaginary registers.
        build.kernels->divBlock4C32(_mm_load_ps(a), _mm_load_ps(a + 4), _mm_load_ps(b),
                                    _mm_load_ps(b + 4), &re, &im, &zeroMask);
        // Lane k reports in bit k. Only lane 1 divides by zero, which adds 0x2 to the bit already
        // set and gives 0x12.
        EXPECT_EQ(0x10 | 0x2, zeroMask);
        alignas(16) float parts[2][4];
        _mm_store_ps(parts[0], re);
        _mm_store_ps(parts[1], im);
        for (int k = 0; k < 4; ++k)
        {
            // Lanes 1 and 3 hold NaNs, which would never compare equal as floats, so the bits are
            // compared.
            EXPECT_EQ(orvtest::bitsOf(expected[2 * k]), orvtest::bitsOf(parts[0][k])) << k;
            EXPECT_EQ(orvtest::bitsOf(expected[2 * k + 1]), orvtest::bitsOf(parts[1][k])) << k;
        }
    }
}

TEST(SimdDivideWide, complexDoublePairsGiveWhatEachValueGivesAlone)
{
    // The squared magnitudes are 1e201 and 5e200. Each fits in a double, but their product, 5e401,
    // does not, so a reciprocal shared by the pair cannot be formed directly. Dividing the values
    // together must still match dividing them singly.
    const double a[4] = {1e100, -3e100, 2e100, 1e100};
    const double b[4] = {1, 2, 3, 4};
    for (const simdtest::NamedBuild& build : divideBuilds())
    {
        double pair[4], first[2], second[2];
        build.kernels->divC64(a, b, pair, 2);
        build.kernels->divC64(a, b, first, 1);
        // a + 2 and b + 2 point at the second complex value, whose quotient belongs in pair[2] and
        // pair[3].
        build.kernels->divC64(a + 2, b + 2, second, 1);
        EXPECT_EQ(orvtest::bitsOf64(first[0]), orvtest::bitsOf64(pair[0])) << build.name;
        EXPECT_EQ(orvtest::bitsOf64(first[1]), orvtest::bitsOf64(pair[1])) << build.name;
        EXPECT_EQ(orvtest::bitsOf64(second[0]), orvtest::bitsOf64(pair[2])) << build.name;
        EXPECT_EQ(orvtest::bitsOf64(second[1]), orvtest::bitsOf64(pair[3])) << build.name;
    }
}

TEST(SimdDivideWide, theBuildsGiveTheSameResultsBitForBit)
{
    // The same code in both builds; the complex floats' estimate is the same
    // processor instruction in both.
    const std::vector<simdtest::NamedBuild> builds = divideBuilds();
    // Fatal on purpose, because builds[1] is indexed below and would be out of range with a single
    // build.
    ASSERT_FALSE(builds.size() < 2) << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    std::mt19937 rng(5);
    const std::vector<double> a = randomValues<double>(rng, 64, 1e-3, 1e3);
    const std::vector<double> b = randomValues<double>(rng, 64, 1e-3, 1e3);
    const std::vector<float> af(a.begin(), a.end()), bf(b.begin(), b.end());
    std::vector<double> q0(64), q1(64);
    std::vector<float> f0(64), f1(64);
    // 32 doubles are four whole blocks of eight, and 31 leaves seven over. The complex calls use
    // the same arrays as 16 and 15 values.
    for (int n : {31, 32})
    {
        builds[0].kernels->divF64(a.data(), b.data(), q0.data(), n);
        builds[1].kernels->divF64(a.data(), b.data(), q1.data(), n);
        EXPECT_EQ(0, std::memcmp(q0.data(), q1.data(), sizeof(double) * n));
        // Reuses q0 and q1, so the comparison of the plain doubles has to come first.
        builds[0].kernels->divC64(a.data(), b.data(), q0.data(), n / 2);
        builds[1].kernels->divC64(a.data(), b.data(), q1.data(), n / 2);
        // For n = 31 this covers 30 scalars, exactly what 15 complex values write. Index 30 still
        // holds an earlier result.
        EXPECT_EQ(0, std::memcmp(q0.data(), q1.data(), sizeof(double) * (n / 2) * 2));
        builds[0].kernels->divC32(af.data(), bf.data(), f0.data(), n / 2);
        builds[1].kernels->divC32(af.data(), bf.data(), f1.data(), n / 2);
        EXPECT_EQ(0, std::memcmp(f0.data(), f1.data(), sizeof(float) * (n / 2) * 2));
    }
}

} // namespace
