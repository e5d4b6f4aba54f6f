/*
 * Checks kernels that divide an array by one constant, and kernels that divide one constant by
 * each element of an array, against scalar references computed here. constBuilds() supplies the
 * kernel tables, and the tests sweep elements, constants, scales s, lengths and alignments through
 * them. The scaled kernels yield x * 2^-s / v, so a negative s enlarges the result. The reverse
 * kernels also return 1 when a divisor was zero and 0 otherwise. Tables of small cases at the end
 * pin down ties and saturation by hand-worked values.
 */
#include "BuildSet.h"
#include "EntryDeclarations.h"

#include <OrvTest/FloatBits.h>
#include <Simd/SimdElementwise.h>
#include <Simd/SimdStatus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// The divisions by a constant of the SSE3 and SSE4.1 builds. The 16- and
// 8-bit scaled kernels are defined as the single-precision product of the
// element and the rounded multiplier 2^-s / v, rounded to nearest and
// saturated: that product is the reference (exact float arithmetic, no
// estimate). The complex and reverse kernels are checked against exact
// rational rounding, the float reverse kernel against the double quotient
// (2 ulp where the float division's estimate stands, exact elsewhere) and
// against the build's own float division of an array of constants.

namespace
{

// The alternate SSE3 build stays out: its entries pointer is null, and the float test below also
// calls divInPlace through entries.
std::vector<simdtest::NamedBuild> constBuilds()
{
    return simdtest::runnableAmong({simdtest::Build::sse3, simdtest::Build::sse41});
}

long long productReference(int x, int v, int s, long long low, long long high)
{
    const float k = std::ldexp(1.0f, -s) / static_cast<float>(v);
    const double q = std::nearbyint(static_cast<double>(static_cast<float>(x) * k));
    // The range is tested while q is still a double. With s = -127 the float product can overflow
    // to infinity, which is limited here and must not reach the integer cast.
    return q < low ? low : q > high ? high : static_cast<long long>(q);
}

/** round(num / den), ties to even, den > 0. */
long long roundRatio(__int128 num, __int128 den)
{
    // Integer division truncates towards zero, so a negative remainder is first moved to the
    // floor: -5 / 2 gives q = -2, r = -1, then q = -3, r = 1. Now 2 * r == den marks a tie, and as
    // -3 is odd, q goes up to the even -2.
    __int128 q = num / den, r = num % den;
    if (r < 0)
    {
        q -= 1;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q & 1) != 0))
        q += 1;
    // The limits span the signed and the unsigned 16-bit range together; the complex test, whose
    // elements are signed, cuts values above 32767 itself.
    return q < -32768 ? -32768 : q > 65535 ? 65535 : static_cast<long long>(q);
}

TEST(SimdConstDivide, everySixteenBitElementIsTheRoundedProductWithTheMultiplier)
{
    std::vector<std::int16_t> x(65536), q(65536);
    for (int i = 0; i < 65536; ++i)
        x[static_cast<size_t>(i)] = static_cast<std::int16_t>(i - 32768);
    for (const simdtest::NamedBuild& build : constBuilds())
        for (int v : {1, -1, 2, 3, -7, 1000, 32767, -32768})
            for (int s : {-127, -20, -16, -2, 0, 1, 5, 126})
            {
                // Starting one element in moves both arrays off the alignment of the vectors'
                // start. Index 0, which holds -32768, is therefore not passed here;
                // edgeCasesGiveTheirValues covers that element.
                build.kernels->divConstScaledS16(x.data() + 1, static_cast<std::int16_t>(v),
                                                 q.data() + 1, 65535, s);
                // Mismatches are all counted but only the first three are printed, so a broken
                // kernel does not flood the log.
                int wrong = 0;
                for (size_t k = 1; k < x.size(); ++k)
                    if (q[k] != productReference(x[k], v, s, -32768, 32767) && wrong++ < 3)
                        ADD_FAILURE() << build.name << " v " << v << " s " << s << ": " << x[k]
                                      << " gave " << q[k];
                EXPECT_EQ(0, wrong);
            }
}

TEST(SimdConstDivide, everyUnsigned8BitElementIsTheRoundedProductWithTheMultiplier)
{
    std::vector<std::uint8_t> x(256), q(256);
    for (int i = 0; i < 256; ++i)
        x[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i);
    for (const simdtest::NamedBuild& build : constBuilds())
        for (int v = 1; v < 256; ++v)
            for (int s : {-23, -1, 0, 1, 7, 126})
            {
                build.kernels->divConstScaledU8(x.data(), static_cast<std::uint8_t>(v), q.data(),
                                                256, s);
                for (size_t k = 0; k < x.size(); ++k)
                    ASSERT_EQ(productReference(x[k], v, s, 0, 255), q[k])
                        << build.name << " v " << v << " s " << s << ": " << int(x[k]);
            }
}

std::uint32_t complexWord(int re, int im)
{
    // The real part fills the low half and the imaginary part the high half. Casting to 16
    // unsigned bits first keeps the sign of a negative re out of the upper half: (-1, 2) gives
    // 0x0002FFFF.
    return static_cast<std::uint16_t>(re) |
           (static_cast<std::uint32_t>(static_cast<std::uint16_t>(im)) << 16);
}

TEST(SimdConstDivide, complexSixteenBitQuotientsMatchTheExactOnes)
{
    std::mt19937 rng(223);
    std::uniform_int_distribution<int> part(-32768, 32767);
    const int n = 3000;
    std::vector<std::int16_t> x(2 * n), q(2 * n);
    for (auto& p : x)
        p = static_cast<std::int16_t>(part(rng));
    // The extreme pair makes saturation certain: divided by i at s = 0 it gives -32768 + 32768i,
    // and the imaginary part is held at 32767.
    x[0] = x[1] = -32768;
    const int constants[][2] = {{0, 1},      {-32768, -32768}, {3, -32768},
                                {-32768, 5}, {7, 11},          {1, 0}};
    for (const simdtest::NamedBuild& build : constBuilds())
        for (const auto& v : constants)
            for (int s : {-15, -3, 0, 4, 40})
            {
                build.kernels->divConstScaledCS16(x.data(), complexWord(v[0], v[1]), q.data(), n,
                                                  s);
                const long long c = v[0], d = v[1];
                // The quotient is x times the conjugate of c + di, over c * c + d * d. That sum
                // reaches 2^31, and the shift by s = 40 takes it to 2^71, hence the 128-bit
                // integers. It must not be 0, so the constants leave out (0, 0).
                const __int128 m = c * c + d * d;
                for (size_t k = 0; k < static_cast<size_t>(n); ++k)
                {
                    const long long re = x[2 * k], im = x[2 * k + 1];
                    __int128 numRe = re * c + im * d, numIm = im * c - re * d, den = m;
                    if (s < 0)
                    {
                        // The factor 2^-s goes to whichever side keeps it a whole number. The
                        // numerators can be negative, so they are multiplied and not shifted.
                        numRe *= static_cast<__int128>(1) << -s;
                        numIm *= static_cast<__int128>(1) << -s;
                    }
                    else
                    {
                        den <<= s;
                    }
                    auto saturate = [](long long y) { return y > 32767 ? 32767 : y; };
                    ASSERT_EQ(saturate(roundRatio(numRe, den)), q[2 * k])
                        << build.name << " s " << s << " value " << k;
                    ASSERT_EQ(saturate(roundRatio(numIm, den)), q[2 * k + 1])
                        << build.name << " s " << s << " value " << k;
                }
            }
}

TEST(SimdConstDivide, theReverseDivisionRoundsEveryDivisorExactly)
{
    std::vector<std::uint16_t> a(65536), q(65536);
    for (int i = 0; i < 65536; ++i)
        a[static_cast<size_t>(i)] = static_cast<std::uint16_t>(i);
    for (const simdtest::NamedBuild& build : constBuilds())
        for (int v : {0, 1, 2, 3, 1000, 32767, 32768, 65535})
        {
            EXPECT_EQ(1, build.kernels->divRevConstU16(a.data(), static_cast<std::uint16_t>(v),
                                                       q.data(), 65536));
            for (size_t k = 0; k < a.size(); ++k)
            {
                // A zero divisor gives 65535 whatever v is, 0 / 0 included, and must be caught
                // before roundRatio, which would divide by it.
                const long long expected = a[k] == 0 ? 65535 : roundRatio(v, a[k]);
                ASSERT_EQ(expected, q[k]) << build.name << " " << v << " / " << a[k];
            }
            // Skipping element 0 leaves the divisors 1 to 9, none of them zero, so the flag must
            // now be 0.
            EXPECT_EQ(0, build.kernels->divRevConstU16(a.data() + 1, static_cast<std::uint16_t>(v),
                                                       q.data(), 9));
        }
}

/** The float quotient c / a in double precision, rounded once. */
float referenceQuotient(float c, float a)
{
    return static_cast<float>(static_cast<double>(c) / static_cast<double>(a));
}

TEST(SimdConstDivide, theFloatConstantOverEachElementIsTheFloatDivisionsQuotient)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> mantissa(-2.0f, 2.0f);
    std::uniform_int_distribution<int> exponent(-60, 60);
    std::vector<float> a(64);
    for (float& x : a)
        x = std::ldexp(mantissa(rng), exponent(rng));
    // Divisors that send their group to the exact division: zeros of both
    // signs, a subnormal, huge, infinite and NaN divisors.
    const float special[] = {0.0f, -0.0f, 1e-40f, 3e38f, -inf, nan};
    for (const simdtest::NamedBuild& build : constBuilds())
        for (float c : {1.0f, -3.5f, 0.0f, 7e-30f, 1e30f, inf, nan})
            for (int n : {1, 2, 3, 5, 8, 9, 16, 17, 40})
                for (int offset : {0, 1, 2, 3})
                    for (int specialAt : {-1, 0, n / 2, n - 1})
                    {
                        SCOPED_TRACE(::testing::Message()
                                     << build.name << " c " << c << " n " << n << " offset "
                                     << offset << " special at " << specialAt);
                        // The largest case, offset 3 with n = 40, ends at 43 floats and leaves
                        // room for the guard value after it. On a 16-byte boundary, the four
                        // offsets cover each position a float can take within a 16-byte vector.
                        alignas(16) float divisors[48], q[48], expected[48];
                        std::memcpy(divisors + offset, a.data(), sizeof(float) * n);
                        // The sum varies the special with length and place: for n = 8, position 4
                        // takes index 12 % 6 = 0, which is 0.0, and position 7 takes index 15 % 6
                        // = 3, which is 3e38.
                        if (specialAt >= 0)
                            divisors[offset + specialAt] =
                                special[static_cast<size_t>(specialAt + n) % 6];
                        std::fill(q, q + 48, 99.0f);
                        // This array starts as the dividend, filled with c; divInPlace below
                        // replaces it with its own quotients, which then serve as the expected
                        // values.
                        std::fill(expected, expected + 48, c);
                        const int flag =
                            build.kernels->divRevConstF32(divisors + offset, &c, q + offset, n);
                        const int status =
                            build.entries->divInPlace(divisors + offset, expected + offset, n);

                        bool zero = false;
                        for (int i = 0; i < n; ++i)
                        {
                            const float d = divisors[offset + i];
                            const float got = q[offset + i];
                            // The comparison holds for both zeros but not for the subnormal 1e-40,
                            // which therefore must not raise the flag.
                            zero = zero || d == 0.0f;
                            // The same bits as the array division at the same alignment.
                            EXPECT_EQ(orvtest::bitsOf(expected[offset + i]), orvtest::bitsOf(got))
                                << "element " << i;
                            const float exact = referenceQuotient(c, d);
                            // The 2 ulp tolerance applies only where quotient and divisor are both
                            // normal. Zero, subnormal and infinite quotients, and non-NaN
                            // quotients of a subnormal divisor, must match the reference bit for
                            // bit, sign included.
                            if (std::isnormal(exact) && std::isnormal(d))
                            {
                                EXPECT_LE(orvtest::ulps(got, static_cast<double>(c) / d), 2.0)
                                    << c << " / " << d;
                            }
                            else if (std::isnan(exact))
                            {
                                EXPECT_TRUE(std::isnan(got)) << c << " / " << d;
                            }
                            else
                            {
                                EXPECT_EQ(orvtest::bitsOf(exact), orvtest::bitsOf(got))
                                    << c << " / " << d;
                            }
                        }
                        EXPECT_EQ(zero ? 1 : 0, flag);
                        EXPECT_EQ(zero ? warnDivideByZero : statusOk, status);
                        EXPECT_EQ(99.0f, q[offset + n]);
                        if (offset > 0)
                        {
                            EXPECT_EQ(99.0f, q[offset - 1]);
                        }
                    }
}

TEST(SimdConstDivide, theFloatConstantOverEachElementMayOverwriteTheDivisors)
{
    for (const simdtest::NamedBuild& build : constBuilds())
    {
        float a[19], q[19];
        // Element 7 is -0.0, so both calls return 1 and the positive constant gives -infinity
        // there. The call with separate output must come first, because the second one overwrites
        // the divisors.
        for (int i = 0; i < 19; ++i)
            a[i] = i == 7 ? -0.0f : static_cast<float>(i + 1) * 0.37f;
        const float c = 2.5f;
        EXPECT_EQ(1, build.kernels->divRevConstF32(a, &c, q, 19)) << build.name;
        EXPECT_EQ(1, build.kernels->divRevConstF32(a, &c, a, 19)) << build.name;
        EXPECT_EQ(0, std::memcmp(a, q, sizeof a)) << build.name;
        EXPECT_EQ(-std::numeric_limits<float>::infinity(), q[7]) << build.name << ": 2.5 / -0";
    }
}

// One scaled division, with its fields in the order divisor, scale, element, result; what labels
// the case in a failure message.
struct ConstCase
{
    const char* what;
    int v, s, x, expected;
};

// Ties go to even (2.5 to 2, 3.5 to 4, -2.5 to -2), the scale applies before rounding (2 * 4 / 3 =
// 2.67 gives 3), and results beyond the range stop at its ends: 1 * 2^20 gives 32767 and 32767 *
// 2^16 / -1 gives -32768.
const ConstCase sixteenBitCases[] = {
    {"5 / 2", 2, 0, 5, 2},
    {"7 / 2", 2, 0, 7, 4},
    {"-5 / 2", 2, 0, -5, -2},
    {"-32768 / -1", -1, 0, -32768, 32767},
    {"1 / 3, s = -2", 3, -2, 1, 1},
    {"2 / 3, s = -2", 3, -2, 2, 3},
    {"1 / 1, s = -20", 1, -20, 1, 32767},
    {"-1 / 1, s = -20", 1, -20, -1, -32768},
    {"0 / 1, s = -20", 1, -20, 0, 0},
    {"-32768 / -1, s = -16", -1, -16, -32768, 32767},
    {"32767 / -1, s = -16", -1, -16, 32767, -32768},
};

const ConstCase eightBitCases[] = {
    {"1 / 2", 2, 0, 1, 0},
    {"3 / 2", 2, 0, 3, 2},
    {"255 / 2", 2, 0, 255, 128},
    {"200 / 1, s = -1", 1, -1, 200, 255},
};

TEST(SimdConstDivide, edgeCasesGiveTheirValues)
{
    for (const simdtest::NamedBuild& build : constBuilds())
    {
        for (const ConstCase& c : sixteenBitCases)
        {
            // The case sits between two neighbours whose quotients are not checked, and q[3] shows
            // a write past the three outputs.
            const std::int16_t x[3] = {9, static_cast<std::int16_t>(c.x), -9};
            std::int16_t q[4] = {0, 0, 0, 99};
            build.kernels->divConstScaledS16(x, static_cast<std::int16_t>(c.v), q, 3, c.s);
            EXPECT_EQ(c.expected, q[1]) << build.name << ": " << c.what;
            EXPECT_EQ(99, q[3]);
        }
        for (const ConstCase& c : eightBitCases)
        {
            const std::uint8_t x[3] = {9, static_cast<std::uint8_t>(c.x), 4};
            std::uint8_t q[4] = {0, 0, 0, 99};
            build.kernels->divConstScaledU8(x, static_cast<std::uint8_t>(c.v), q, 3, c.s);
            EXPECT_EQ(c.expected, q[1]) << build.name << ": " << c.what;
            EXPECT_EQ(99, q[3]);
        }
        // Complex: (3 + 4i) / i = 4 - 3i; (32767 + 32767i) / (-32768 - 32768i)
        // = -0.99997, which is -1 at s = 0 and -32767 at s = -15.
        const std::int16_t x[2] = {3, 4}, y[2] = {32767, 32767};
        std::int16_t q[2];
        build.kernels->divConstScaledCS16(x, complexWord(0, 1), q, 1, 0);
        EXPECT_EQ(4, q[0]);
        EXPECT_EQ(-3, q[1]);
        build.kernels->divConstScaledCS16(y, complexWord(-32768, -32768), q, 1, 0);
        EXPECT_EQ(-1, q[0]);
        EXPECT_EQ(0, q[1]);
        build.kernels->divConstScaledCS16(y, complexWord(-32768, -32768), q, 1, -15);
        EXPECT_EQ(-32767, q[0]);
        EXPECT_EQ(0, q[1]);
        // Reverse: 65535 over 1, 2, 3, 0; 0 over 0 and 5.
        const std::uint16_t a[4] = {1, 2, 3, 0}, b[2] = {0, 5};
        std::uint16_t r[4];
        EXPECT_EQ(1, build.kernels->divRevConstU16(a, 65535, r, 4));
        EXPECT_EQ(65535, r[0]);
        // 65535 / 2 = 32767.5 lies halfway between 32767 and 32768 and goes to the even one.
        EXPECT_EQ(32768, r[1]);
        EXPECT_EQ(21845, r[2]);
        EXPECT_EQ(65535, r[3]);
        EXPECT_EQ(1, build.kernels->divRevConstU16(b, 0, r, 2));
        EXPECT_EQ(65535, r[0]);
        EXPECT_EQ(0, r[1]);
    }
}

} // namespace
