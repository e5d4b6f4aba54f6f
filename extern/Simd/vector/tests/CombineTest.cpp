/*
 * Checks the in-place maximum and minimum, the clamps to one threshold, the complex products and
 * the packed-spectrum product against results computed in plain scalar code. Most tests walk the
 * builds the processor can run and fetch a build's function through selectors such as maxOf; the
 * clamps are called by their SSE4.1 names. Placed sets arrays at chosen alignments between guard
 * bytes, so one run checks both the values and the bounds of the writes. Many results are compared
 * as bits, since == cannot tell 0.0 from -0.0 and fails on NaN.
 */
#include "BuildSet.h"
#include "KernelExports.h"

#include <Simd/SimdCombine.h>
#include <Simd/SimdStatus.h>

#include <OrvTest/FloatBits.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{

using orvtest::bitsOf;

using simdtest::Build;
using TwoArray = int (*)(const float*, float*, int);

const float nan = std::numeric_limits<float>::quiet_NaN();

const auto maxOf = [](Build b) { return simdtest::entries(b).maxInPlace; };
const auto packedOf = [](Build b) { return simdtest::entries(b).mulPackedSpectra; };
const auto minOf = [](Build b) { return simdtest::kernels(b).minInPlace; };
const auto complexInPlaceOf = [](Build b) { return simdtest::kernels(b).complexMulInPlace; };
const auto complexOf = [](Build b) { return simdtest::kernels(b).complexMul; };

/** The complex product in scalar code: products rounded, then the sum and difference. */
void referenceProduct(const float* p, const float* q, float* out)
{
    // Each product is rounded to float before the sum or difference. The tests compare bits, so a
    // fused multiply-add, which rounds once, could differ in the last place.
    const float rr = p[0] * q[0], ii = p[1] * q[1], ir = p[1] * q[0], ri = p[0] * q[1];
    out[0] = rr - ii;
    out[1] = ir + ri;
}

/** A float array at a chosen byte offset from a 64-byte boundary, with guard values around it. */
struct Placed
{
    // Owns the storage that at points into. A copied Placed would still point into the buffer of
    // the object it came from, so the tests construct each one directly.
    std::vector<unsigned char> bytes;
    float* at;
    int n;
    // The search for a 64-byte boundary skips at most 63 bytes, so at least 65 guard bytes follow
    // the values. In front stand just the skipped bytes plus byteOffset, which may be none when
    // the buffer already starts on a boundary and the offset is 0.
    Placed(const std::vector<float>& values, int byteOffset)
        : bytes(64 + byteOffset + 4 * values.size() + 64, 0xAB), n(static_cast<int>(values.size()))
    {
        unsigned char* base = bytes.data();
        while ((reinterpret_cast<std::uintptr_t>(base) & 63) != 0)
            ++base;
        at = reinterpret_cast<float*>(base + byteOffset);
        std::memcpy(at, values.data(), 4 * values.size());
    }
    std::vector<float> values() const
    {
        std::vector<float> v(n);
        std::memcpy(v.data(), at, 4 * n);
        return v;
    }
    bool guardsIntact() const
    {
        const unsigned char* first = reinterpret_cast<const unsigned char*>(at);
        for (const unsigned char* p = bytes.data(); p < first; ++p)
            if (*p != 0xAB)
                return false;
        for (const unsigned char* p = first + 4 * n; p < bytes.data() + bytes.size(); ++p)
            if (*p != 0xAB)
                return false;
        return true;
    }
};

std::vector<float> randomValues(int n, std::mt19937& rng)
{
    // Draws of -6 to 5 give multiples of 0.5 from -3.0 to 2.5, and a draw of 6 gives one of the
    // specials. So coarse a grid makes equal pairs frequent, which exercises the ties.
    std::uniform_int_distribution<int> pick(-6, 6);
    std::vector<float> v(n);
    const float specials[] = {nan, 0.0f, -0.0f, std::numeric_limits<float>::infinity()};
    for (float& x : v)
    {
        const int k = pick(rng);
        x = k == 6 ? specials[rng() % 4] : static_cast<float>(k) * 0.5f;
    }
    return v;
}

TEST(SimdMaxInPlace, specialValuesKeepTheDestination)
{
    for (Build b : simdtest::runnableBuilds())
    {
        // The source is taken only where src > dst holds. That is false for 1 > 2, for NaN on
        // either side, and for 0.0 > -0.0 because the zeros compare equal, so all four
        // destinations stay.
        const float src[4] = {1.0f, nan, 3.0f, 0.0f};
        float dst[4] = {2.0f, 2.0f, nan, -0.0f};
        ASSERT_EQ(maxOf(b)(src, dst, 4), statusOk);
        EXPECT_EQ(dst[0], 2.0f);
        EXPECT_EQ(dst[1], 2.0f);
        EXPECT_TRUE(std::isnan(dst[2]));
        EXPECT_EQ(bitsOf(dst[3]), 0x80000000u) << buildName(b) << ": -0.0 stays";
    }
}

// Every length up to 100 and past a block of 32, at every float offset and an
// odd byte offset of the destination: the kernels' heads, blocks and tails
// must all follow the one comparison rule and write nothing else.
TEST(SimdMaxInPlace, maxAndMinFollowTheComparisonRuleAtEveryLengthAndOffset)
{
    std::mt19937 rng(3);
    // The lengths run one by one from 1 to 40, then in steps of 7 from 47 to 96.
    for (Build b : simdtest::runnableBuilds())
        for (int n = 1; n <= 100; n += (n < 40 ? 1 : 7))
            for (int srcOffset : {0, 4, 12})
                for (int dstOffset : {0, 4, 8, 12, 1})
                {
                    const std::vector<float> s = randomValues(n, rng), d = randomValues(n, rng);
                    for (bool isMax : {true, false})
                    {
                        Placed src(s, srcOffset), dst(d, dstOffset);
                        if (isMax)
                            ASSERT_EQ(maxOf(b)(src.at, dst.at, n), statusOk);
                        else
                            minOf(b)(src.at, dst.at, n);
                        const std::vector<float> got = dst.values();
                        for (int i = 0; i < n; ++i)
                        {
                            // Strict comparisons keep d on a tie and where either operand is NaN.
                            // With s = 0.0 and d = -0.0, the maximum and the minimum both leave
                            // -0.0.
                            const bool take = isMax ? s[i] > d[i] : s[i] < d[i];
                            EXPECT_EQ(bitsOf(got[i]), bitsOf(take ? s[i] : d[i]))
                                << buildName(b) << (isMax ? " max" : " min") << " n " << n
                                << " offsets " << srcOffset << "/" << dstOffset << " at " << i;
                        }
                        EXPECT_TRUE(dst.guardsIntact()) << buildName(b) << " n " << n;
                    }
                }
}

TEST(SimdClampToScalar, nanBecomesTheThresholdAndEveryPathClampsAlike)
{
    // The calls below name the SSE4.1 functions directly instead of going through
    // runnableBuilds(), so the test must stop here on a processor that cannot execute them.
    ASSERT_FALSE(!__builtin_cpu_supports("sse4.1"))
        << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    const float t = 0.0f;
    float x[3] = {nan, 5.0f, -5.0f};
    // Mode 1 keeps what is below the threshold: -5 stays, while 5 and NaN, which both fail x < 0,
    // become 0. Mode 0 further down keeps what is above it.
    clampToScalarInPlaceSse41(&t, x, 3, 1);
    EXPECT_EQ(x[0], 0.0f);
    EXPECT_EQ(x[1], 0.0f);
    EXPECT_EQ(x[2], -5.0f);
    const float y[3] = {nan, 5.0f, -5.0f};
    float out[3];
    clampToScalarSse41(&t, y, out, 3, 0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 5.0f);
    EXPECT_EQ(out[2], 0.0f);

    std::mt19937 rng(4);
    const float level = 0.5f;
    for (int n = 1; n <= 40; ++n)
        for (int offset : {0, 4, 8, 1})
            for (int mode : {1, 0})
            {
                const std::vector<float> v = randomValues(n, rng);
                Placed src(v, offset), dst(std::vector<float>(n), 4), same(v, offset);
                clampToScalarSse41(&level, src.at, dst.at, n, mode);
                clampToScalarInPlaceSse41(&level, same.at, n, mode);
                const std::vector<float> got = dst.values(), inPlace = same.values();
                for (int i = 0; i < n; ++i)
                {
                    // The condition says what to keep, not what to replace: NaN fails both
                    // comparisons and so becomes the level, whereas testing v >= level for
                    // replacement would let it through.
                    const bool keep = mode == 1 ? v[i] < level : v[i] > level;
                    EXPECT_EQ(bitsOf(got[i]), bitsOf(keep ? v[i] : level)) << n << " " << i;
                    EXPECT_EQ(bitsOf(inPlace[i]), bitsOf(got[i])) << n << " " << i;
                }
                EXPECT_TRUE(dst.guardsIntact() && same.guardsIntact()) << n;
            }
}

// Element 0 is real, an even length has a second real at element 1, and the remaining elements are
// complex pairs. Pairs thus start at index 1 for n = 3 or 5, and at index 2 for n = 6, where 3 * 2
// = 6 is the second real product and (4 + 5i)(3 + 4i) = -8 + 31i the first pair.
TEST(SimdMulPackedSpectra, realEndsAndComplexPairsByLength)
{
    struct Case
    {
        int n;
        std::vector<float> expected;
    } cases[] = {
        // src[i] = i + 2, srcDst[i] = i + 1: (3 + 4i)(2 + 3i) = -6 + 17i and so on.
        {1, {2.0f}},
        {2, {2.0f, 6.0f}},
        {3, {2.0f, -6.0f, 17.0f}},
        {5, {2.0f, -6.0f, 17.0f, -10.0f, 49.0f}},
        {6, {2.0f, 6.0f, -8.0f, 31.0f, -12.0f, 71.0f}},
    };
    for (Build b : simdtest::runnableBuilds())
        for (const Case& c : cases)
        {
            std::vector<float> src(c.n), dst(c.n + 1, -9.0f);
            for (int i = 0; i < c.n; ++i)
            {
                src[i] = static_cast<float>(i + 2);
                dst[i] = static_cast<float>(i + 1);
            }
            ASSERT_EQ(packedOf(b)(src.data(), dst.data(), c.n), statusOk);
            for (int i = 0; i < c.n; ++i)
                EXPECT_EQ(dst[i], c.expected[i]) << buildName(b) << " n " << c.n << " at " << i;
            EXPECT_EQ(dst[c.n], -9.0f);
        }
}

TEST(SimdComplexMultiply, everyFormEqualsTheScalarProductBitForBit)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (Build b : simdtest::runnableBuilds())
    {
        const float one[2] = {1.0f, 2.0f};
        float other[2] = {3.0f, 4.0f};
        complexInPlaceOf(b)(one, other, 1);
        EXPECT_EQ(other[0], -5.0f);
        EXPECT_EQ(other[1], 10.0f);

        for (int n = 1; n <= 40; ++n)
            for (int offset : {0, 4, 8})
            {
                std::vector<float> p(2 * n), q(2 * n);
                for (int i = 0; i < 2 * n; ++i)
                {
                    p[i] = u(rng);
                    q[i] = u(rng);
                }
                std::vector<float> expected(2 * n);
                for (int k = 0; k < n; ++k)
                    referenceProduct(&p[2 * k], &q[2 * k], &expected[2 * k]);
                // Offsets 0, 4 and 8 pair with 12, 8 and 4 for the in-place operand, so source and
                // destination never share an alignment modulo 16.
                Placed a(p, offset), inPlace(q, 12 - offset), out(std::vector<float>(2 * n), 4);
                complexOf(b)(a.at, q.data(), out.at, n);
                complexInPlaceOf(b)(a.at, inPlace.at, n);
                EXPECT_EQ(std::memcmp(out.at, expected.data(), 8 * n), 0) << buildName(b) << n;
                EXPECT_EQ(std::memcmp(inPlace.at, expected.data(), 8 * n), 0) << buildName(b) << n;
                EXPECT_TRUE(out.guardsIntact() && inPlace.guardsIntact()) << buildName(b) << n;

                // The packed-spectrum entry multiplies the same pairs after its real ends.
                std::vector<float> packedSrc{2.0f, 3.0f}, packedDst{5.0f, 7.0f};
                // Length 2 + 2 * n is even, so elements 0 and 1 are separate reals, giving 2 * 5 =
                // 10 and 3 * 7 = 21, and the complex pairs start at index 2.
                packedSrc.insert(packedSrc.end(), p.begin(), p.end());
                packedDst.insert(packedDst.end(), q.begin(), q.end());
                ASSERT_EQ(packedOf(b)(packedSrc.data(), packedDst.data(), 2 + 2 * n), statusOk);
                EXPECT_EQ(packedDst[0], 10.0f);
                EXPECT_EQ(packedDst[1], 21.0f);
                EXPECT_EQ(std::memcmp(packedDst.data() + 2, expected.data(), 8 * n), 0);
            }
    }
}

TEST(SimdCombine, refuseBadArgumentsWithoutWriting)
{
    float a[2] = {1.0f, 2.0f}, d[2] = {3.0f, 4.0f};
    for (Build b : simdtest::runnableBuilds())
        for (TwoArray f : {maxOf(b), packedOf(b)})
        {
            EXPECT_EQ(f(nullptr, d, 2), statusNullPointer);
            EXPECT_EQ(f(a, nullptr, 2), statusNullPointer);
            // With a null pointer and a zero length together, the pointer's error must be the one
            // reported, which fixes the order of the checks.
            EXPECT_EQ(f(nullptr, d, 0), statusNullPointer);
            EXPECT_EQ(f(a, d, 0), statusBadLength);
            EXPECT_EQ(f(a, d, -1), statusBadLength);
            EXPECT_EQ(d[0], 3.0f);
            EXPECT_EQ(d[1], 4.0f);
        }
}

} // namespace
