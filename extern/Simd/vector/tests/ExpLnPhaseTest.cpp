#include "BuildSet.h"
#include "EntryDeclarations.h"
#include "KernelExports.h"

#include <Simd/SimdExpLnPhase.h>
#include <Simd/SimdStatus.h>

#include <OrvTest/FloatBits.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();
constexpr double pi = 3.14159265358979323846;

const auto expOf = [](Build b) { return simdtest::entries(b).expInPlace; };
const auto lnOf = [](Build b) { return simdtest::entries(b).lnInPlace; };
const auto phaseOf = [](Build b) { return simdtest::entries(b).phase; };
/** The build's split phase: the SSE3 build's counts in 64 bits, the others' in 32. */
const auto splitOf = [](Build b)
{
    return [&kernels = simdtest::kernels(b)](const float* re, const float* im, float* dst, int n)
    {
        if (kernels.phaseSplit != nullptr)
            kernels.phaseSplit(re, im, dst, n);
        else
            kernels.phaseSplitLong(re, im, dst, n);
    };
};

TEST(SimdExp, withinFourTenMillionthsOverTheFiniteRange)
{
    std::vector<float> x;
    for (double v = -87.33; v <= 88.72; v += 0.00071)
        x.push_back(static_cast<float>(v));
    x.push_back(88.72f);
    x.push_back(87.0999984741211f);
    x.push_back(std::nextafter(87.0999984741211f, inf));
    x.push_back(std::nextafter(-87.33650207519531f, inf));
    const int n = static_cast<int>(x.size());
    std::vector<float> reference;
    for (Build b : simdtest::runnableBuilds())
    {
        std::vector<float> y = x;
        ASSERT_EQ(expOf(b)(y.data(), n), statusOk);
        double worst = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double exact = std::exp(static_cast<double>(x[i]));
            ASSERT_TRUE(std::isfinite(y[i])) << x[i];
            worst = std::max(worst, std::fabs(y[i] - exact) / exact);
        }
        EXPECT_LT(worst, 4e-7) << buildName(b);
        if (reference.empty())
            reference = y;
        else
            EXPECT_EQ(std::memcmp(y.data(), reference.data(), y.size() * sizeof(float)), 0)
                << buildName(b) << " differs from SSE3";
    }
}

TEST(SimdExp, specialValues)
{
    struct Case
    {
        const char* name;
        float x;
        unsigned expectedBits; // 1: any NaN
    };
    const Case cases[] = {
        {"lower limit", -87.33650207519531f, 0x00000000},
        {"-infinity", -inf, 0x00000000},
        {"+infinity", inf, 0x7F800000},
        {"100", 100.0f, 0x7F800000},
        {"88.7229, beyond the float range", 88.7229f, 0x7F800000},
        // Past 2^31 / log2(e) the power of two no longer fits an int.
        {"3e9", 3e9f, 0x7F800000},
        {"the largest float", 3.40282347e38f, 0x7F800000},
        {"-3e9", -3e9f, 0x00000000},
        {"the most negative float", -3.40282347e38f, 0x00000000},
        {"positive quiet NaN", fromBits(0x7FC01234), 0x7FC00000},
        {"negative NaN", fromBits(0xFFC00001), 1},
    };
    for (Build b : simdtest::runnableBuilds())
    {
        for (const Case& c : cases)
        {
            // Alone (a final block of one) and inside a block of four with ordinary values.
            float one[1] = {c.x};
            float four[5] = {0.5f, c.x, 1.0f, 2.0f, 3.0f};
            ASSERT_EQ(expOf(b)(one, 1), statusOk);
            ASSERT_EQ(expOf(b)(four, 5), statusOk);
            for (float got : {one[0], four[1]})
            {
                if (c.expectedBits == 1)
                    EXPECT_TRUE(std::isnan(got)) << buildName(b) << ": " << c.name;
                else
                    EXPECT_EQ(bitsOf(got), c.expectedBits) << buildName(b) << ": " << c.name;
            }
            EXPECT_NEAR(four[0], std::exp(0.5), 4e-7 * std::exp(0.5));
            EXPECT_NEAR(four[4], std::exp(3.0), 4e-7 * std::exp(3.0));
        }
        float above = std::nextafter(-87.33650207519531f, 0.0f);
        ASSERT_EQ(expOf(b)(&above, 1), statusOk);
        EXPECT_GE(above, 1.17549435e-38f) << "never subnormal";
    }
}

TEST(SimdExp, leavesTheCallersFlagsAsFound)
{
    float x[6] = {nan, -100.0f, 100.0f, 1.0f, inf, 0.0f};
    const unsigned flags = 0x3F;
    for (Build b : simdtest::runnableBuilds())
    {
        for (unsigned before :
             {0x1F80u, 0x1F80u | 0x01u, 0x1F80u | 0x09u, 0x1F80u | 0x3Fu, 0x9FC0u})
        {
            float y[6];
            std::memcpy(y, x, sizeof x);
            const unsigned after = withMxcsr(before, [&] { expOf(b)(y, 6); });
            EXPECT_EQ(after & ~0x20u & (flags | 0xFFC0u), before & ~0x20u & (flags | 0xFFC0u))
                << buildName(b) << std::hex << ": before " << before << ", after " << after;
        }
    }
}

// The fitted polynomial bounds the error, the same in every build: 2.5 ulp,
// and 5 ulp (3e-7 relative) where the exponent is 0, x in [sqrt(2)/2, sqrt(2)),
// since there the result is the polynomial term alone.
TEST(SimdLn, withinTheFittedBoundOverThePositiveFloats)
{
    std::vector<float> x;
    for (unsigned u = 1; u < 0x7F800000u; u += 97 * 1024 + 13)
        x.push_back(fromBits(u));
    for (unsigned u = 0x3F700000u; u < 0x3F880000u; u += 7)
        x.push_back(fromBits(u));
    const int n = static_cast<int>(x.size());
    std::vector<float> reference;
    for (Build b : simdtest::runnableBuilds())
    {
        for (int off = 0; off < 2; ++off)
        {
            std::vector<float> y(x.size() + 1);
            std::memcpy(y.data() + off, x.data(), x.size() * sizeof(float));
            ASSERT_EQ(lnOf(b)(y.data() + off, n), statusOk);
            for (int i = 0; i < n; ++i)
            {
                const double exact = std::log(static_cast<double>(x[i]));
                const bool nearOne = x[i] >= 0.70710677f && x[i] < 1.41421354f;
                if (exact == 0.0)
                    ASSERT_EQ(y[off + i], 0.0f);
                else
                    ASSERT_LE(ulps(y[off + i], exact), nearOne ? 5.0 : 2.5)
                        << buildName(b) << ", x " << x[i] << " gave " << y[off + i];
            }
            if (off != 0)
                continue;
            if (reference.empty())
                reference.assign(y.begin(), y.end() - 1);
            else
                EXPECT_EQ(std::memcmp(y.data(), reference.data(), reference.size() * sizeof(float)),
                          0)
                    << buildName(b) << " differs from SSE3";
        }
    }
}

TEST(SimdLn, specialValuesAndTheChunkWarning)
{
    for (Build b : simdtest::runnableBuilds())
    {
        float exact[] = {1.0f, 2.0f, 0.75f, 0.5f};
        ASSERT_EQ(lnOf(b)(exact, 4), statusOk);
        EXPECT_EQ(exact[0], 0.0f);
        EXPECT_EQ(exact[1], 0.6931471824645996f);

        float special[] = {inf, fromBits(0x7FC01234), 1e30f, 1e-30f, -0.0f, 0.0f, -1.0f, -inf};
        EXPECT_EQ(lnOf(b)(special, 8), warnLnNegative);
        EXPECT_EQ(special[0], inf);
        EXPECT_EQ(bitsOf(special[1]), 0x7FC01234u);
        EXPECT_NEAR(special[2], std::log(1e30), 1e-5);
        EXPECT_NEAR(special[3], std::log(1e-30), 1e-5);
        EXPECT_EQ(bitsOf(special[4]), 0xFFC00000u);
        EXPECT_EQ(special[5], -inf);
        EXPECT_EQ(bitsOf(special[6]), 0xFFC00000u);
        EXPECT_EQ(bitsOf(special[7]), 0xFFC00000u);

        struct Case
        {
            int zeroAt, negativeAt, expected;
        };
        for (Case c : {Case{10, 280, warnLnZero}, Case{280, 10, warnLnNegative},
                       Case{100, 40, warnLnNegative}, Case{299, 260, warnLnNegative}})
        {
            for (int off = 0; off < 4; ++off)
            {
                std::vector<float> x(304, 2.0f);
                x[static_cast<size_t>(off + c.zeroAt)] = 0.0f;
                x[static_cast<size_t>(off + c.negativeAt)] = -1.0f;
                EXPECT_EQ(lnOf(b)(x.data() + off, 300), c.expected)
                    << buildName(b) << ", zero at " << c.zeroAt << ", negative at " << c.negativeAt;
                EXPECT_EQ(x[static_cast<size_t>(off + c.zeroAt)], -inf);
                EXPECT_EQ(bitsOf(x[static_cast<size_t>(off + c.negativeAt)]), 0xFFC00000u);
                EXPECT_EQ(x[static_cast<size_t>(off + 5)], 0.6931471824645996f);
            }
        }
    }
}

// The chunk kernels beneath the in-place entries (up to 256 values in place
// with a 2 KiB scratch), each against the double-precision logarithm within
// the entries' bound, and bit for bit against its build's entry on the same
// values; the flag word names the first zero (2) or negative value (4).
TEST(SimdLn, chunkKernelsAreWithinTheFittedBoundAndGiveTheirEntrysBits)
{
    using Chunk = int (*)(float*, int, void*);
    const struct
    {
        const char* name;
        Chunk chunk;
        Build build;
    } kernels[] = {{"lnInPlaceF32Sse3", lnInPlaceF32Sse3, Build::sse3},
                   {"lnFloatsChunkSse41", lnFloatsChunkSse41, Build::sse41},
                   {"lnFloatsChunkAvx", lnFloatsChunkAvx, Build::avx}};
    const std::vector<Build> runnable = simdtest::runnableBuilds();
    ASSERT_EQ(3u, runnable.size()) << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    std::mt19937 rng(23);
    std::uniform_int_distribution<unsigned> positive(1, 0x7F7FFFFFu); // subnormals included
    alignas(16) unsigned char scratch[2048];
    struct Special
    {
        int zeroAt, negativeAt, flag;
    };
    for (const auto& k : kernels)
        for (int n : {1, 3, 7, 8, 9, 31, 64, 100, 255, 256})
            for (int offset : {0, 1, 3})
                for (Special special : {Special{-1, -1, 0}, Special{n / 2, -1, 2},
                                        Special{-1, n - 1, 4}, Special{n - 1, n / 3, 4}})
                {
                    if (n == 1 && special.zeroAt == 0 && special.negativeAt == 0)
                        continue;
                    SCOPED_TRACE(::testing::Message()
                                 << k.name << " n " << n << " offset " << offset << " zero at "
                                 << special.zeroAt << " negative at " << special.negativeAt);
                    alignas(16) float x[264], chunk[264], entry[264];
                    for (int i = 0; i < n; ++i)
                        x[offset + i] = fromBits(positive(rng));
                    x[offset] = 1.0f; // ln 1 = 0 exactly
                    if (special.zeroAt >= 0)
                        x[offset + special.zeroAt] = 0.0f;
                    if (special.negativeAt >= 0)
                        x[offset + special.negativeAt] = -2.0f;
                    std::memcpy(chunk, x, sizeof x);
                    std::memcpy(entry, x, sizeof x);
                    EXPECT_EQ(special.flag, k.chunk(chunk + offset, n, scratch));
                    lnOf(k.build)(entry + offset, n);
                    for (int i = 0; i < n; ++i)
                    {
                        const float v = x[offset + i], got = chunk[offset + i];
                        ASSERT_EQ(bitsOf(entry[offset + i]), bitsOf(got)) << "element " << i;
                        if (v == 0.0f)
                            EXPECT_EQ(-inf, got);
                        else if (v < 0.0f)
                            EXPECT_EQ(0xFFC00000u, bitsOf(got));
                        else if (v == 1.0f)
                            EXPECT_EQ(0.0f, got);
                        else
                            EXPECT_LE(ulps(got, std::log(static_cast<double>(v))),
                                      v >= 0.70710677f && v < 1.41421354f ? 5.0 : 2.5)
                                << "ln " << v;
                    }
                }
}

TEST(SimdPhase, withinAMillionthOfARadian)
{
    std::mt19937 random(29);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-30, 30);
    const int n = 20000;
    std::vector<float> src(2 * n + 2);
    for (float& v : src)
        v = std::ldexp(mantissa(random), exponent(random));
    src[10] = 2e36f;  // one group by true division
    src[20] = 1e-40f; // a subnormal real part
    src[30] = 1e-30f;
    src[31] = 1e30f; // a quotient beyond the float range
    std::vector<float> reference;
    for (Build b : simdtest::runnableBuilds())
    {
        std::vector<float> dst(n + 1, -7.0f);
        ASSERT_EQ(phaseOf(b)(src.data() + 1, dst.data(), n), statusOk);
        for (int k = 0; k < n; ++k)
        {
            const double exact =
                std::atan2(static_cast<double>(src[1 + 2 * k + 1]), src[1 + 2 * k]);
            ASSERT_NEAR(dst[k], exact, 1e-6) << buildName(b) << ", value " << k;
        }
        EXPECT_EQ(dst[n], -7.0f);
        if (reference.empty())
            reference = dst;
        else
            EXPECT_EQ(std::memcmp(dst.data(), reference.data(), dst.size() * sizeof(float)), 0)
                << buildName(b) << " differs from SSE3";
    }
}

TEST(SimdPhase, specialValueTable)
{
    const float halfPi = 1.57079637f, piF = 3.14159274f;
    struct Case
    {
        float re, im;
        float
            expected; // compared bit for bit; NaN inputs expect the NaN given with its sign cleared
    };
    const float nanNeg = fromBits(0xFFC00042);
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},
        {-0.0f, -0.0f, 0.0f},
        {0.0f, -0.0f, 0.0f},
        {-0.0f, 0.0f, 0.0f},
        {0.0f, 2.0f, halfPi},
        {-0.0f, -2.0f, -halfPi},
        {0.0f, nanNeg, fromBits(0x7FC00042)},
        {nanNeg, 5.0f, fromBits(0x7FC00042)},
        {nanNeg, inf, fromBits(0x7FC00042)},
        {inf, -5.0f, 0.0f},
        {inf, inf, 0.785398185f},
        {inf, -inf, -0.785398185f},
        {-inf, -5.0f, -piF},
        {-inf, 0.0f, piF},
        {-inf, -inf, -2.3561945f},
        {3.0f, -inf, -halfPi},
        {inf, nanNeg, fromBits(0x7FC00042)},
        {-inf, nanNeg, fromBits(0x7FC00042)},
        {3.0f, nanNeg, fromBits(0x7FC00042)},
        {-1.0f, 0.0f, piF},
        {-1.0f, -0.0f, -piF},
        {1.0f, -0.0f, -0.0f},
        {1.0f, 0.0f, 0.0f},
    };
    for (Build b : simdtest::runnableBuilds())
    {
        for (const Case& c : cases)
        {
            // Alone, and beside a zero real part and an infinite one in the same group.
            const float alone[2] = {c.re, c.im};
            const float group[8] = {0.0f, 1.0f, c.re, c.im, inf, 2.0f, 1.0f, 1.0f};
            float a[1], g[4];
            ASSERT_EQ(phaseOf(b)(alone, a, 1), statusOk);
            ASSERT_EQ(phaseOf(b)(group, g, 4), statusOk);
            EXPECT_EQ(bitsOf(a[0]), bitsOf(c.expected))
                << buildName(b) << ": (" << c.re << ", " << c.im << ") gave " << a[0];
            EXPECT_EQ(bitsOf(g[1]), bitsOf(c.expected))
                << buildName(b) << ": (" << c.re << ", " << c.im << ") in a group";
            EXPECT_EQ(g[0], halfPi);
            EXPECT_EQ(g[2], 0.0f);
            EXPECT_NEAR(g[3], pi / 4, 1e-6);
        }
    }
}

TEST(SimdPhase, shortArraysAndInPlaceMatchTheLongArray)
{
    float src[14] = {1, 1, -1, 2, 3, -4, -5, -6, 0.5f, 0.25f, 7, 8, 9, 10};
    float whole[7];
    ASSERT_EQ(simdPhaseSse3(src, whole, 7), statusOk);
    EXPECT_NEAR(whole[0], pi / 4, 1e-6);
    for (Build b : simdtest::runnableBuilds())
    {
        for (int n : {1, 2, 3, 5, 7})
        {
            float dst[8];
            for (float& v : dst)
                v = -9.0f;
            ASSERT_EQ(phaseOf(b)(src, dst, n), statusOk);
            for (int k = 0; k < n; ++k)
                EXPECT_EQ(dst[k], whole[k]) << buildName(b) << ", n " << n;
            EXPECT_EQ(dst[n], -9.0f);
            float same[14];
            std::memcpy(same, src, sizeof src);
            ASSERT_EQ(phaseOf(b)(same, same, n), statusOk);
            for (int k = 0; k < n; ++k)
                EXPECT_EQ(same[k], whole[k]) << buildName(b) << " in place, n " << n;
        }
    }
}

using LnOutOfPlace = int (*)(const float*, float*, int, void*);

// The out-of-place logarithm takes the same paths as the in-place entry when
// source and destination share their offset from a 16-byte boundary, so it
// gives the same bits; at other offsets every value takes the one-division
// path, within the same bound. Written over its own source it must judge the
// special values on the input, not on its first pass's quotients.
TEST(SimdLn, outOfPlaceFormsMatchTheInPlaceEntryAndKeepTheirInput)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-20.0f, 20.0f);
    struct Kernel
    {
        const char* name;
        LnOutOfPlace ln;
        Build build;
    } kernels[] = {{"lnF32Sse3", lnF32Sse3, Build::sse3},
                   {"lnFloatsSse41", lnFloatsSse41, Build::sse41}};
    alignas(16) unsigned char scratch[4 * 256];
    for (const Kernel& k : kernels)
    {
        if (k.build == Build::sse41 && !__builtin_cpu_supports("sse4.1"))
            continue;
        for (int n : {1, 5, 31, 32, 33, 100, 255, 256}) // one chunk of the in-place entry
            for (int offset : {0, 1, 3})
            {
                alignas(16) float src[320], dst[320], same[320];
                for (int i = 0; i < n; ++i)
                    src[offset + i] = std::exp2(u(rng));
                src[offset + n / 2] = n > 8 ? 0.0f : src[offset + n / 2];
                src[offset + n - 1] = n > 8 ? -1.0f : src[offset + n - 1];
                std::memcpy(same, src, sizeof src);
                const int inPlace = lnOf(k.build)(same + offset, n);
                const int flag = k.ln(src + offset, dst + offset, n, scratch);
                EXPECT_EQ(flag == 0 ? 0 : flag == 2 ? 7 : 8, inPlace) << k.name << " n " << n;
                for (int i = 0; i < n; ++i)
                    EXPECT_EQ(bitsOf(dst[offset + i]), bitsOf(same[offset + i]))
                        << k.name << " n " << n << " offset " << offset << " at " << i;

                // Shifted destination: the one-division path, within the bound.
                float shifted[321];
                k.ln(src + offset, shifted + 1 - (offset == 1), n, scratch);
                for (int i = 0; i < n; ++i)
                {
                    const float x = src[offset + i];
                    if (x > 0.0f)
                    {
                        EXPECT_LE(ulps(shifted[1 - (offset == 1) + i], std::log(double(x))), 5.0);
                    }
                }

                // Over its own source.
                std::memcpy(dst, src, sizeof src);
                const int overFlag = k.ln(dst + offset, dst + offset, n, scratch);
                EXPECT_EQ(overFlag, flag) << k.name << " over itself, n " << n;
                for (int i = 0; i < n; ++i)
                    EXPECT_EQ(bitsOf(dst[offset + i]), bitsOf(same[offset + i]))
                        << k.name << " over itself, n " << n << " at " << i;
            }
    }
}

// The phase raises invalid, divide-by-zero and underflow on special values
// inside its arithmetic; neither those nor the caller's own flags may change.
// Only the precision flag (0x20) may be raised.
TEST(SimdPhase, leavesTheCallersFlagsAsFoundInBothLayouts)
{
    const float src[8] = {nan, 1.0f, 1e-30f, 1e-30f, 0.0f, 0.0f, inf, -inf};
    const float re[4] = {src[0], src[2], src[4], src[6]};
    const float im[4] = {src[1], src[3], src[5], src[7]};
    const unsigned kept = ~0x20u & 0xFFFFu;
    for (Build b : simdtest::runnableBuilds())
    {
        for (unsigned before :
             {0x1F80u, 0x1F80u | 0x11u, 0x1F80u | 0x09u, 0x1F80u | 0x3Fu, 0x9FC0u, 0x9FC0u | 0x10u})
        {
            float dst[4];
            unsigned after = withMxcsr(before, [&] { phaseOf(b)(src, dst, 4); });
            EXPECT_EQ(after & kept, before & kept)
                << buildName(b) << std::hex << ": before " << before << ", after " << after;
            after = withMxcsr(before, [&] { splitOf(b)(re, im, dst, 4); });
            EXPECT_EQ(after & kept, before & kept)
                << buildName(b) << std::hex << " split: before " << before << ", after " << after;
        }
    }
}

TEST(SimdPhase, splitLayoutEqualsTheInterleavedBitForBitAndMayOverwriteEitherInput)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-4.0f, 4.0f);
    const float specials[] = {0.0f, -0.0f, inf, -inf, nan, 1e37f, 1e-39f, 3.0f};
    for (Build b : simdtest::runnableBuilds())
        for (int n : {1, 2, 3, 4, 5, 7, 8, 13, 64, 67})
        {
            std::vector<float> re(n), im(n), pairs(2 * n);
            for (int k = 0; k < n; ++k)
            {
                re[k] = k % 5 == 1 ? specials[k % 8] : u(rng);
                im[k] = k % 7 == 2 ? specials[(k + 3) % 8] : u(rng);
                pairs[2 * k] = re[k];
                pairs[2 * k + 1] = im[k];
            }
            std::vector<float> expected(n + 1, -7.0f), got(n + 1, -7.0f);
            ASSERT_EQ(phaseOf(b)(pairs.data(), expected.data(), n), statusOk);
            splitOf(b)(re.data(), im.data(), got.data(), n);
            EXPECT_EQ(got[n], -7.0f) << buildName(b) << ": wrote past n " << n;
            for (int k = 0; k < n; ++k)
                EXPECT_EQ(bitsOf(got[k]), bitsOf(expected[k])) << buildName(b) << " n " << n;
            std::vector<float> overRe = re, overIm = im;
            splitOf(b)(overRe.data(), im.data(), overRe.data(), n);
            splitOf(b)(re.data(), overIm.data(), overIm.data(), n);
            for (int k = 0; k < n; ++k)
            {
                EXPECT_EQ(bitsOf(overRe[k]), bitsOf(expected[k])) << buildName(b) << " over re";
                EXPECT_EQ(bitsOf(overIm[k]), bitsOf(expected[k])) << buildName(b) << " over im";
            }
        }
}

TEST(SimdExpLnPhase, refuseBadArgumentsWithoutWriting)
{
    float x[2] = {1, 2};
    for (Build b : simdtest::runnableBuilds())
    {
        EXPECT_EQ(expOf(b)(nullptr, 0), statusNullPointer);
        EXPECT_EQ(expOf(b)(x, 0), statusBadLength);
        EXPECT_EQ(lnOf(b)(nullptr, 2), statusNullPointer);
        EXPECT_EQ(lnOf(b)(x, -1), statusBadLength);
        EXPECT_EQ(phaseOf(b)(x, nullptr, 1), statusNullPointer);
        EXPECT_EQ(phaseOf(b)(nullptr, x, 0), statusNullPointer);
        EXPECT_EQ(phaseOf(b)(x, x, 0), statusBadLength);
        EXPECT_EQ(x[0], 1.0f);
        EXPECT_EQ(x[1], 2.0f);
    }
}

} // namespace
