#include "ProcessorLevels.h"
#include "VectorFft/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Every slot of every processor level against the portable set. Each level's
// table is built here by its installer over the portable set, so all levels
// run in one process whatever the global table holds. Element-wise slots must
// agree bit for bit, reductions and approximations within the tolerances the
// SIMD builds state; the known differences of the levels are cases of their own.

namespace
{
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct Level
{
    const char* name;
    int (*install)(VectorOpTable&);
    int number;
};

const Level allLevels[] = {
    {"Avx", installAvxVectorOps, vectorLevelAvx},
    {"Sse4", installSse4VectorOps, vectorLevelSse4},
    {"Sse3", installSse3VectorOps, vectorLevelSse3},
    {"Sse2", installSse2VectorOps, vectorLevelSse2},
};

void PrintTo(const Level& level, std::ostream* os)
{
    *os << level.name;
}

class LevelAgreement : public ::testing::TestWithParam<Level>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(selectProcessorLevel(probeProcessorFacts(), GetParam().number), GetParam().number)
            << "every test machine runs levels 3 to 6";
        installGenericVectorOps(portable);
        installGenericVectorOps(level);
        ASSERT_EQ(GetParam().install(level), GetParam().number);
    }

    // Lengths that cover the vector widths, their remainders and long blocks,
    // each at several offsets from a 32-byte boundary.
    static std::vector<int> lengths()
    {
        return {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 33, 100, 1027, 4096};
    }
    static constexpr int offsets[] = {0, 1, 3};

    static std::vector<float> randomFloats(int n, unsigned seed, float low, float high)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> uniform(low, high);
        std::vector<float> v(static_cast<size_t>(n) + 8);
        for (float& x : v)
            x = uniform(random);
        return v;
    }

    VectorOpTable portable{};
    VectorOpTable level{};
};

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string where(int n, int offset, int i)
{
    return "n " + std::to_string(n) + ", offset " + std::to_string(offset) + ", element " +
           std::to_string(i);
}

// Runs op on a copy of the same data through both tables and compares every
// element bit for bit.
void expectExactInPlace(const VectorOpTable& portable, const VectorOpTable& level,
                        const std::vector<float>& data, int n, int offset,
                        const std::function<void(const VectorOpTable&, float*, int)>& op,
                        const char* what)
{
    std::vector<float> a = data, b = data;
    op(portable, a.data() + offset, n);
    op(level, b.data() + offset, n);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE(sameBits(a[i], b[i])) << what << ": " << where(n, offset, static_cast<int>(i))
                                          << ": " << a[i] << " vs " << b[i];
}
} // namespace

TEST_P(LevelAgreement, elementWiseSlotsAgreeBitForBit)
{
    for (int n : lengths())
    {
        for (int offset : offsets)
        {
            auto data = randomFloats(n, 1u + n, -100.0f, 100.0f);
            const auto src = randomFloats(n, 2u + n, -100.0f, 100.0f);
            const auto other = randomFloats(n, 3u + n, -100.0f, 100.0f);
            // A few zeros and negative zeros, which the sign rules must keep.
            data[0] = -0.0f;
            if (n > 2)
                data[2] = 0.0f;
            const float* s = src.data() + offset;
            const float* o = other.data() + offset;
            using T = const VectorOpTable&;
            const struct
            {
                const char* what;
                std::function<void(T, float*, int)> op;
            } ops[] = {
                {"vecZero", [](T t, float* x, int m) { t.vecZero(x, m); }},
                {"vecAddInPlace", [s](T t, float* x, int m) { t.vecAddInPlace(x, s, m); }},
                {"vecAddScalar", [](T t, float* x, int m) { t.vecAddScalar(x, 0.3f, m); }},
                {"vecSubInPlace", [s](T t, float* x, int m) { t.vecSubInPlace(x, s, m); }},
                {"vecMulInPlace", [s](T t, float* x, int m) { t.vecMulInPlace(x, s, m); }},
                {"vecMulScalar", [](T t, float* x, int m) { t.vecMulScalar(x, -1.7f, m); }},
                {"vecMultiplyAccumulate",
                 [s, o](T t, float* x, int m) { t.vecMultiplyAccumulate(x, s, o, m); }},
                {"vecAbsInPlace", [](T t, float* x, int m) { t.vecAbsInPlace(x, m); }},
                {"vecMaxInPlace", [s](T t, float* x, int m) { t.vecMaxInPlace(x, s, m); }},
                {"vecReplaceBelow",
                 [](T t, float* x, int m) { t.vecReplaceBelow(x, 10.0f, -5.0f, m); }},
                {"vecReplaceAbove",
                 [](T t, float* x, int m) { t.vecReplaceAbove(x, 10.0f, 50.0f, m); }},
                {"vecWrapPhase", [s](T t, float* x, int m) { t.vecWrapPhase(x, s, m); }},
                {"vecConjugate", [](T t, float* x, int m) { t.vecConjugate(x, m); }},
                {"vecComplexAddInPlace",
                 [s](T t, float* x, int m) { t.vecComplexAddInPlace(x, s, m / 2); }},
                {"vecMulPackedSpectra",
                 [s](T t, float* x, int m) { t.vecMulPackedSpectra(x, s, m / 2); }},
                {"vecComplexMulAdd",
                 [s, o](T t, float* x, int m) { t.vecComplexMulAdd(x, s, o, m / 2); }},
            };
            for (const auto& op : ops)
                expectExactInPlace(portable, level, data, n, offset, op.op, op.what);
        }
    }
}

TEST_P(LevelAgreement, wrapPhaseAndComplexMulAddAgreeBitForBitOverTheWholeRange)
{
    // Angles up to 2^30 (where floor works on huge values), the boundaries of
    // one turn, zeros, infinities and NaN.
    std::vector<float> angles = {0.0f,  -0.0f,    3.1415927f, -3.1415927f, 3.0f,    4.0f,
                                 -4.0f, 1e-30f,   -1e-30f,    8388608.0f,  -8.4e6f, 1.5e9f,
                                 -2e9f, infinity, -infinity,  qnan,        1e38f,   -1e38f};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> exponent(-10.0f, 30.0f);
    std::uniform_int_distribution<int> sign(0, 1);
    for (int i = 0; i < 5000; ++i)
        angles.push_back((sign(random) != 0 ? -1.0f : 1.0f) * std::exp2(exponent(random)));
    const int n = static_cast<int>(angles.size());
    std::vector<float> a(angles.size()), b(angles.size());
    portable.vecWrapPhase(a.data(), angles.data(), n);
    level.vecWrapPhase(b.data(), angles.data(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(sameBits(a[i], b[i]) || (std::isnan(a[i]) && std::isnan(b[i])))
            << angles[i] << ": " << a[i] << " vs " << b[i];
    float pi = 3.1415927f, out = 0.0f;
    level.vecWrapPhase(&out, &pi, 1);
    EXPECT_EQ(out, pi);

    for (int bins : {1, 2, 3, 4, 5, 64, 1025})
    {
        const auto x = randomFloats(2 * bins, 7u, -1e3f, 1e3f);
        const auto y = randomFloats(2 * bins, 8u, -1e3f, 1e3f);
        auto p = randomFloats(2 * bins, 9u, -1e3f, 1e3f);
        auto q = p;
        portable.vecComplexMulAdd(p.data(), x.data(), y.data(), bins);
        level.vecComplexMulAdd(q.data(), x.data(), y.data(), bins);
        EXPECT_EQ(std::memcmp(p.data(), q.data(), p.size() * sizeof(float)), 0) << bins << " bins";
    }
}

TEST_P(LevelAgreement, approximatingSlotsStayWithinTheirStatedTolerances)
{
    for (int n : lengths())
    {
        for (int offset : offsets)
        {
            const auto positive = randomFloats(n, 11u + n, 1e-3f, 1e3f);
            const auto any = randomFloats(n, 12u + n, -80.0f, 80.0f);
            const auto divisors = randomFloats(n, 13u + n, 0.5f, 50.0f);
            struct Case
            {
                const char* what;
                const std::vector<float>& data;
                std::function<void(const VectorOpTable&, float*, int)> op;
                float relative; // relative error allowed against the portable result
            };
            const float* d = divisors.data() + offset;
            using T = const VectorOpTable&;
            const Case cases[] = {
                // The reciprocal estimate with a second-order step: 2 ulp.
                {"vecDivInPlace", any, [d](T t, float* x, int m) { t.vecDivInPlace(x, d, m); },
                 2.5e-7f},
                // The reciprocal-square-root estimate with one step: 2^-21.
                {"vecSqrtInPlace", positive, [](T t, float* x, int m) { t.vecSqrtInPlace(x, m); },
                 5e-7f},
                // 4e-7 against the true value, the portable expf within 1 ulp of it.
                {"vecExpInPlace", any, [](T t, float* x, int m) { t.vecExpInPlace(x, m); }, 5e-7f},
            };
            for (const Case& c : cases)
            {
                std::vector<float> a = c.data, b = c.data;
                c.op(portable, a.data() + offset, n);
                c.op(level, b.data() + offset, n);
                for (size_t i = 0; i < a.size(); ++i)
                    ASSERT_LE(std::fabs(a[i] - b[i]), c.relative * std::fabs(a[i]))
                        << c.what << ": " << where(n, offset, static_cast<int>(i));
            }

            // The logarithm: 5 ulp near 1 (3e-7 relative) and 2.5 ulp elsewhere,
            // so an absolute bound of 4e-7 serves results near zero too.
            std::vector<float> a = positive, b = positive;
            portable.vecLogFloored(a.data() + offset, 0.01f, 0.01f, n);
            level.vecLogFloored(b.data() + offset, 0.01f, 0.01f, n);
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_LE(std::fabs(a[i] - b[i]), 4e-7f * std::fmax(1.0f, std::fabs(a[i])))
                    << "vecLogFloored: " << where(n, offset, static_cast<int>(i));

            // Sine and cosine within one ulp of exact: 1.2e-7 absolute below 1.
            std::vector<float> sa(a.size()), ca(a.size()), sb(a.size()), cb(a.size());
            portable.vecSinCos(sa.data(), ca.data(), any.data() + offset, n);
            level.vecSinCos(sb.data(), cb.data(), any.data() + offset, n);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_NEAR(sa[i], sb[i], 1.2e-7f) << "sine: " << where(n, offset, i);
                ASSERT_NEAR(ca[i], cb[i], 1.2e-7f) << "cosine: " << where(n, offset, i);
            }
        }
    }
}

TEST_P(LevelAgreement, reductionsAgreeWithinTheirSummationOrders)
{
    for (int n : lengths())
    {
        for (int offset : offsets)
        {
            const auto x = randomFloats(n, 21u + n, -10.0f, 30.0f);
            const auto y = randomFloats(n, 22u + n, -10.0f, 10.0f);
            const float* px = x.data() + offset;
            const float* py = y.data() + offset;
            double absSum = 0.0, absSquares = 0.0, absProducts = 0.0;
            for (int i = 0; i < n; ++i)
            {
                absSum += std::fabs(px[i]);
                absSquares += static_cast<double>(px[i]) * px[i];
                absProducts += std::fabs(static_cast<double>(px[i]) * py[i]);
            }
            // Either order of n single-precision additions is within n ulp of
            // the exact sum of magnitudes; both orders together within twice that.
            const double sumBound = 2.0 * n * 6e-8 * absSum / n + 1e-30;
            float a = 0, b = 0;
            portable.vecMean(px, &a, n);
            level.vecMean(px, &b, n);
            EXPECT_NEAR(a, b, sumBound + 1.2e-7 * std::fabs(a)) << "vecMean n " << n;

            portable.vecDot(px, py, &a, n);
            level.vecDot(px, py, &b, n);
            EXPECT_NEAR(a, b, 2.0 * n * 6e-8 * absProducts) << "vecDot n " << n;

            portable.vecRms(px, &a, n);
            level.vecRms(px, &b, n);
            EXPECT_NEAR(a, b, (2.0 * n * 6e-8 + 4e-7) * std::sqrt(absSquares / n))
                << "vecRms n " << n;

            if (n >= 2)
            {
                // The portable two-pass form against the builds' one-pass form
                // in double precision: both close to the true deviation.
                portable.vecStdDev(px, &a, n);
                level.vecStdDev(px, &b, n);
                EXPECT_NEAR(a, b, 2.0 * n * 1.2e-7 * (std::fabs(a) + absSum / n))
                    << "vecStdDev n " << n;
            }

            float va = 0, vb = 0;
            int ia = -1, ib = -1;
            portable.vecMaxWithIndex(px, &va, &ia, n);
            level.vecMaxWithIndex(px, &vb, &ib, n);
            EXPECT_EQ(va, vb) << "vecMaxWithIndex n " << n;
            EXPECT_EQ(ia, ib) << "vecMaxWithIndex n " << n;
            portable.vecMinWithIndex(px, &va, &ia, n);
            level.vecMinWithIndex(px, &vb, &ib, n);
            EXPECT_EQ(va, vb) << "vecMinWithIndex n " << n;
            EXPECT_EQ(ia, ib) << "vecMinWithIndex n " << n;
        }
    }
}

TEST_P(LevelAgreement, magnitudeAndPhaseMatchPerBinAndLeaveTheirInputAlone)
{
    for (int bins : {1, 2, 3, 5, 8, 17, 2048})
    {
        auto packed = randomFloats(2 * bins, 31u + bins, -50.0f, 50.0f);
        packed.resize(static_cast<size_t>(2 * bins));
        packed[0] = -7.5f; // DC, negative
        if (bins > 1)
            packed[1] = 3.25f; // Nyquist
        const auto original = packed;

        std::vector<float> a(static_cast<size_t>(bins)), b(static_cast<size_t>(bins));
        portable.vecMagnitude(a.data(), packed.data(), bins);
        level.vecMagnitude(b.data(), packed.data(), bins);
        EXPECT_EQ(packed, original) << "magnitude: the input is only read";
        EXPECT_EQ(b[0], 7.5f);
        for (int k = 1; k < bins; ++k)
            ASSERT_NEAR(a[k], b[k], 5e-7f * a[k]) << "magnitude bin " << k;

        portable.vecPhase(a.data(), packed.data(), bins);
        level.vecPhase(b.data(), packed.data(), bins);
        EXPECT_EQ(packed, original) << "phase: the input is only read";
        EXPECT_EQ(a[0], b[0]);
        for (int k = 1; k < bins; ++k)
            ASSERT_NEAR(a[k], b[k], 1e-6f) << "phase bin " << k;

        // In place: out[k] in float k, bin 0 from the DC value alone.
        std::vector<float> inPlace = original;
        level.vecMagnitude(inPlace.data(), inPlace.data(), bins);
        portable.vecMagnitude(a.data(), original.data(), bins);
        EXPECT_EQ(inPlace[0], 7.5f);
        for (int k = 1; k < bins; ++k)
            ASSERT_NEAR(inPlace[k], a[k], 5e-7f * a[k]) << "in-place magnitude bin " << k;
        inPlace = original;
        level.vecPhase(inPlace.data(), inPlace.data(), bins);
        portable.vecPhase(a.data(), original.data(), bins);
        EXPECT_EQ(inPlace[0], a[0]);
        for (int k = 1; k < bins; ++k)
            ASSERT_NEAR(inPlace[k], a[k], 1e-6f) << "in-place phase bin " << k;
    }
}

TEST_P(LevelAgreement, reductionsOfRefusedCountsStoreThePortableResults)
{
    const float x[2] = {3.0f, 4.0f};
    struct Case
    {
        const char* what;
        std::function<void(const VectorOpTable&, float*, int*)> op;
    };
    using T = const VectorOpTable&;
    const Case cases[] = {
        {"vecMean n 0", [&](T t, float* o, int*) { t.vecMean(x, o, 0); }},
        {"vecRms n 0", [&](T t, float* o, int*) { t.vecRms(x, o, 0); }},
        {"vecRms n -3", [&](T t, float* o, int*) { t.vecRms(x, o, -3); }},
        {"vecDot n 0", [&](T t, float* o, int*) { t.vecDot(x, x, o, 0); }},
        {"vecStdDev n 0", [&](T t, float* o, int*) { t.vecStdDev(x, o, 0); }},
        {"vecStdDev n 1", [&](T t, float* o, int*) { t.vecStdDev(x, o, 1); }},
        {"vecMaxWithIndex n 0", [&](T t, float* o, int* i) { t.vecMaxWithIndex(x, o, i, 0); }},
        {"vecMinWithIndex n 0", [&](T t, float* o, int* i) { t.vecMinWithIndex(x, o, i, 0); }},
    };
    for (const Case& c : cases)
    {
        // Outputs start out as garbage the portable function would overwrite.
        float a = 123.0f, b = 456.0f;
        int ia = 77, ib = 77;
        c.op(portable, &a, &ia);
        c.op(level, &b, &ib);
        EXPECT_TRUE(sameBits(a, b) || (std::isnan(a) && std::isnan(b)))
            << c.what << ": " << a << " vs " << b;
        EXPECT_EQ(ia, ib) << c.what;
    }
    float rms = 0.0f;
    level.vecRms(x, &rms, 2);
    EXPECT_NEAR(rms, std::sqrt(12.5f), 2e-7f);
}

TEST_P(LevelAgreement, documentedDifferencesFromThePortableSet)
{
    // The searches start from element 0, so they find infinities and values
    // beyond 1e37 where the portable start value hides them.
    {
        const float x[] = {-infinity, -3e38f};
        float v = 0;
        int i = -1;
        level.vecMinWithIndex(x, &v, &i, 2);
        EXPECT_EQ(v, -infinity);
        EXPECT_EQ(i, 0);
        const float y[] = {1.0f, infinity, 2.0f};
        level.vecMaxWithIndex(y, &v, &i, 3);
        EXPECT_EQ(v, infinity);
        EXPECT_EQ(i, 1);
    }
    // The replace-below step, and so the floored logarithm, also replaces NaN.
    {
        float x[] = {qnan, 5.0f};
        level.vecReplaceBelow(x, 1.0f, -1.0f, 2);
        EXPECT_EQ(x[0], -1.0f);
        EXPECT_EQ(x[1], 5.0f);
        float y[] = {qnan};
        level.vecLogFloored(y, 1e-5f, 1e-5f, 1);
        EXPECT_NEAR(y[0], std::log(1e-5f), 1e-6f);
        portable.vecLogFloored(x, 1e-5f, 1e-5f, 0);
        float z[] = {qnan};
        portable.vecLogFloored(z, 1e-5f, 1e-5f, 1);
        EXPECT_TRUE(std::isnan(z[0])) << "the portable set keeps NaN";
    }
    // Multiplying by 0 stores +0.0 over infinities and NaN; by 1 and adding
    // either zero leave the array as it was.
    {
        float x[] = {infinity, qnan, -2.0f};
        level.vecMulScalar(x, 0.0f, 3);
        for (float v : x)
            EXPECT_TRUE(sameBits(v, 0.0f));
        float y[] = {-0.0f, qnan};
        level.vecAddScalar(y, 0.0f, 2);
        EXPECT_TRUE(sameBits(y[0], -0.0f));
        level.vecMulScalar(y, 1.0f, 2);
        EXPECT_TRUE(sameBits(y[0], -0.0f));
    }
    // The maximum keeps the destination on a NaN or a tie of zeros, where the
    // portable one takes the source.
    {
        float dst[] = {2.0f, qnan, -0.0f};
        const float src[] = {qnan, 2.0f, 0.0f};
        level.vecMaxInPlace(dst, src, 3);
        EXPECT_EQ(dst[0], 2.0f);
        EXPECT_TRUE(std::isnan(dst[1]));
        EXPECT_TRUE(sameBits(dst[2], -0.0f));
    }
    // The phase of (0, 0) bins is +0 whatever the zeros' signs; (+inf, y) is +0.
    {
        const float packed[] = {1.0f, 1.0f, -0.0f, -0.0f, infinity, -3.0f};
        float out[3];
        level.vecPhase(out, packed, 3);
        EXPECT_TRUE(sameBits(out[1], 0.0f));
        EXPECT_TRUE(sameBits(out[2], 0.0f));
    }
}

TEST_P(LevelAgreement, allocationIsAlignedForTheLevel)
{
    const std::uintptr_t alignment = GetParam().number == vectorLevelAvx ? 32 : 16;
    for (int n : {1, 3, 1000})
    {
        float* p = level.vecAlloc(n);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u);
        level.vecFree(&p);
        EXPECT_EQ(p, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelAgreement, ::testing::ValuesIn(allLevels),
                         [](const ::testing::TestParamInfo<Level>& info)
                         { return std::string(info.param.name); });
