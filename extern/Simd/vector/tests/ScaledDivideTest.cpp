/*
 * Checks the scaled division kernels, which take the divisors first, then the dividends, the
 * quotients, the count and the scale factor s. exactScaled, through roundRatio, supplies the
 * expected value for nonzero divisors, and zeroDivisorValue the one for zero divisors of the real
 * kernels. Sweeps cover the 8-bit pairs, a grid of 16-bit pairs and random 32-bit and complex
 * values. Two case tables add worked edges and also check the returned zero-divisor flag and the
 * element past the end.
 */
#include "BuildSet.h"
#include "EntryDeclarations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

// The scaled integer divisions of the SSE3 and SSE4.1 builds against an exact
// reference in 128-bit integers: b / a * 2^-s rounded to nearest, ties to
// even, saturated. The 8- and 16-bit kernels must match it exactly; the 32-bit
// kernel rounds its double quotient once more and may differ by one where the
// exact quotient lies within a double's rounding of a tie (never met here).

namespace
{

using i128 = __int128;

/** round(num / den) to nearest, ties to even; den > 0. */
i128 roundRatio(i128 num, i128 den)
{
    // Division truncates toward zero, so a negative remainder is first moved to the floor; then 0
    // <= r < den for either sign and one rounding rule serves both. For -7/2, q = -3 and r = -1
    // become -4 and 1, a tie with q even, so -4 stays. For -5/2, -2 and -1 become -3 and 1, a tie
    // with q odd, so the result is -2.
    i128 q = num / den, r = num % den;
    if (r < 0)
    {
        q -= 1;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q & 1) != 0))
        q += 1;
    return q;
}

/** The exact scaled quotient b / a * 2^-s of a nonzero divisor, saturated to [low, high]. */
long long exactScaled(long long a, long long b, int s, long long low, long long high)
{
    // Beyond 2^64 either way every 32-bit quotient saturates or rounds to 0
    // alike, and the 128-bit arithmetic stays exact.
    s = s < -64 ? -64 : s > 64 ? 64 : s;
    // The sign moves to the numerator because roundRatio needs den > 0. The scale then multiplies
    // one side as a whole power of two, so nothing is rounded before the final division. With a =
    // 3, b = 1, s = -6 the ratio is 64/3, giving 21; with a = 1, b = 7, s = 1 it is 7/2, giving 4.
    i128 num = b, den = a;
    if (den < 0)
    {
        num = -num;
        den = -den;
    }
    // With s held to 64 either way, a 32-bit operand grows to at most 2^31 * 2^64 = 2^95, which
    // leaves room for roundRatio to double the remainder.
    if (s < 0)
        num *= static_cast<i128>(1) << -s;
    else
        den *= static_cast<i128>(1) << s;
    const i128 q = roundRatio(num, den);
    return q < low ? low : q > high ? high : static_cast<long long>(q);
}

// Stands in where exactScaled would divide by zero: the dividend's sign picks the end of the range
// and 0/0 gives 0, whatever the scale factor. For unsigned dividends low is never chosen.
long long zeroDivisorValue(long long b, long long low, long long high)
{
    return b == 0 ? 0 : b > 0 ? high : low;
}

std::vector<simdtest::NamedBuild> scaledBuilds()
{
    return simdtest::runnableAmong({simdtest::Build::sse3, simdtest::Build::sse41});
}

TEST(SimdScaledDivide, everyUnsigned8BitPairAtEveryScaleFactorIsExact)
{
    std::vector<std::uint8_t> a(65536), b(65536), q(65536);
    // The low byte is the divisor and the high byte the dividend, so index 0x0502 holds 5 / 2, and
    // every run of 256 begins with a zero divisor.
    for (int i = 0; i < 65536; ++i)
    {
        a[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i & 255);
        b[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i >> 8);
    }
    // At s = 8 the largest quotient, 255/1, becomes 255/256 and still rounds to 1; one step
    // further it would be 0.498 and round to 0. At s = -23 even 1/255 saturates.
    for (const simdtest::NamedBuild& build : scaledBuilds())
        for (int s = -23; s <= 8; ++s)
        {
            // Offset by one element so that the single tail element and odd
            // destination addresses are covered too.
            EXPECT_EQ(
                1, build.kernels->divScaledU8(a.data() + 1, b.data() + 1, q.data() + 1, 65535, s));
            int wrong = 0;
            // Index 0, the pair 0/0, lies outside the call above; the case table below covers it.
            for (int i = 1; i < 65536; ++i)
            {
                const size_t k = static_cast<size_t>(i);
                const long long expected =
                    a[k] == 0 ? zeroDivisorValue(b[k], 0, 255) : exactScaled(a[k], b[k], s, 0, 255);
                // The short circuit counts mismatches only. Five are printed at most, and the
                // check of wrong after the loop reports the full number.
                if (q[k] != expected && wrong++ < 5)
                    ADD_FAILURE() << build.name << " s " << s << ": " << int(b[k]) << " / "
                                  << int(a[k]) << " gave " << int(q[k]) << ", not " << expected;
            }
            EXPECT_EQ(0, wrong) << build.name << " s " << s;
        }
}

/** Every 16-bit value with a stride, plus the ends and the small values. */
std::vector<std::int16_t> sixteenBitGrid()
{
    // 501 strided values and 13 chosen ones make 514, so the test that pairs them all gets 514 *
    // 514 = 264196 divisions. The counter is an int, so the step past 32767 ends the loop instead
    // of wrapping.
    std::vector<std::int16_t> v;
    for (int x = -32768; x <= 32767; x += 131)
        v.push_back(static_cast<std::int16_t>(x));
    for (int x : {-32768, -32767, -3, -2, -1, 0, 1, 2, 3, 5, 7, 32766, 32767})
        v.push_back(static_cast<std::int16_t>(x));
    return v;
}

TEST(SimdScaledDivide, sixteenBitPairsOnAGridAreExactAtEveryScaleFactorPath)
{
    const std::vector<std::int16_t> grid = sixteenBitGrid();
    std::vector<std::int16_t> a, b;
    std::vector<std::int32_t> wideB;
    for (std::int16_t x : grid)
        for (std::int16_t y : grid)
        {
            a.push_back(x);
            b.push_back(y);
            // The extreme, -32768 * 65535 = -2147450880, still fits 32 bits. At s = 16 the factor
            // nearly cancels: 7 * 65535 / 65536 rounds to 7, so these dividends also give
            // quotients inside the 16-bit range.
            wideB.push_back(static_cast<std::int32_t>(y) * 65535); // beyond 16 bits
        }
    const int n = static_cast<int>(a.size());
    std::vector<std::int16_t> q(a.size()), q32(a.size());
    for (const simdtest::NamedBuild& build : scaledBuilds())
        for (int s : {-127, -20, -6, -5, -3, -1, 0, 1, 5, 15, 16})
        {
            build.kernels->divScaledS16(a.data(), b.data(), q.data(), n, s);
            build.kernels->divScaledS32ByS16(a.data(), wideB.data(), q32.data(), n, s);
            int wrong = 0;
            for (size_t k = 0; k < a.size(); ++k)
            {
                // Both kernels share the divisors and the 16-bit result range, so one pass checks
                // them together, each against its own expected value.
                const long long expected = a[k] == 0 ? zeroDivisorValue(b[k], -32768, 32767)
                                                     : exactScaled(a[k], b[k], s, -32768, 32767);
                const long long expected32 = a[k] == 0
                                                 ? zeroDivisorValue(wideB[k], -32768, 32767)
                                                 : exactScaled(a[k], wideB[k], s, -32768, 32767);
                if ((q[k] != expected || q32[k] != expected32) && wrong++ < 5)
                    ADD_FAILURE() << build.name << " s " << s << ": " << b[k] << " / " << a[k]
                                  << " gave " << q[k] << " (" << expected << "), " << wideB[k]
                                  << " / " << a[k] << " gave " << q32[k] << " (" << expected32
                                  << ")";
            }
            EXPECT_EQ(0, wrong) << build.name << " s " << s;
        }
}

TEST(SimdScaledDivide, thirtyTwoBitQuotientsMatchTheExactOnes)
{
    std::mt19937 rng(222);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int> bits(0, 31);
    std::vector<std::int32_t> a, b;
    for (int i = 0; i < 20000; ++i)
    {
        // Shifts of 0 to 31 spread the values over all bit lengths. After a shift by 31 only 0 or
        // -1 is left, so zero divisors occur here too.
        a.push_back(any(rng) >> bits(rng)); // small divisors as well as large
        b.push_back(any(rng) >> bits(rng));
    }
    // These 36 pairs include INT32_MIN / -1, whose quotient 2^31 is one too large at s = 0 and
    // must saturate.
    for (std::int32_t x : {0, 1, -1, 2, INT32_MIN, INT32_MAX})
        for (std::int32_t y : {0, 1, -1, 7, INT32_MIN, INT32_MAX})
        {
            a.push_back(x);
            b.push_back(y);
        }
    std::vector<std::int32_t> q(a.size());
    // The scale 2^-s runs from 2^1023, the largest power of two a double holds, down to 2^-1022,
    // its smallest normal value. exactScaled replaces these ends by -64 and 64 without changing
    // the result: the smallest nonzero quotient, 2^-31, times 2^64 is 2^33 and saturates, and 2^31
    // / 2^64 rounds to 0.
    for (const simdtest::NamedBuild& build : scaledBuilds())
        for (int s : {-1023, -40, -16, -1, 0, 1, 16, 40, 1022})
        {
            build.kernels->divScaledS32(a.data(), b.data(), q.data(), static_cast<int>(a.size()),
                                        s);
            for (size_t k = 0; k < a.size(); ++k)
            {
                const long long expected = a[k] == 0
                                               ? zeroDivisorValue(b[k], INT32_MIN, INT32_MAX)
                                               : exactScaled(a[k], b[k], s, INT32_MIN, INT32_MAX);
                // ASSERT leaves the test at the first mismatch, which avoids up to 20036 messages
                // for each scale factor and build.
                ASSERT_EQ(expected, q[k])
                    << build.name << " s " << s << ": " << b[k] << " / " << a[k];
            }
        }
}

// One real division and its result. a is the divisor and b the dividend, so a row's numbers stand
// in the opposite order to its text: 7/2 is written 2, 7. The 64-bit fields hold the operands of
// every kind, and zeroDivisor tells whether the kernel must return 1.
struct ScaledCase
{
    const char* what;
    char kind; // 'h' 16-bit, 'w' 32-bit, 'm' 32 by 16, 'b' 8-bit
    long long a, b;
    int s;
    long long expected;
    bool zeroDivisor;
};

// The two rows with s = 16 are ties at -0.5 and 0.5, and both go to the even 0. 100000/3 is 33333
// and saturates at 32767, while 100000/7 with s = 2 is 3571.43 and stays in range.
const ScaledCase scaledCases[] = {
    {"16-bit 7/2 rounds half to even", 'h', 2, 7, 0, 4, false},
    {"16-bit 5/2 rounds half to even", 'h', 2, 5, 0, 2, false},
    {"16-bit -32768/-1 saturates", 'h', -1, -32768, 0, 32767, false},
    {"16-bit 1/0", 'h', 0, 1, 0, 32767, true},
    {"16-bit -1/0", 'h', 0, -1, 0, -32768, true},
    {"16-bit 0/0", 'h', 0, 0, 0, 0, true},
    {"16-bit 7/1, s = 1", 'h', 1, 7, 1, 4, false},
    {"16-bit 1/3, s = -3", 'h', 3, 1, -3, 3, false},
    {"16-bit 1/3, s = -6", 'h', 3, 1, -6, 21, false},
    {"16-bit -32768/1, s = 16", 'h', 1, -32768, 16, 0, false},
    {"16-bit -32768/-1, s = 16", 'h', -1, -32768, 16, 0, false},
    {"32-bit -2147483648/-1", 'w', -1, INT32_MIN, 0, INT32_MAX, false},
    {"32-bit 5/0", 'w', 0, 5, 0, INT32_MAX, true},
    {"32 by 16 bits 100000/3", 'm', 3, 100000, 0, 32767, false},
    {"32 by 16 bits 100000/7, s = 2", 'm', 7, 100000, 2, 3571, false},
    {"32 by 16 bits -5/0", 'm', 0, -5, 0, -32768, true},
    {"8-bit 255/1, s = -1, saturates", 'b', 1, 255, -1, 255, false},
    {"8-bit 3/0", 'b', 0, 3, 0, 255, true},
    {"8-bit 0/0", 'b', 0, 0, 0, 0, true},
    {"8-bit 1/2 rounds half to even", 'b', 2, 1, 0, 0, false},
};

TEST(SimdScaledDivide, edgeCasesGiveTheirValuesAtEveryPosition)
{
    for (const simdtest::NamedBuild& build : scaledBuilds())
        for (const ScaledCase& c : scaledCases)
            for (int position = 0; position < 5; ++position)
            {
                SCOPED_TRACE(::testing::Message()
                             << build.name << ": " << c.what << " at " << position);
                // The case is tried at each of five indices, so it meets whichever part of a
                // kernel handles that position.
                const int n = 5;
                long long got = 0;
                int flag = 0;
                // The last three arguments matter only for their types: divisor, dividend and
                // quotient. The other elements divide 2 by 1, so a returned flag of 1 can come
                // only from the case itself. got and flag are set here and checked once after the
                // dispatch.
                auto run = [&](auto kernel, auto aValue, auto bValue, auto dValue)
                {
                    using A = decltype(aValue);
                    using B = decltype(bValue);
                    using D = decltype(dValue);
                    std::vector<A> a(n, A(1));
                    std::vector<B> b(n, B(2));
                    std::vector<D> q(n + 1, D(99));
                    a[static_cast<size_t>(position)] = static_cast<A>(c.a);
                    b[static_cast<size_t>(position)] = static_cast<B>(c.b);
                    flag = kernel(a.data(), b.data(), q.data(), n, c.s);
                    got = q[static_cast<size_t>(position)];
                    EXPECT_EQ(D(99), q[n]); // nothing written past the end
                };
                // A kind other than 'h', 'w' or 'm' falls through to the 8-bit kernel, so a new
                // letter needs its own branch.
                if (c.kind == 'h')
                    run(build.kernels->divScaledS16, std::int16_t(), std::int16_t(),
                        std::int16_t());
                else if (c.kind == 'w')
                    run(build.kernels->divScaledS32, std::int32_t(), std::int32_t(),
                        std::int32_t());
                else if (c.kind == 'm')
                    run(build.kernels->divScaledS32ByS16, std::int16_t(), std::int32_t(),
                        std::int16_t());
                else
                    run(build.kernels->divScaledU8, std::uint8_t(), std::uint8_t(), std::uint8_t());
                EXPECT_EQ(c.expected, got);
                EXPECT_EQ(c.zeroDivisor ? 1 : 0, flag);
            }
}

// One complex division: c + di is the divisor, x + yi the dividend, and re and im are the parts of
// the expected quotient.
struct ComplexScaledCase
{
    const char* what;
    std::int16_t c, d, x, y;
    int s;
    std::int16_t re, im;
    bool zeroDivisor;
};

// (3 + 4i)/(1 + 2i) is (11 - 2i)/5; with s = -2 the parts are 8.8 and -1.6, rounded to 9 and -2.
// For the divisor -32768 - 32768i, c * c + d * d is 2^31, one past the signed 32-bit range. A zero
// divisor gives 0 in both parts here, not the saturated ends expected of the real kernels.
const ComplexScaledCase complexScaledCases[] = {
    {"(-32768 + 0i)/(-1 + 0i), s = -16, saturates", -1, 0, -32768, 0, -16, 32767, 0, false},
    {"(1 + 1i)/(0 + 0i)", 0, 0, 1, 1, 0, 0, 0, true},
    {"(-32768 - 32768i)/(-32768 - 32768i)", -32768, -32768, -32768, -32768, 0, 1, 0, false},
    {"(1 + 0i)/(0 + 1i)", 0, 1, 1, 0, 0, 0, -1, false},
    {"(3 + 4i)/(1 + 2i), s = -2", 1, 2, 3, 4, -2, 9, -2, false},
};

TEST(SimdScaledDivide, complexSixteenBitEdgeCasesGiveTheirValues)
{
    for (const simdtest::NamedBuild& build : scaledBuilds())
        for (const ComplexScaledCase& c : complexScaledCases)
        {
            // The case sits between two divisions with nonzero divisors, so only it can raise the
            // flag. The count 3 is in complex values of two slots each, and the seventh slot of q
            // must keep its 99.
            const std::int16_t a[6] = {2, 1, c.c, c.d, 3, -1};
            const std::int16_t b[6] = {5, 5, c.x, c.y, -7, 2};
            std::int16_t q[7] = {0, 0, 0, 0, 0, 0, 99};
            EXPECT_EQ(c.zeroDivisor ? 1 : 0, build.kernels->divScaledCS16(a, b, q, 3, c.s))
                << build.name << ": " << c.what;
            EXPECT_EQ(c.re, q[2]) << build.name << ": " << c.what;
            EXPECT_EQ(c.im, q[3]) << build.name << ": " << c.what;
            EXPECT_EQ(99, q[6]);
        }
}

TEST(SimdScaledDivide, complexSixteenBitQuotientsMatchTheExactOnes)
{
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> part(-32768, 32767);
    std::uniform_int_distribution<int> shift(0, 15);
    const int n = 5000;
    // n counts complex values, stored as real and imaginary parts in turn, hence the doubled
    // sizes.
    std::vector<std::int16_t> a(2 * n), b(2 * n), q(2 * n);
    for (auto& x : a)
        x = static_cast<std::int16_t>(part(rng) >> shift(rng));
    for (auto& x : b)
        x = static_cast<std::int16_t>(part(rng) >> shift(rng));
    for (const simdtest::NamedBuild& build : scaledBuilds())
        for (int s : {-16, -3, 0, 3, 16})
        {
            build.kernels->divScaledCS16(a.data(), b.data(), q.data(), n, s);
            for (size_t k = 0; k < static_cast<size_t>(n); ++k)
            {
                const long long c = a[2 * k], d = a[2 * k + 1], x = b[2 * k], y = b[2 * k + 1];
                // Multiplying by the divisor's conjugate gives ((xc + yd) + (yc - xd)i) / m. m and
                // both numerators are at most 2^31 in magnitude, so they are exact in long long
                // and each part is rounded just once, in exactScaled.
                const long long m = c * c + d * d;
                const long long re = m == 0 ? 0 : exactScaled(m, x * c + y * d, s, -32768, 32767);
                const long long im = m == 0 ? 0 : exactScaled(m, y * c - x * d, s, -32768, 32767);
                ASSERT_EQ(re, q[2 * k]) << build.name << " s " << s << " value " << k;
                ASSERT_EQ(im, q[2 * k + 1]) << build.name << " s " << s << " value " << k;
            }
        }
}

} // namespace
