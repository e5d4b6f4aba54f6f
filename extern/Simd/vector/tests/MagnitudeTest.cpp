/*
 * Tests simdMagnitudeSse3, which turns interleaved (re, im) float pairs into magnitudes. The main
 * checks are accuracy against double precision and a bit-for-bit match with blockRuleModel, a
 * scalar restatement of when the kernel takes a true square root and when a refined estimate. That
 * choice depends on the destination's alignment and on the neighbours within a block of eight, so
 * the tests vary offset, length and neighbours. Buffers supplies aligned storage whose destination
 * is prefilled with a sentinel, letting the tests detect stray writes.
 */
#include <Simd/SimdMagnitude.h>
#include <Simd/SimdStatus.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include <xmmintrin.h>

namespace
{

constexpr int maxValues = 40;
// Negative, so it can never be mistaken for a computed magnitude.
constexpr float sentinel = -777.0f;
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// The square of a float fits exactly in a double and cannot overflow there, so only the sum and
// the root are rounded.
double exactMagnitude(float re, float im)
{
    return std::sqrt(static_cast<double>(re) * re + static_cast<double>(im) * im);
}

// The block rule spelled out one value at a time, with the same estimate
// instruction, so a vector kernel must match it bit for bit.
float sumOfSquares(float re, float im)
{
    // The squares are rounded separately before the addition. Fusing one of them into the sum
    // could change the last bit and break the exact comparison.
    const float rr = re * re;
    const float ii = im * im;
    return rr + ii;
}

// The hardware root is correctly rounded and handles zero and subnormal sums, for which the
// estimate is unusable.
float exactRoot(float s)
{
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(s)));
}

// Refines the approximate reciprocal root r with one Newton step, x * (3 - y) / 2. For s = 25, r
// is about 0.2, x about 5 and y about 1, giving -2.5 * -2 = 5. For s = 0 the estimate is infinite
// and x becomes 0 * infinity, a NaN, so the caller must send such sums to exactRoot.
float estimatedRoot(float s)
{
    const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s)));
    const float x = s * r;
    const float y = r * x;
    return (x * -0.5f) * (y - 3.0f);
}

// Takes the destination as a number because only its alignment matters; nothing is written there.
// Sums that overflow a float are not modelled, so the inputs must stay well below that range.
std::vector<float> blockRuleModel(const float* src, std::uintptr_t dstAddress, int n)
{
    std::vector<float> out(static_cast<size_t>(n));
    int k = 0;
    // Values are handled singly until the destination reaches a 16-byte boundary. With an address
    // ending in 4, that takes three of them; an aligned destination skips this loop.
    for (; k < n && ((dstAddress + 4 * static_cast<std::uintptr_t>(k)) & 12) != 0; ++k)
    {
        const float s = sumOfSquares(src[2 * k], src[2 * k + 1]);
        // Each leading value decides for itself. A sum equal to FLT_MIN still takes the estimate
        // here, whereas in a block it forces the exact root.
        out[k] = s < FLT_MIN || std::isnan(s) ? exactRoot(s) : estimatedRoot(s);
    }
    for (; k < n; k += 8)
    {
        // The final block may hold fewer than eight values and follows the same rule.
        const int count = n - k < 8 ? n - k : 8;
        bool exact = false;
        for (int j = 0; j < count; ++j)
        {
            const float s = sumOfSquares(src[2 * (k + j)], src[2 * (k + j) + 1]);
            // Written as a negated comparison so that a NaN sum, for which every comparison is
            // false, also selects the exact root.
            exact = exact || !(s > FLT_MIN);
        }
        // A second pass is needed because one small or NaN sum, even the last, changes the method
        // for the whole block.
        for (int j = 0; j < count; ++j)
        {
            const float s = sumOfSquares(src[2 * (k + j)], src[2 * (k + j) + 1]);
            out[k + j] = exact ? exactRoot(s) : estimatedRoot(s);
        }
    }
    return out;
}

// Buffers 16-byte aligned with room for every offset tried; entries outside
// the written range keep a sentinel.
struct Buffers
{
    // Pairs for maxValues results plus spare room; the largest use is an offset of 1 and 80
    // floats.
    alignas(64) float src[2 * (maxValues + 4)];
    // The furthest write allowed ends at offset 3 + 40 = 43, which leaves at least five sentinels
    // behind it.
    alignas(64) float dst[maxValues + 8];

    Buffers()
    {
        for (float& x : dst)
            x = sentinel;
    }
};

// The count is in floats, two for each magnitude. Parts stay within 2^20 in size, so a sum of two
// squares is at most 2^41 and cannot overflow. With zeros enabled, one part in sixteen is zero on
// average, and about one pair in 256 is (0, 0), the kind that switches a block to the exact root.
std::vector<float> randomValues(std::mt19937& random, int count, bool withZeros)
{
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-20, 20);
    std::uniform_int_distribution<int> zeroChance(0, 15);
    std::vector<float> values(static_cast<size_t>(count));
    for (float& v : values)
        v = withZeros && zeroChance(random) == 0 ? 0.0f
                                                 : std::ldexp(mantissa(random), exponent(random));
    return values;
}

TEST(SimdMagnitudeSse3, matchesDoublePrecisionForEveryAlignmentAndLength)
{
    std::mt19937 random(20240611);
    const double tolerance = std::ldexp(1.0, -21);
    for (int srcOffset = 0; srcOffset < 2; ++srcOffset)
    {
        for (int dstOffset = 0; dstOffset < 4; ++dstOffset)
        {
            for (int n = 1; n <= maxValues; ++n)
            {
                SCOPED_TRACE(::testing::Message() << "src offset " << srcOffset << ", dst offset "
                                                  << dstOffset << ", n " << n);
                Buffers b;
                const std::vector<float> values = randomValues(random, 2 * n, false);
                // An offset of one float also breaks the 8-byte alignment of the pairs.
                float* src = b.src + srcOffset;
                float* dst = b.dst + dstOffset;
                std::memcpy(src, values.data(), values.size() * sizeof(float));

                ASSERT_EQ(simdMagnitudeSse3(src, dst, n), statusOk);
                for (int k = 0; k < n; ++k)
                {
                    const double expected = exactMagnitude(src[2 * k], src[2 * k + 1]);
                    ASSERT_LE(std::fabs(dst[k] - expected), tolerance * expected) << "value " << k;
                }
                // Elements before and after the results must be untouched, which catches a vector
                // store that is too wide or starts too early.
                for (int k = 0; k < dstOffset; ++k)
                    ASSERT_EQ(b.dst[k], sentinel);
                for (int k = dstOffset + n; k < maxValues + 8; ++k)
                    ASSERT_EQ(b.dst[k], sentinel);
            }
        }
    }
}

TEST(SimdMagnitudeSse3, followsTheBlockRuleBitForBit)
{
    std::mt19937 random(7);
    for (int dstOffset = 0; dstOffset < 4; ++dstOffset)
    {
        for (int n = 1; n <= maxValues; ++n)
        {
            SCOPED_TRACE(::testing::Message() << "dst offset " << dstOffset << ", n " << n);
            Buffers b;
            const std::vector<float> values = randomValues(random, 2 * n, true);
            std::memcpy(b.src, values.data(), values.size() * sizeof(float));
            float* dst = b.dst + dstOffset;

            ASSERT_EQ(simdMagnitudeSse3(b.src, dst, n), statusOk);
            // The model gets the real destination address, since the number of leading values
            // follows from it.
            const std::vector<float> model =
                blockRuleModel(b.src, reinterpret_cast<std::uintptr_t>(dst), n);
            // Bytes are compared because the aim is the same instruction path, not just a close
            // value.
            for (int k = 0; k < n; ++k)
                ASSERT_EQ(std::memcmp(&dst[k], &model[k], sizeof(float)), 0)
                    << "value " << k << ": " << dst[k] << " vs " << model[k];
        }
    }
}

// Places one zero or NaN pair at the end of a block and requires its ordinary neighbours to be
// exactly 5. The root of 3 * 3 + 4 * 4 = 25 is exact, while the estimate promises only closeness,
// so a result off by one bit would reveal the wrong path.
TEST(SimdMagnitudeSse3, specialBlockMatesForceTheExactRoot)
{
    struct Case
    {
        const char* name;
        float mateRe, mateIm;
        int n;        // values, the mate last; dst 16-byte aligned
        bool mateNan; // else the mate's expected magnitude is +0.0
    };
    const Case cases[] = {
        {"zero mate in a full block", 0.0f, 0.0f, 8, false},
        {"negative zero mate in a full block", -0.0f, -0.0f, 8, false},
        {"zero mate in the final short block", 0.0f, 0.0f, 2, false},
        {"zero mate behind a full block", 0.0f, 0.0f, 13, false},
        {"NaN mate in a full block", nan, 0.0f, 8, true},
        {"NaN mate in the final short block", 0.0f, nan, 3, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Buffers b;
        // With n = 13 the first eight values form a block of their own, filled with (1, 1) and
        // left unchecked; the examined block runs from 8 to 12.
        const int blockStart = c.n > 8 ? 8 : 0;
        for (int k = 0; k < c.n - 1; ++k)
        {
            b.src[2 * k] = k < blockStart ? 1.0f : 3.0f;
            b.src[2 * k + 1] = k < blockStart ? 1.0f : 4.0f;
        }
        b.src[2 * (c.n - 1)] = c.mateRe;
        b.src[2 * (c.n - 1) + 1] = c.mateIm;

        ASSERT_EQ(simdMagnitudeSse3(b.src, b.dst, c.n), statusOk);
        for (int k = blockStart; k < c.n - 1; ++k)
            EXPECT_EQ(b.dst[k], 5.0f) << "value " << k;
        if (c.mateNan)
        {
            EXPECT_TRUE(std::isnan(b.dst[c.n - 1]));
        }
        else
        {
            EXPECT_EQ(b.dst[c.n - 1], 0.0f);
            // Needed as well because -0.0 compares equal to 0.0.
            EXPECT_FALSE(std::signbit(b.dst[c.n - 1]));
        }
    }
}

TEST(SimdMagnitudeSse3, singleValuesOnEveryPath)
{
    struct Case
    {
        const char* name;
        float re, im;
        double expected;
        double relativeTolerance;
    };
    // Near 1e-40 floats are about 1.4e-45 apart, so the square is already off by several parts in
    // a million. The expected root is therefore taken from the rounded square and not from 1e-20.
    const float tinySquare = 1e-20f * 1e-20f; // subnormal, rounded as the kernel rounds it
    const Case cases[] = {
        {"ordinary", 3.0f, 4.0f, 5.0, 0x1p-21},
        {"negative parts", -6.0f, -8.0f, 10.0, 0x1p-21},
        {"subnormal sum", 1e-20f, 0.0f, std::sqrt(static_cast<double>(tinySquare)), 0x1p-23},
        {"subnormal imaginary part", 0.0f, -1e-20f, std::sqrt(static_cast<double>(tinySquare)),
         0x1p-23},
        {"sum overflows the float range", 3e19f, 4e19f, 5e19, 0x1p-23},
        {"infinite part", -inf, 1.0f, HUGE_VAL, 0.0},
    };
    for (const Case& c : cases)
    {
        // Offset 0 takes the final-block path alone, offsets 1 to 3 the leading path.
        for (int dstOffset = 0; dstOffset < 4; ++dstOffset)
        {
            SCOPED_TRACE(::testing::Message() << c.name << ", dst offset " << dstOffset);
            Buffers b;
            b.src[0] = c.re;
            b.src[1] = c.im;
            ASSERT_EQ(simdMagnitudeSse3(b.src, b.dst + dstOffset, 1), statusOk);
            const float got = b.dst[dstOffset];
            // Infinity minus infinity is a NaN, so the tolerance formula cannot be used for the
            // infinite case.
            if (std::isinf(c.expected))
                EXPECT_EQ(got, inf);
            else
                EXPECT_LE(std::fabs(got - c.expected), c.relativeTolerance * c.expected) << got;
        }
    }
    Buffers b;
    b.src[0] = nan;
    b.src[1] = 0.0f;
    // Offset 1 sends the single NaN pair through the leading path.
    ASSERT_EQ(simdMagnitudeSse3(b.src, b.dst + 1, 1), statusOk);
    EXPECT_TRUE(std::isnan(b.dst[1]));
}

// The pair (3e19, 4e19) has a square sum of 2.5e39, beyond the float maximum of 3.4e38, yet its
// magnitude 5e19 fits. The limit of 2^-23 is four times tighter than in the general accuracy test
// and applies to the neighbours too.
TEST(SimdMagnitudeSse3, overflowInsideABlockStaysFinite)
{
    Buffers b;
    for (int k = 0; k < 8; ++k)
    {
        b.src[2 * k] = k == 5 ? 3e19f : 3.0f;
        b.src[2 * k + 1] = k == 5 ? 4e19f : 4.0f;
    }
    ASSERT_EQ(simdMagnitudeSse3(b.src, b.dst, 8), statusOk);
    for (int k = 0; k < 8; ++k)
    {
        const double expected = k == 5 ? 5e19 : 5.0;
        EXPECT_LE(std::fabs(b.dst[k] - expected), 0x1p-23 * expected) << "value " << k;
    }
}

TEST(SimdMagnitudeSse3, refusesBadArgumentsWithoutWriting)
{
    Buffers b;
    b.src[0] = 3.0f;
    b.src[1] = 4.0f;
    struct Case
    {
        const float* src;
        float* dst;
        int n;
        int expected;
    };
    // The last case has null pointers and a zero length together and expects the null status,
    // which fixes the order of the argument checks.
    const Case cases[] = {
        {b.src, b.dst, 0, statusBadLength},       {b.src, b.dst, -1, statusBadLength},
        {nullptr, b.dst, 1, statusNullPointer},   {b.src, nullptr, 1, statusNullPointer},
        {nullptr, nullptr, 0, statusNullPointer},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(simdMagnitudeSse3(c.src, c.dst, c.n), c.expected);
        EXPECT_EQ(b.dst[0], sentinel);
    }
}

} // namespace
