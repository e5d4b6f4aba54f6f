/*
 * Measures the double, complex double and complex float roots of two builds in units in the last
 * place, and checks how negative inputs are reported. rootBuilds() supplies the kernels,
 * referenceRoot the complex reference, and ulpsOff turns a result and its reference into one error
 * figure to hold against the tolerance. Random tests cover lengths and in-place calls in ordinary
 * ranges, while the tables cover zeros, signs, NaN and extreme magnitudes at each position of a
 * short run. The last test instead goes through entries() for every runnable build and checks only
 * the status of the float root.
 */
#include "EntryDeclarations.h"

#include "BuildSet.h"

#include <Simd/SimdElementwise.h>
#include <Simd/SimdStatus.h>

#include <OrvTest/FloatBits.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The double and complex square roots of the SSE3 and SSE4.1 builds against
// long-double references. Stated tolerances: doubles correctly rounded
// (0.5 ulp); complex floats 0.501 ulp per part (rounded once from double);
// complex doubles 2 ulp per part.

namespace
{

std::vector<simdtest::NamedBuild> rootBuilds()
{
    return simdtest::runnableAmong({simdtest::Build::sse3, simdtest::Build::sse41});
}

// The unit is the spacing just above |nearest|, where nearest is the reference rounded to T. Two
// zeros count as equal whatever their signs, so a caller that cares must compare the sign bit as
// well. A NaN result yields NaN, which fails EXPECT_LE. An infinite reference yields NaN too, so
// such rows have to be compared by their bits.
template <typename T>
double ulpsOff(T got, long double exact)
{
    const T nearest = static_cast<T>(exact);
    if (nearest == 0 && got == 0)
        return 0;
    const T above = std::nextafter(std::fabs(nearest), static_cast<T>(INFINITY));
    return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) /
                               (static_cast<long double>(above) - std::fabs(nearest)));
}

/** The principal root in long double. */
void referenceRoot(long double x, long double y, long double& re, long double& im)
{
    // Adding |x| instead of x keeps the sum free of cancellation, and the other part follows from
    // re * im = y / 2. For (0, -8), t = sqrt(8 / 2) = 2 and u = 8 / 4 = 2, which gives (2, -2). t
    // is 0 for a zero input, where the division would be 0 / 0.
    const long double t = std::sqrt((std::fabs(x) + std::hypot(x, y)) / 2);
    const long double u = t == 0 ? 0 : std::fabs(y) / (2 * t);
    re = x < 0 ? u : t;
    // The sign is read from the sign bit, so x = -4 with y = -0 gives -2, whereas y = 0 gives 2.
    im = std::copysign(x < 0 ? t : u, y);
}

TEST(SimdSqrtWide, doublesAreCorrectlyRoundedAtEveryLengthOffsetAndInPlace)
{
    std::mt19937 rng(232);
    // Exponents between -1000 and 1000 keep the inputs among the normal doubles, and all of them
    // are positive, so the status must be 0.
    std::uniform_real_distribution<double> exponent(-1000, 1000);
    for (const simdtest::NamedBuild& build : rootBuilds())
        for (int n = 1; n <= 19; ++n)
            for (int offset = 0; offset < 2; ++offset)
                for (bool inPlace : {false, true})
                {
                    std::vector<double> src(static_cast<size_t>(n + 2));
                    for (double& x : src)
                        x = std::exp2(exponent(rng));
                    std::vector<double> dst(static_cast<size_t>(n + 3), 7.0);
                    // Shifting by one double puts the output at both possible positions within 16
                    // bytes. In an in-place run the source moves with it, while src keeps the
                    // original values for the reference.
                    double* out = dst.data() + offset;
                    if (inPlace)
                        std::copy(src.begin(), src.begin() + n, out);
                    EXPECT_EQ(0, build.kernels->sqrtF64(inPlace ? out : src.data(), out, n));
                    for (int i = 0; i < n; ++i)
                        EXPECT_LE(ulpsOff(out[i], std::sqrt(static_cast<long double>(src[i]))), 0.5)
                            << build.name << " n " << n << " element " << i;
                    // This is the first element behind the output, and it must keep its fill
                    // value.
                    EXPECT_EQ(7.0, dst[static_cast<size_t>(n + offset)]);
                }
}

// The marker 0 in expectedBits is also the pattern of +0, so a row cannot demand +0 by its bits.
struct DoubleRootCase
{
    const char* what;
    double x;
    std::uint64_t expectedBits; // 0: the correctly rounded root
    bool negative;
};

// Infinities, NaN and -0 go by bits, because an error in ulps is undefined there or blind to the
// sign. A quiet NaN keeps its pattern, while a negative input gives the NaN with the sign bit set
// that x86 produces for an invalid operation. The subnormal 2^-1070 has the normal root 2^-535, so
// treating the input as zero would fail.
const DoubleRootCase doubleRootCases[] = {
    {"+infinity", INFINITY, 0x7FF0000000000000ull, false},
    {"-0 keeps its sign and is not negative", -0.0, 0x8000000000000000ull, false},
    {"the smallest normal", 0x1p-1022, 0, false},
    {"a subnormal", 0x1p-1070, 0, false},
    {"a NaN is never counted", NAN, 0x7FF8000000000000ull, false},
    {"a negative value gives the default NaN", -4.0, 0xFFF8000000000000ull, true},
    {"-infinity gives the default NaN", -INFINITY, 0xFFF8000000000000ull, true},
};

TEST(SimdSqrtWide, doubleEdgeCasesGiveTheirRootsAndTheReportDependsOnTheDataAlone)
{
    for (const simdtest::NamedBuild& build : rootBuilds())
        for (const DoubleRootCase& c : doubleRootCases)
            for (int position = 0; position < 5; ++position)
                for (int offset = 0; offset < 2; ++offset)
                {
                    SCOPED_TRACE(::testing::Message() << build.name << ": " << c.what << " at "
                                                      << position << " offset " << offset);
                    // The neighbours hold 9.0, so the status depends on the case value alone, and
                    // the odd length leaves one element outside any pair.
                    std::vector<double> src(5, 9.0), dst(7, 0.0);
                    src[static_cast<size_t>(position)] = c.x;
                    double* out = dst.data() + offset;
                    EXPECT_EQ(c.negative ? 1 : 0, build.kernels->sqrtF64(src.data(), out, 5));
                    const double got = out[position];
                    if (c.expectedBits != 0)
                    {
                        EXPECT_EQ(c.expectedBits, orvtest::bitsOf64(got));
                    }
                    else
                    {
                        EXPECT_LE(ulpsOff(got, std::sqrt(static_cast<long double>(c.x))), 0.5);
                    }
                }
}

TEST(SimdSqrtWide, doubleRootsMaskExceptionsAndKeepTheCallersInvalidFlag)
{
    const double src[3] = {-1.0, 4.0, -2.0};
    double dst[3];
    for (const simdtest::NamedBuild& build : rootBuilds())
    {
        // Invalid operation unmasked, its flag clear: the negative roots must
        // neither trap nor leave the flag raised.
        const unsigned entry = 0x1F80u & ~0x80u;
        const unsigned after =
            orvtest::withMxcsr(entry, [&] { build.kernels->sqrtF64(src, dst, 3); });
        // Clearing the bits of 0x3E drops status flags 1 to 5, among them the inexact flag, which
        // a root may raise. What remains is the invalid flag in bit 0 and the control bits, so
        // equality means that the flag is clear and the caller's masks and rounding mode are back
        // in place.
        EXPECT_EQ(entry, after & ~0x3Eu) << build.name;
        EXPECT_TRUE(std::isnan(dst[0]) && dst[1] == 2.0 && std::isnan(dst[2]));
    }
}

TEST(SimdSqrtWide, complexRootsAreWithinTheirToleranceAtEveryLength)
{
    std::mt19937 rng(5);
    // Exponents within 60 keep the squares of the parts, at most 2^120, inside the float range;
    // magnitudes beyond that are left to the table of cases.
    std::uniform_real_distribution<double> exponent(-60, 60);
    std::bernoulli_distribution negative(0.5);
    auto value = [&] { return (negative(rng) ? -1 : 1) * std::exp2(exponent(rng)); };
    for (const simdtest::NamedBuild& build : rootBuilds())
        for (int n = 1; n <= 9; ++n)
            for (bool inPlace : {false, true})
            {
                std::vector<double> z(static_cast<size_t>(2 * n));
                for (double& p : z)
                    p = value();
                // Narrowing changes the values, so the float reference below has to start from zf
                // and not from z.
                std::vector<float> zf(z.begin(), z.end());
                std::vector<double> out(z.size() + 1, 7.0);
                std::vector<float> outf(z.size() + 1, 7.0f);
                // In place the kernels overwrite out and outf, so z and zf must stay untouched as
                // the inputs of the reference.
                if (inPlace)
                {
                    std::copy(z.begin(), z.end(), out.begin());
                    std::copy(zf.begin(), zf.end(), outf.begin());
                }
                build.kernels->sqrtC64(inPlace ? out.data() : z.data(), out.data(), n);
                build.kernels->sqrtC32(inPlace ? outf.data() : zf.data(), outf.data(), n);
                EXPECT_EQ(7.0, out.back());
                EXPECT_EQ(7.0f, outf.back());
                for (size_t k = 0; k < static_cast<size_t>(n); ++k)
                {
                    long double re, im;
                    referenceRoot(z[2 * k], z[2 * k + 1], re, im);
                    EXPECT_LE(ulpsOff(out[2 * k], re), 2.0) << build.name;
                    EXPECT_LE(ulpsOff(out[2 * k + 1], im), 2.0) << build.name;
                    referenceRoot(zf[2 * k], zf[2 * k + 1], re, im);
                    EXPECT_LE(ulpsOff(outf[2 * k], re), 0.501) << build.name;
                    EXPECT_LE(ulpsOff(outf[2 * k + 1], im), 0.501) << build.name;
                }
            }
}

struct ComplexRootCase
{
    const char* what;
    double x, y;
    // False for rows whose parts leave the float range: 1e300 would turn into infinity and 1e-300
    // into 0.
    bool floatsToo;
};

// Each case is checked against the reference at every position of a run of
// five values, for complex doubles and (where the parts are floats) complex
// floats.
const ComplexRootCase complexRootCases[] = {
    {"(4, 0) -> (2, 0)", 4, 0, true},
    {"(-4, 0) -> (0, 2)", -4, 0, true},
    {"(-4, -0) -> (0, -2) in every build", -4, -0.0, true},
    {"(0, 0) -> (0, 0)", 0, 0, true},
    {"(0, -8) -> (2, -2)", 0, -8, true},
    {"(1e-20, 0): a small root, not 0 or NaN", 1e-20, 0, true},
    {"parts whose squares underflow in float", 1e-30, -3e-30, true},
    {"parts whose squares overflow in float", 3e38, -2e38, true},
    {"parts whose squares overflow in double", 1e300, 1e300, false},
    {"parts whose squares underflow in double", -1e-300, 3e-310, false},
};

TEST(SimdSqrtWide, complexEdgeCasesGiveThePrincipalRoot)
{
    for (const simdtest::NamedBuild& build : rootBuilds())
        for (const ComplexRootCase& c : complexRootCases)
            for (int position = 0; position < 5; ++position)
            {
                SCOPED_TRACE(::testing::Message()
                             << build.name << ": " << c.what << " at " << position);
                std::vector<double> z(10, 2.0), out(10);
                z[static_cast<size_t>(2 * position)] = c.x;
                z[static_cast<size_t>(2 * position + 1)] = c.y;
                build.kernels->sqrtC64(z.data(), out.data(), 5);
                long double re, im;
                referenceRoot(c.x, c.y, re, im);
                const size_t at = static_cast<size_t>(2 * position);
                EXPECT_LE(ulpsOff(out[at], re), 2.0) << out[at];
                EXPECT_LE(ulpsOff(out[at + 1], im), 2.0) << out[at + 1];
                // ulpsOff takes 0 and -0 as equal, so the sign of the imaginary part needs its own
                // check; (4, 0) must not return an imaginary part of -0.
                EXPECT_EQ(std::signbit(static_cast<double>(im)), std::signbit(out[at + 1]));
                if (!c.floatsToo)
                    continue;
                std::vector<float> zf(z.begin(), z.end()), outf(10);
                build.kernels->sqrtC32(zf.data(), outf.data(), 5);
                // Parts such as 1e-20 are not exact floats, so the reference is computed again
                // from the narrowed values.
                referenceRoot(zf[at], zf[at + 1], re, im);
                EXPECT_LE(ulpsOff(outf[at], re), 0.501) << outf[at];
                EXPECT_LE(ulpsOff(outf[at + 1], im), 0.501) << outf[at + 1];
                EXPECT_EQ(std::signbit(static_cast<double>(im)), std::signbit(outf[at + 1]));
            }
}

TEST(SimdSqrtWide, complexDoubleRootsOfNoElementsWriteNothing)
{
    double z[2] = {4, 0}, out[2] = {7, 7};
    for (const simdtest::NamedBuild& build : rootBuilds())
    {
        // A length of zero or below must leave the output alone; a count converted to an unsigned
        // type would run far past these two elements.
        build.kernels->sqrtC64(z, out, 0);
        build.kernels->sqrtC64(z, out, -3);
        EXPECT_EQ(7.0, out[0]);
        EXPECT_EQ(7.0, out[1]);
    }
}

TEST(SimdSqrtWide, theFloatRootsNegativeReportDependsOnTheDataAloneInEveryBuild)
{
    // A NaN with its sign bit set never counts, a negative number always does,
    // whether it falls in the head, a block, a vector step or the last element.
    for (simdtest::Build b : simdtest::runnableBuilds())
        for (int n : {1, 2, 3, 5, 17, 40, 41})
            for (int offset = 0; offset < 8; ++offset)
                for (int at = 0; at < n; ++at)
                    for (float odd : {orvtest::fromBits(0xFFC00000u), -1.0f})
                    {
                        // The array is filled again for each run because the root works in place.
                        // Offset 7 plus length 41 ends at 48 of the 56 floats, and the eight
                        // offsets cover each float position within 32 bytes.
                        alignas(32) float data[56];
                        for (int i = 0; i < 56; ++i)
                            data[i] = static_cast<float>(i + 1);
                        float* p = data + offset;
                        p[at] = odd;
                        const int status = simdtest::entries(b).sqrtInPlace(p, n);
                        // The comparison is false for a NaN whatever its sign bit, so -1 expects
                        // the warning and the NaN expects statusOk.
                        EXPECT_EQ(odd < 0.0f ? warnSqrtNegative : statusOk, status)
                            << simdtest::buildName(b) << " n " << n << " offset " << offset
                            << " at " << at;
                    }
}

} // namespace
