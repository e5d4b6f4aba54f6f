/*
 * Drives the integer, complex 16-bit and byte-lookup kernels of two builds and compares their
 * results with independently computed ones. The tests loop over integerRootBuilds() and call
 * through the build's kernels pointer, so one body serves both. Real roots are judged by
 * resultRule, exhaustively for 16-bit inputs and on random and boundary values for wider ones;
 * complex roots by nearestIntegerRoot when unscaled and by a long double formula when scaled. Two
 * tables add fixed values that do not pass through those references. Extra elements next to
 * several output buffers catch writes beyond the requested length.
 */
#include "BuildSet.h"
#include "EntryDeclarations.h"

#include <OrvTest/IntegerRoot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

// The integer and complex 16-bit square roots of the SSE3 and SSE4.1 builds.
// The scaled roots must equal the result rule exactly: sqrt(x) 2^-s rounded
// to nearest, ties to even, saturated; the reference finds roots by binary
// search in 128-bit integers. The complex 16-bit kernels are compared with
// their formulas in long double over a grid of all part pairs.

namespace
{

using u128 = unsigned __int128;

std::vector<simdtest::NamedBuild> integerRootBuilds()
{
    return simdtest::runnableAmong({simdtest::Build::sse3, simdtest::Build::sse41});
}

/** sqrt(x) 2^-s rounded to nearest, ties to even, at most highest; x >= 0. */
long long resultRule(long long x, int s, long long highest)
{
    // A negative input gives 0, and it must leave here before the conversion to an unsigned type
    // turns it into a huge value.
    if (x <= 0)
        return 0;
    u128 root;
    if (s <= 0)
    {
        // With x at least 1 and s below -30 the root is at least 2^31, above both limits in use
        // (32767 and 65535). Leaving early also bounds the shift below at 60, so an x under 2^63
        // stays under 2^123 and 4 * y still fits in 128 bits.
        if (-s > 30)
            return highest;
        // No tie can occur in this branch, since 4 * y is even and (2r + 1)^2 is odd. For x =
        // 65535 and s = -8, r is 65535 and 4 * y = 17179607040 is one less than 131071^2, so the
        // root stays 65535.
        const u128 y = u128(x) << (-2 * s);
        const u128 r = orvtest::floorSquareRoot(y);
        root = 4 * y > (2 * r + 1) * (2 * r + 1) ? r + 1 : r; // compare with (r + 1/2)^2
    }
    else
    {
        // The root of a 63-bit x is below 2^32, so from s = 41 on the quotient is under one half
        // and rounds to 0.
        if (s > 40)
            return 0;
        // sqrt(x) / 2^s against j + 1/2: 4^s (2j+1)^2 / 4 against x.
        const u128 j = orvtest::floorSquareRoot(x) >> s;
        // Here tie is the x whose scaled root is exactly j + 1/2; s is at least 1, so the shift
        // count is not negative. With s = 1, x = 9 gives j = 1 and tie = 9, and the odd j goes up
        // to 2; x = 25 gives j = 2 and tie = 25, and the even j stays 2.
        const u128 tie = ((2 * j + 1) * (2 * j + 1)) << (2 * s - 2);
        root = u128(x) > tie || (u128(x) == tie && (j & 1) != 0) ? j + 1 : j;
    }
    return root > u128(highest) ? highest : static_cast<long long>(root);
}

// The scale factors reach past both ends of the useful range. From s = -16 down every positive
// input saturates or reaches the limit, since 1 already becomes 65536; from s = 9 up every result
// is 0, since the root of 65535 divided by 512 is just under one half.
TEST(SimdSqrtInteger, everySixteenBitInputFollowsTheResultRuleAtEveryScaleFactor)
{
    std::vector<std::int16_t> s16(65536), q16(65536);
    std::vector<std::uint16_t> u16(65536), qu(65536);
    for (int i = 0; i < 65536; ++i)
    {
        s16[static_cast<size_t>(i)] = static_cast<std::int16_t>(i - 32768);
        u16[static_cast<size_t>(i)] = static_cast<std::uint16_t>(i);
    }
    for (const simdtest::NamedBuild& build : integerRootBuilds())
        for (int s = -18; s <= 12; ++s)
        {
            EXPECT_EQ(1, build.kernels->sqrtScaledS16(s16.data(), q16.data(), 65536, s));
            // Index 32768 holds the input 0, so this half has no negative value and the status
            // must drop to 0. The call rewrites the upper half of q16, so the loop below checks
            // its results there and those of the first call in the lower half.
            EXPECT_EQ(
                0, build.kernels->sqrtScaledS16(s16.data() + 32768, q16.data() + 32768, 32768, s));
            build.kernels->sqrtScaledU16(u16.data(), qu.data(), 65536, s);
            int wrong = 0;
            for (size_t k = 0; k < 65536; ++k)
            {
                const bool bad =
                    q16[k] != resultRule(s16[k], s, 32767) || qu[k] != resultRule(u16[k], s, 65535);
                // The count rises for each bad index, but only the first three per scale factor
                // are printed.
                if (bad && wrong++ < 3)
                    ADD_FAILURE() << build.name << " s " << s << ": " << s16[k] << " gave "
                                  << q16[k] << ", " << u16[k] << " gave " << qu[k];
            }
            EXPECT_EQ(0, wrong);
        }
}

TEST(SimdSqrtInteger, wideInputsFollowTheResultRule)
{
    std::mt19937_64 rng(233);
    std::uniform_int_distribution<int> shift(0, 63);
    std::vector<std::int64_t> x64;
    // The right shift by 0 to 63 bits spreads the values over all magnitudes while keeping their
    // sign.
    for (int i = 0; i < 4000; ++i)
        x64.push_back(static_cast<std::int64_t>(rng()) >> shift(rng));
    // 0x3FFF0001 is 32767 squared, the first input whose unrounded root reaches the 16-bit limit,
    // and 2^30 is an exact tie at s = 16.
    for (std::int64_t v : std::initializer_list<std::int64_t>{
             0, 1, -1, 0x3FFF0000ll, 0x3FFF0001ll, (1ll << 30), (1ll << 30) + 1, 2147483647ll,
             INT64_MAX, INT64_MIN, (1ll << 62) - 1})
        x64.push_back(v);
    std::vector<std::int32_t> x32;
    // A value outside 32 bits is shifted by 33 so that it fits. One from 2^31 to 2^32 - 1 is kept
    // and wraps to a negative number, which does no harm because the expectation is computed from
    // x32. The entry -1 stays -1, so both arrays hold a negative input and both calls must return
    // 1.
    for (std::int64_t v : x64)
        x32.push_back(static_cast<std::int32_t>(v >> 32 == 0 || v >> 32 == -1 ? v : v >> 33));
    const int n = static_cast<int>(x64.size());
    std::vector<std::int16_t> q32(x64.size()), q64(x64.size());
    for (const simdtest::NamedBuild& build : integerRootBuilds())
        for (int s : {-40, -20, -9, -8, -3, -1, 0, 1, 2, 8, 16, 17, 32, 33, 50})
        {
            EXPECT_EQ(1, build.kernels->sqrtScaledS32ToS16(x32.data(), q32.data(), n, s));
            EXPECT_EQ(1, build.kernels->sqrtScaledS64ToS16(x64.data(), q64.data(), n, s));
            for (size_t k = 0; k < x64.size(); ++k)
            {
                ASSERT_EQ(resultRule(x32[k], s, 32767), q32[k])
                    << build.name << " s " << s << ": " << x32[k];
                ASSERT_EQ(resultRule(x64[k], s, 32767), q64[k])
                    << build.name << " s " << s << ": " << x64[k];
            }
        }
}

// One fixed input and its root. The kind selects both the kernel and the element type that x is
// cast to, so x has to fit that type.
struct IntegerRootCase
{
    const char* what;
    char kind; // 'h' S16, 'u' U16, 'w' S32, 'l' S64
    long long x;
    int s;
    int expected;
    // The status a signed kernel must return, as 1 or 0; rows of kind 'u' leave it unread.
    bool negative;
};

// The S32 input 2^30 with s = 16 is 32768 / 65536 = 1/2, a tie that goes to the even 0, and one
// more in x tips it to 1. S16 100 with s = -3 is 10 * 8 = 80.
const IntegerRootCase integerRootCases[] = {
    {"S16 0", 'h', 0, 0, 0, false},
    {"S16 1", 'h', 1, 0, 1, false},
    {"S16 2", 'h', 2, 0, 1, false},
    {"S16 3", 'h', 3, 0, 2, false},
    {"S16 32767", 'h', 32767, 0, 181, false},
    {"S16 -5", 'h', -5, 0, 0, true},
    {"S16 4, s = 1", 'h', 4, 1, 1, false},
    {"S16 9, s = 1 (tie)", 'h', 9, 1, 2, false},
    {"S16 25, s = 1 (tie)", 'h', 25, 1, 2, false},
    {"S16 49, s = 1 (tie)", 'h', 49, 1, 4, false},
    {"S16 32767, s = 9", 'h', 32767, 9, 0, false},
    {"S16 100, s = -3", 'h', 100, -3, 80, false},
    {"S16 16, s = -8", 'h', 16, -8, 1024, false},
    {"S16 1, s = -16", 'h', 1, -16, 32767, false},
    {"U16 65535", 'u', 65535, 0, 256, false},
    {"U16 65535, s = -8", 'u', 65535, -8, 65535, false},
    {"U16 65535, s = 9", 'u', 65535, 9, 0, false},
    {"S32 2147483647", 'w', 2147483647, 0, 32767, false},
    {"S32 2^30, s = 16 (tie)", 'w', 1ll << 30, 16, 0, false},
    {"S32 2^30 + 1, s = 16", 'w', (1ll << 30) + 1, 16, 1, false},
    {"S32 2147483647, s = 17", 'w', 2147483647, 17, 0, false},
    {"S64 above 0x3FFF0000", 'l', 0x3FFF0001, 0, 32767, false},
    {"S64 negative", 'l', -7, 0, 0, true},
};

TEST(SimdSqrtInteger, edgeCasesGiveTheirValuesAtEveryPosition)
{
    for (const simdtest::NamedBuild& build : integerRootBuilds())
        for (const IntegerRootCase& c : integerRootCases)
            for (int position = 0; position < 3; ++position)
            {
                SCOPED_TRACE(::testing::Message()
                             << build.name << ": " << c.what << " at " << position);
                // The arguments sample and result are passed for their types alone. The neighbours
                // hold 4, which is not negative, so the status depends on the case value; q[3] is
                // a guard that a call of length 3 must leave at 99.
                auto run = [&](auto kernel, auto sample, auto result, auto flagOf)
                {
                    using S = decltype(sample);
                    using R = decltype(result);
                    std::vector<S> x(3, S(4));
                    std::vector<R> q(4, R(99));
                    x[static_cast<size_t>(position)] = static_cast<S>(c.x);
                    flagOf(kernel, x.data(), q.data());
                    EXPECT_EQ(c.expected, q[static_cast<size_t>(position)]);
                    EXPECT_EQ(R(99), q[3]);
                };
                auto flagged = [&](auto kernel, auto* x, auto* q)
                { EXPECT_EQ(c.negative ? 1 : 0, kernel(x, q, 3, c.s)); };
                // Unsigned input has no negative value to report, so no status is compared.
                auto unflagged = [&](auto kernel, auto* x, auto* q) { kernel(x, q, 3, c.s); };
                if (c.kind == 'h')
                    run(build.kernels->sqrtScaledS16, std::int16_t(), std::int16_t(), flagged);
                else if (c.kind == 'u')
                    run(build.kernels->sqrtScaledU16, std::uint16_t(), std::uint16_t(), unflagged);
                else if (c.kind == 'w')
                    run(build.kernels->sqrtScaledS32ToS16, std::int32_t(), std::int16_t(), flagged);
                else
                    run(build.kernels->sqrtScaledS64ToS16, std::int64_t(), std::int16_t(), flagged);
            }
}

// Stepping by 7, which shares no factor with 256, makes the first 256 sources hit each table index
// once, so the length 260 reads the whole table. The output starts one byte into dst, which leaves
// a guard byte on either side.
TEST(SimdSqrtInteger, lookupReadsTheTableForEveryByteAtAnUnalignedDestination)
{
    std::uint8_t table[256], src[260], dst[262];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(255 - i);
    for (int i = 0; i < 260; ++i)
        src[i] = static_cast<std::uint8_t>(i * 7);
    for (const simdtest::NamedBuild& build : integerRootBuilds())
        for (int n : {1, 2, 5, 260})
        {
            std::fill(std::begin(dst), std::end(dst), 0xEE);
            build.kernels->lookupU8(src, dst + 1, n, table);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(table[src[i]], dst[i + 1]) << build.name;
            EXPECT_EQ(0xEE, dst[0]);
            EXPECT_EQ(0xEE, dst[n + 1]);
        }
}

/** Every 16-bit value with a stride, the ends and small values. */
std::vector<int> partGrid()
{
    // The stride of 257 lands exactly on both ends, as 255 * 257 = 65535, and changes the low byte
    // at each step as well as the high one. With the ten extra values there are 266 entries, hence
    // 70756 pairs; 32767 occurs twice, which only repeats work.
    std::vector<int> v;
    for (int x = -32768; x <= 32767; x += 257)
        v.push_back(x);
    for (int x : {-32767, -8, -4, -1, 0, 1, 4, 8, 16, 32767})
        v.push_back(x);
    return v;
}

/** round-to-nearest of v saturated to 16 bits; flags values within 1e-6 of a tie. */
long long roundSaturate(long double v, bool& nearTie)
{
    // Close to a tie the long double cannot tell on which side the exact value lies, so the caller
    // skips such a part. In the default rounding mode 2.5 sets nearTie and returns 2, and 40000.2
    // returns 32767. The limits are tested before the conversion, so an out-of-range value is not
    // cast.
    const long double f = std::floor(v);
    nearTie = std::fabs(v - f - 0.5L) < 1e-6L;
    const long double r = std::nearbyint(v);
    return r < -32768 ? -32768 : r > 32767 ? 32767 : static_cast<long long>(r);
}

// Since q is an integer and (r + 1/2)^2 = r^2 + r + 1/4, comparing with r^2 + r decides the
// rounding exactly: 2 gives 1 and 3 gives 2. q must not be negative, because it is converted to an
// unsigned type.
long long nearestIntegerRoot(long long q)
{
    const u128 r = orvtest::floorSquareRoot(u128(q));
    return static_cast<long long>(u128(q) > r * r + r ? r + 1 : r);
}

TEST(SimdSqrtInteger, complexSixteenBitRootsFollowTheirFormulasOverAGridOfAllPartPairs)
{
    const std::vector<int> grid = partGrid();
    std::vector<std::int16_t> z;
    for (int x : grid)
        for (int y : grid)
        {
            z.push_back(static_cast<std::int16_t>(x));
            z.push_back(static_cast<std::int16_t>(y));
        }
    const int n = static_cast<int>(z.size() / 2);
    std::vector<std::int16_t> plain(z.size()), half(z.size()), div(z.size());
    for (const simdtest::NamedBuild& build : integerRootBuilds())
    {
        build.kernels->sqrtCS16(z.data(), plain.data(), n);
        for (size_t k = 0; k < static_cast<size_t>(n); ++k)
        {
            const long long x = z[2 * k], y = z[2 * k + 1];
            // The unscaled rule rounds in stages, first the modulus and then the root of each
            // halved sum. m is never below |x|, so neither argument is negative. For (-32768,
            // -32768), m is 46341, the halved sums are 6787 and 39555 and their roots 82 and 199;
            // the sign of y makes the second -199.
            const long long m = nearestIntegerRoot(x * x + y * y);
            const long long re = nearestIntegerRoot((x + m + 1) >> 1);
            const long long im = nearestIntegerRoot((m - x + 1) >> 1);
            ASSERT_EQ(re, plain[2 * k]) << build.name << " " << x << " " << y;
            ASSERT_EQ(y < 0 ? -im : im, plain[2 * k + 1]) << build.name << " " << x << " " << y;
        }
        for (int s = -3; s <= 3; ++s)
        {
            build.kernels->sqrtScaledCS16(z.data(), half.data(), n, s);
            build.kernels->sqrtScaledCS16Div(z.data(), div.data(), n, s);
            // The factor f joins the division by 2 and the scale 4^-s under the root, so t comes
            // out already scaled. Taking |x| avoids subtracting nearly equal numbers, and the
            // smaller part follows by division. For (16, 0) and s = 2, f is 1/32, t = sqrt(32 /
            // 32) = 1 and u = 0.
            const long double f = std::ldexp(1.0L, -1 - 2 * s);
            for (size_t k = 0; k < static_cast<size_t>(n); ++k)
            {
                const long double x = z[2 * k], y = z[2 * k + 1];
                const long double h = std::sqrt(x * x + y * y);
                const long double t = std::sqrt((h + std::fabs(x)) * f);
                const long double u = t == 0 ? 0 : std::fabs(y) * f / t;
                const long double re = x >= 0 ? t : u, im = std::copysign(x >= 0 ? u : t, y);
                bool tie1, tie2;
                const long long eRe = roundSaturate(re, tie1), eIm = roundSaturate(im, tie2);
                // Each part is skipped on its own, so a near tie in one still leaves the other
                // checked, and both scaled kernels are held to the same value.
                if (!tie1)
                {
                    ASSERT_EQ(eRe, half[2 * k]) << build.name << " s " << s << " " << x << " " << y;
                    ASSERT_EQ(eRe, div[2 * k]) << build.name << " s " << s << " " << x << " " << y;
                }
                if (!tie2)
                {
                    ASSERT_EQ(eIm, half[2 * k + 1])
                        << build.name << " s " << s << " " << x << " " << y;
                    ASSERT_EQ(eIm, div[2 * k + 1])
                        << build.name << " s " << s << " " << x << " " << y;
                }
            }
        }
    }
}

struct ComplexIntegerRootCase
{
    const char* what;
    int x, y, s;
    int re, im;
};

// The limits differ by sign: for (0, -30000) and s = -9 both parts have a magnitude of about
// 62707, so the real part stops at 32767 and the imaginary part at -32768. At s = -30 the value is
// beyond 32 bits, so a conversion that wraps or gives a wrong sign before saturating would show.
const ComplexIntegerRootCase complexIntegerRootCases[] = {
    {"(0, 0)", 0, 0, 0, 0, 0},
    {"(4, 0)", 4, 0, 0, 2, 0},
    {"(-4, 0)", -4, 0, 0, 0, 2},
    {"(0, 8)", 0, 8, 0, 2, 2},
    {"(0, -8)", 0, -8, 0, 2, -2},
    {"(-32768, -32768)", -32768, -32768, 0, 82, -199},
    {"(4, 0), s = -8", 4, 0, -8, 512, 0},
    {"(16, 0), s = 2", 16, 0, 2, 1, 0},
    {"large parts saturate, s = -9", 0, -30000, -9, 32767, -32768},
    {"large parts saturate beyond 2^31, s = -30", 0, 30000, -30, 32767, 32767},
};

TEST(SimdSqrtInteger, complexSixteenBitEdgeCasesGiveTheirValuesInEveryKernel)
{
    for (const simdtest::NamedBuild& build : integerRootBuilds())
        for (const ComplexIntegerRootCase& c : complexIntegerRootCases)
        {
            // The case sits between two ordinary values, and the seventh output element guards the
            // end for all the calls below.
            const std::int16_t z[6] = {
                9, 0, static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), 1, 1};
            std::int16_t q[7];
            q[6] = 99;
            // This kernel takes no scale factor, so only rows with s = 0 apply to it.
            if (c.s == 0)
            {
                build.kernels->sqrtCS16(z, q, 3);
                EXPECT_EQ(c.re, q[2]) << build.name << " unscaled: " << c.what;
                EXPECT_EQ(c.im, q[3]) << build.name << " unscaled: " << c.what;
            }
            build.kernels->sqrtScaledCS16(z, q, 3, c.s);
            EXPECT_EQ(c.re, q[2]) << build.name << " half-sum: " << c.what;
            EXPECT_EQ(c.im, q[3]) << build.name << " half-sum: " << c.what;
            build.kernels->sqrtScaledCS16Div(z, q, 3, c.s);
            EXPECT_EQ(c.re, q[2]) << build.name << " root and division: " << c.what;
            EXPECT_EQ(c.im, q[3]) << build.name << " root and division: " << c.what;
            EXPECT_EQ(99, q[6]);
        }
}

} // namespace
