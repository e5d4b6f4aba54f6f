/*
 * Checks the combined sine and cosine of each runnable build for accuracy, exact special values,
 * status codes and its handling of the SSE control register. run calls a build's array entry and
 * runScalar its one-element path, both returning an Outputs that the tests compare with libm's
 * double results in units in the last place, or bit for bit. withMxcsr makes a call under a chosen
 * register value and hands back the value after it, which is how flags and modes are observed. The
 * last tests take the reduction by pi/2 and the flag-raising routine on their own.
 */
#include "BuildSet.h"
#include "FpException.h"

#include <Simd/SimdSinCos.h>
#include <Simd/SimdStatus.h>

#include <OrvTest/FloatBits.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include <xmmintrin.h>

namespace
{

using orvtest::bitsOf;
using orvtest::fromBits;
using orvtest::ulps;
using orvtest::withMxcsr;

using simdtest::Build;
using SinCos = int (*)(const float*, float*, float*, int);

const float inf = std::numeric_limits<float>::infinity();
// The MXCSR value with all exceptions masked, rounding to nearest and no flag set. Under it an
// invalid operation merely sets its sticky flag instead of trapping, so the tests can read the
// flag afterwards.
constexpr unsigned defaultCsr = 0x1F80;
constexpr unsigned invalidFlag = 0x01;
constexpr unsigned flushToZero = 0x8000;
constexpr unsigned denormalsAreZero = 0x0040;

const auto sinCosOf = [](Build b) { return simdtest::entries(b).sinCos; };

struct Outputs
{
    std::vector<float> s, c;
    int status;
};

// Both outputs are sized from x before the call, as the entry writes through raw pointers. An
// empty x would pass length 0, which the entries refuse with statusBadLength.
Outputs run(Build b, const std::vector<float>& x)
{
    Outputs o{std::vector<float>(x.size()), std::vector<float>(x.size()), 0};
    o.status = sinCosOf(b)(x.data(), o.s.data(), o.c.data(), static_cast<int>(x.size()));
    return o;
}

/** Random floats with magnitudes spread over [2^lowExp, 2^highExp), both signs. */
std::vector<float> spread(int lowExp, int highExp, int count, unsigned seed)
{
    std::mt19937 rng(seed);
    // The exponent is drawn uniformly, not the value, so each power of two gets about the same
    // share. Drawing the value itself would put nearly all samples near the top of the range.
    std::uniform_real_distribution<double> e(lowExp, highExp);
    std::vector<float> x;
    for (int i = 0; i < count; ++i)
    {
        const float v = static_cast<float>(std::exp2(e(rng)));
        // Even positions are positive and odd ones negative, so both signs meet within one block.
        x.push_back(i % 2 == 0 ? v : -v);
    }
    return x;
}

// The reference is libm's double sine and cosine of the float argument, which
// glibc reduces exactly for every argument; the bound is one unit in the last
// place of the float result (both SSE paths are in fact correctly rounded
// almost everywhere; the AVX paths stay just above half a unit).
TEST(SimdSinCos, withinOneUlpOfTheDoubleReferenceOverEveryRange)
{
    struct Range
    {
        const char* what;
        int lowExp, highExp;
    } ranges[] = {
        {"tiny and subnormal", -149, -20}, {"small", -20, 0},      {"fast path", 0, 13},
        {"near the fast limit", 13, 14},   {"below 2^17", 14, 17}, {"split reductions", 17, 30},
        {"exact reduction", 30, 128},
    };
    for (Build b : simdtest::runnableBuilds())
        for (const Range& r : ranges)
        {
            // 20003 is 8 * 2500 + 3, so three elements are left over after the blocks of eight.
            // The seed 7 + lowExp differs for each range; for -149 it is -142, which converts to
            // unsigned by wrapping and is well defined.
            const std::vector<float> x = spread(r.lowExp, r.highExp, 20003, 7 + r.lowExp);
            const Outputs o = run(b, x);
            ASSERT_EQ(o.status, statusOk);
            // The worst error is kept for each range, so a failure prints one line per function
            // and range instead of one per sample.
            double worstSin = 0, worstCos = 0;
            for (size_t i = 0; i < x.size(); ++i)
            {
                worstSin = std::max(worstSin, ulps(o.s[i], std::sin(double(x[i]))));
                worstCos = std::max(worstCos, ulps(o.c[i], std::cos(double(x[i]))));
            }
            EXPECT_LE(worstSin, 1.0) << buildName(b) << ", " << r.what;
            EXPECT_LE(worstCos, 1.0) << buildName(b) << ", " << r.what;
        }
}

TEST(SimdSinCos, specialAndEdgeValuesGiveTheirFixedResults)
{
    const float pi = 3.14159274f, halfPi = 1.57079637f;
    const float largest = std::numeric_limits<float>::max();
    for (Build b : simdtest::runnableBuilds())
    {
        const bool avx = b == Build::avx;
        // Each value alone (single-element code) and in a block of eight.
        for (int copies : {1, 8})
        {
            // The float pi lies about 8.74e-8 above the real one, hence the small negative sine,
            // and halfPi gives its cosine of -4.37e-8 the same way. Results are compared by bits,
            // so the cosine of 1 needs two expectations: neighbouring floats on either side of
            // 0.5403023059.
            struct Case
            {
                float x, sin, cos;
            } cases[] = {
                {pi, -8.74227766e-08f, -1.0f},
                {-pi, 8.74227766e-08f, -1.0f},
                {1.0f, 0.841470957f, avx ? 0.540302336f : 0.540302277f},
                {halfPi, 1.0f, -4.37113883e-08f},
                {0.0f, 0.0f, 1.0f},
            };
            for (const Case& c : cases)
            {
                const Outputs o = run(b, std::vector<float>(copies, c.x));
                for (int i = 0; i < copies; ++i)
                {
                    EXPECT_EQ(bitsOf(o.s[i]), bitsOf(c.sin)) << buildName(b) << " sin " << c.x;
                    EXPECT_EQ(bitsOf(o.c[i]), bitsOf(c.cos)) << buildName(b) << " cos " << c.x;
                }
            }
            const Outputs zero = run(b, std::vector<float>(copies, -0.0f));
            // The sign of a negative zero survives in the SSE builds, while the AVX entry returns
            // +0.0.
            EXPECT_EQ(bitsOf(zero.s[0]), avx ? 0u : 0x80000000u) << buildName(b);
            EXPECT_EQ(zero.c[0], 1.0f);

            const Outputs quiet = run(b, std::vector<float>(copies, fromBits(0x7F800123u)));
            EXPECT_EQ(quiet.status, statusOk);
            // The AVX fast path takes a NaN through its arithmetic, which may flip its sign.
            const unsigned signMask = avx ? 0x7FFFFFFFu : 0xFFFFFFFFu;
            // Quieting a signalling NaN sets bit 22 and keeps the payload, so 0x7F800123 becomes
            // 0x7FC00123. A NaN argument is no error, hence statusOk above.
            EXPECT_EQ(bitsOf(quiet.s[0]) & signMask, 0x7FC00123u) << buildName(b) << ": quieted";
            EXPECT_EQ(bitsOf(quiet.c[0]) & signMask, 0x7FC00123u) << buildName(b) << ": quieted";
        }
        // The boundaries of the reductions, the largest float, and a value a
        // block sends to the slower path next to its fast-path neighbour.
        for (float x : {131072.0f, 8388608.0f, 1073741824.0f, largest, -largest, 10000.0f,
                        10000.0009765625f, 4.5e15f, 1.0e38f})
        {
            // 131072, 8388608 and 1073741824 are 2^17, 2^23 and 2^30. 10000.0009765625 is the
            // float directly after 10000, as floats of that size are 2^-10 apart.
            for (int copies : {1, 8})
            {
                const Outputs o = run(b, std::vector<float>(copies, x));
                EXPECT_LE(ulps(o.s[0], std::sin(double(x))), 1.0) << buildName(b) << " " << x;
                EXPECT_LE(ulps(o.c[0], std::cos(double(x))), 1.0) << buildName(b) << " " << x;
            }
        }
    }
}

TEST(SimdSinCos, sineIsOddAndCosineEvenBitForBit)
{
    std::vector<float> x;
    // Exponents run from -30 to 126 in steps of 3, which with three mantissas makes 159 values.
    // That is 19 blocks of eight and 7 left over, so the symmetry is tested in both.
    for (int e = -30; e < 128; e += 3)
        for (float m : {1.0f, 1.3f, 1.77f})
            x.push_back(std::ldexp(m, e));
    std::vector<float> negated(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        negated[i] = -x[i];
    for (Build b : simdtest::runnableBuilds())
    {
        // A value and its negation stand at the same index of equally long arrays, so both meet
        // the same block or remainder position.
        const Outputs p = run(b, x), n = run(b, negated);
        for (size_t i = 0; i < x.size(); ++i)
        {
            EXPECT_EQ(bitsOf(n.s[i]), bitsOf(-p.s[i])) << buildName(b) << " " << x[i];
            EXPECT_EQ(bitsOf(n.c[i]), bitsOf(p.c[i])) << buildName(b) << " " << x[i];
        }
    }
}

TEST(SimdSinCos, infinityGivesNanWarningAndInvalidFlagLeavingTheOthersAccurate)
{
    const float block[8] = {0.5f, -2.0f, 3.0f, inf, 20000.0f, -7.0f, 1e-3f, 100.0f};
    for (Build b : simdtest::runnableBuilds())
        for (float bad : {inf, -inf})
        {
            std::vector<float> x(block, block + 8);
            x[3] = bad;
            // The ninth element falls outside the block of eight, so the infinity is handled once
            // inside a block and once in what remains.
            x.push_back(bad); // the single-element code too
            Outputs o;
            // The register starts with no flag set, so an invalid flag found afterwards was raised
            // during the call.
            const unsigned after = withMxcsr(defaultCsr, [&] { o = run(b, x); });
            EXPECT_EQ(o.status, warnInfiniteArgument) << buildName(b);
            EXPECT_NE(after & invalidFlag, 0u) << buildName(b);
            for (size_t i = 0; i < x.size(); ++i)
            {
                if (std::isinf(x[i]))
                {
                    // 0xFFC00000 is the default quiet NaN that x86 produces for an invalid
                    // operation, with its sign bit set. The other lanes are checked below, because
                    // an infinity must not spoil its neighbours.
                    EXPECT_EQ(bitsOf(o.s[i]), 0xFFC00000u) << buildName(b);
                    EXPECT_EQ(bitsOf(o.c[i]), 0xFFC00000u) << buildName(b);
                    continue;
                }
                EXPECT_LE(ulps(o.s[i], std::sin(double(x[i]))), 1.0) << buildName(b) << x[i];
                EXPECT_LE(ulps(o.c[i], std::cos(double(x[i]))), 1.0) << buildName(b) << x[i];
            }
        }
}

// The SSE builds switch flush-to-zero, denormals-are-zero and directed
// rounding off for the call. The flags the call raises must survive the
// return of the caller's register, as must the flags the caller had.
TEST(SimdSinCos, callersModesReturnAndRaisedFlagsSurvive)
{
    const float subnormal = 1e-40f;
    for (Build b : simdtest::runnableBuilds())
    {
        const bool avx = b == Build::avx;
        for (unsigned modes :
             {0u, flushToZero | denormalsAreZero, 0x6000u /* toward zero */, 0x2000u /* down */})
        {
            for (unsigned callerFlags : {0u, 0x10u /* underflow */})
            {
                const unsigned before = defaultCsr | modes | callerFlags;
                // The subnormal sits in the first block and the infinity is the ninth element, so
                // one call meets the modes and the invalid operation at different stages.
                float x[9] = {subnormal, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, inf};
                float s[9], c[9];
                int status = 0;
                const unsigned after = withMxcsr(before, [&] { status = sinCosOf(b)(x, s, c, 9); });
                EXPECT_EQ(status, warnInfiniteArgument);
                // The mask 0xFFC0 keeps bits 6 to 15, which hold denormals-are-zero, the exception
                // masks, the rounding mode and flush-to-zero. The six flag bits below are left out
                // because the call may add to them.
                EXPECT_EQ(after & 0xFFC0u, before & 0xFFC0u)
                    << buildName(b) << std::hex << ": the caller's modes " << before;
                EXPECT_EQ(after & invalidFlag, invalidFlag)
                    << buildName(b) << std::hex << ": invalid raised under " << before;
                // Flags are sticky, so an underflow flag the caller already had must still be
                // there. With callerFlags at 0 this holds trivially.
                EXPECT_EQ(after & callerFlags, callerFlags) << buildName(b);
                if (!avx)
                {
                    // The sine of so small a number rounds to the number itself. Had the caller's
                    // denormals-are-zero or flush-to-zero stayed in force during the call, 0 would
                    // come out.
                    EXPECT_EQ(s[0], subnormal) << buildName(b) << std::hex << " under " << before;
                    EXPECT_EQ(s[1], 0.841470957f) << buildName(b) << " rounds to nearest";
                }
            }
        }
    }
}

TEST(SimdSinCos, writesExactlyTheRequestedElements)
{
    for (Build b : simdtest::runnableBuilds())
        for (int n : {1, 7, 8, 9, 17})
        {
            // Four extra elements follow the requested n. The fill of -5 is no possible sine or
            // cosine, and the input there is ordinary, so a result written too far replaces it and
            // is noticed.
            std::vector<float> x(n + 4), s(n + 4, -5.0f), c(n + 4, -5.0f);
            for (int i = 0; i < n + 4; ++i)
                x[i] = 0.25f * static_cast<float>(i + 1);
            ASSERT_EQ(sinCosOf(b)(x.data(), s.data(), c.data(), n), statusOk);
            for (int i = 0; i < n + 4; ++i)
            {
                if (i < n)
                {
                    EXPECT_LE(ulps(s[i], std::sin(double(x[i]))), 1.0) << buildName(b) << n;
                    EXPECT_LE(ulps(c[i], std::cos(double(x[i]))), 1.0) << buildName(b) << n;
                }
                else
                {
                    EXPECT_EQ(s[i], -5.0f) << buildName(b) << " n " << n << " wrote " << i;
                    EXPECT_EQ(c[i], -5.0f) << buildName(b) << " n " << n << " wrote " << i;
                }
            }
        }
}

TEST(SimdSinCos, argumentErrorsInEachBuildsOrderWriteNothing)
{
    float x[2] = {1.0f, 2.0f}, s[2] = {-5.0f, -5.0f}, c[2] = {-5.0f, -5.0f};
    for (Build b : simdtest::runnableBuilds())
    {
        const SinCos f = sinCosOf(b);
        EXPECT_EQ(f(x, s, c, 0), statusBadLength);
        EXPECT_EQ(f(x, s, c, -3), statusBadLength);
        EXPECT_EQ(f(nullptr, s, c, 2), statusNullPointer);
        EXPECT_EQ(f(x, nullptr, c, 2), statusNullPointer);
        EXPECT_EQ(f(x, s, nullptr, 2), statusNullPointer);
        // Two errors at once show the order of the checks: AVX looks at the length first, the SSE
        // builds at the pointers.
        EXPECT_EQ(f(x, s, nullptr, 0), b == Build::avx ? statusBadLength : statusNullPointer)
            << buildName(b);
        EXPECT_EQ(s[0], -5.0f);
        EXPECT_EQ(c[1], -5.0f);
    }
}

TEST(SimdSinCos, sseBuildsAgreeBitForBit)
{
    // A CPU without SSE4.1 makes the test fail here, before run could execute instructions it
    // lacks.
    ASSERT_FALSE(!__builtin_cpu_supports("sse4.1"))
        << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    std::vector<float> x = spread(-30, 128, 40001, 99);
    const Outputs a = run(Build::sse3, x), b = run(Build::sse41, x);
    // Comparing the raw bytes, four per float, also catches a zero of the other sign, which ==
    // would miss.
    EXPECT_EQ(std::memcmp(a.s.data(), b.s.data(), x.size() * 4), 0);
    EXPECT_EQ(std::memcmp(a.c.data(), b.c.data(), x.size() * 4), 0);
}

} // namespace

namespace
{

/** The scalar path of a build: its sine and cosine of one float and the status. */
Outputs runScalar(Build b, const std::vector<float>& x)
{
    Outputs o{std::vector<float>(x.size()), std::vector<float>(x.size()), 0};
    const orvale::simd::BuildKernels& k = simdtest::kernels(b);
    for (size_t i = 0; i < x.size(); ++i)
    {
        int status = statusOk;
        // Builds offer the scalar path in one of two shapes: one takes an index and whole arrays
        // and reports through a pointer, the other takes single addresses and returns its status.
        // A build whose sinCosScalar is null must therefore provide sinCosScalarWide.
        if (k.sinCosScalar != nullptr)
            k.sinCosScalar(static_cast<int>(i), x.data(), o.s.data(), o.c.data(), &status);
        else
            status = k.sinCosScalarWide(&x[i], &o.s[i], &o.c[i]);
        // A status other than statusOk is kept when later elements succeed; if several occur, the
        // last one wins.
        o.status = status != statusOk ? status : o.status;
    }
    return o;
}

// Every build's copy of the scalar path: the same results bit for bit, each
// within one unit in the last place of libm's double result; the SSE
// builds' vector code hands whole blocks of large arguments to it, so their
// entries give its results there.
TEST(SimdSinCos, scalarPathOfEveryBuildIsAccurateAndTheSame)
{
    for (int lowExp : {-30, 0, 13, 17, 23, 30, 64})
    {
        // Each range spans ten powers of two, such as 2^13 to 2^23, except the last, which runs
        // from 2^64 to the top of the float range.
        const std::vector<float> x = spread(lowExp, lowExp == 64 ? 128 : lowExp + 10, 4001,
                                            static_cast<unsigned>(lowExp + 100));
        // Accuracy is measured on the SSE3 results alone. The other builds must match them bit for
        // bit, so the bound carries over to them.
        const Outputs reference = runScalar(Build::sse3, x);
        ASSERT_EQ(reference.status, statusOk);
        for (size_t i = 0; i < x.size(); ++i)
        {
            ASSERT_LE(ulps(reference.s[i], std::sin(double(x[i]))), 1.0) << x[i];
            ASSERT_LE(ulps(reference.c[i], std::cos(double(x[i]))), 1.0) << x[i];
        }
        for (Build b : simdtest::runnableBuilds())
        {
            const Outputs o = runScalar(b, x);
            const Outputs byEntry = run(b, x);
            for (size_t i = 0; i < x.size(); ++i)
            {
                ASSERT_EQ(bitsOf(o.s[i]), bitsOf(reference.s[i])) << buildName(b) << " " << x[i];
                ASSERT_EQ(bitsOf(o.c[i]), bitsOf(reference.c[i])) << buildName(b) << " " << x[i];
                // This admits the ranges from 17 upwards, where each argument is at least 2^17 and
                // every block consists of large ones. In the range from 13 large and smaller
                // arguments mix, so the vector entry need not agree with the scalar path.
                if (b != Build::avx && lowExp >= 14)
                {
                    ASSERT_EQ(bitsOf(byEntry.s[i]), bitsOf(o.s[i])) << buildName(b) << x[i];
                    ASSERT_EQ(bitsOf(byEntry.c[i]), bitsOf(o.c[i])) << buildName(b) << x[i];
                }
            }
        }
    }
}

TEST(SimdSinCos, scalarPathSpecialValues)
{
    const float quietWithPayload = fromBits(0x7FC01234u);
    const float signalling = fromBits(0x7F801234u);
    for (Build b : simdtest::runnableBuilds())
    {
        SCOPED_TRACE(buildName(b));
        // A build with the pointer-reporting form is expected to raise the invalid flag itself, so
        // the shape of the function decides the flag expected below.
        const bool raisesItself = simdtest::kernels(b).sinCosScalar != nullptr;
        for (float bad : {inf, -inf})
        {
            Outputs o;
            const unsigned after = withMxcsr(defaultCsr, [&] { o = runScalar(b, {bad}); });
            EXPECT_EQ(o.status, warnInfiniteArgument);
            EXPECT_EQ(bitsOf(o.s[0]), 0xFFC00000u);
            EXPECT_EQ(bitsOf(o.c[0]), 0xFFC00000u);
            // The AVX form leaves the flag to its caller.
            EXPECT_EQ(after & invalidFlag, raisesItself ? invalidFlag : 0u);
        }
        // The two NaNs differ in bit 22 alone, so quieting the second must give the bits of the
        // first.
        const Outputs o = runScalar(b, {quietWithPayload, signalling, -0.0f, 1.57079637f});
        EXPECT_EQ(o.status, statusOk);
        EXPECT_EQ(bitsOf(o.s[0]), 0x7FC01234u);
        EXPECT_EQ(bitsOf(o.c[0]), 0x7FC01234u);
        EXPECT_EQ(bitsOf(o.s[1]), 0x7FC01234u) << "quieted";
        // The scalar path keeps the sign of -0.0 in every build, unlike the AVX array entry, which
        // returns +0.0 for it.
        EXPECT_EQ(bitsOf(o.s[2]), 0x80000000u);
        EXPECT_EQ(o.c[2], 1.0f);
        EXPECT_EQ(o.s[3], 1.0f);
        EXPECT_EQ(o.c[3], -4.37113883e-08f);
    }
}

// The reduction by pi/2 of the SSE builds: the quadrant and the reduced
// argument in double-double give the sine of the argument, checked against
// libm's exact reduction in double; both builds agree bit for bit.
TEST(SimdSinCos, reductionByHalfPiGivesTheQuadrantAndTheRest)
{
    // Magnitudes start at 2^17, and the edges added below include 2^17 itself and the next float,
    // 131072.015625.
    std::vector<float> x = spread(17, 128, 2001, 17);
    for (float edge : {131072.0f, 8388608.0f, 1073741824.0f, std::numeric_limits<float>::max(),
                       std::nextafter(131072.0f, inf), 1e10f})
    {
        x.push_back(edge);
        x.push_back(-edge);
    }
    for (Build b : simdtest::runnableBuilds())
    {
        const auto reduce = simdtest::kernels(b).reduceHalfPi;
        // A build may have no such routine, which its table shows as a null pointer.
        if (reduce == nullptr)
            continue;
        for (float v : x)
        {
            SCOPED_TRACE(::testing::Message() << buildName(b) << " x " << v);
            double result[2] = {0, 0};
            const int q = reduce(v, result);
            ASSERT_GE(q, 0);
            ASSERT_LE(q, 3);
            // The reduced argument lies within pi/4 of zero, with a tiny relative allowance for
            // rounding at the border.
            ASSERT_LE(std::fabs(result[0]), 0.7853981634 * (1 + 1e-9));
            // The second element is the low part of the double-double and must be negligible
            // beside the first, at most 2^-50 of it.
            ASSERT_LE(std::fabs(result[1]), std::ldexp(std::fabs(result[0]), -50) + 1e-300);
            const double s = std::sin(result[0]), c = std::cos(result[0]);
            // With the argument equal to k * pi/2 + r and q the remainder of k by 4, each quarter
            // turn moves to the next of sin r, cos r, -sin r and -cos r. Just the high part of r
            // is used: the low part is at most about 7e-16, which stays below the tolerance of
            // 1e-15.
            const double sine = q == 0 ? s : q == 1 ? c : q == 2 ? -s : -c;
            ASSERT_NEAR(sine, std::sin(double(v)), 1e-15);
            double again[2];
            ASSERT_EQ(reduceHalfPiSse3(v, again), q);
            ASSERT_EQ(again[0], result[0]);
            ASSERT_EQ(again[1], result[1]);
        }
    }
}

// The exception-raising routine: each code leaves its one flag raised (with
// the precision flag where the operation rounds), any other code nothing.
TEST(SimdSinCos, raisingAnExceptionSetsExactlyTheNamedFlag)
{
    constexpr unsigned invalid = 0x01, divideByZero = 0x04, overflow = 0x08, underflow = 0x10;
    const struct
    {
        int code;
        unsigned flag;
    } cases[] = {{12, overflow}, {17, underflow}, {18, divideByZero}, {19, invalid}, {0, 0},
                 {3, 0},         {20, 0}};
    const float x = 1.0f;
    float s = 0, c = 0;
    for (const auto& c_ : cases)
    {
        const unsigned after = withMxcsr(
            defaultCsr, [&] { raiseFpException(c_.code, 0, &x, &x, &s, &c, "sSinCos_HA"); });
        // The precision flag, 0x20, is left out of the mask because overflow and underflow may set
        // it as well. The call starts with no flags, so what remains comes from this code alone.
        EXPECT_EQ(after & (invalid | divideByZero | overflow | underflow), c_.flag)
            << "code " << c_.code;
    }
}

} // namespace
