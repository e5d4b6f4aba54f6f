#include "BuildSet.h"
#include "KernelExports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{

using simdtest::Build;
using One = void (*)(const float*, int, float*);
using Two = void (*)(const float*, const float*, int, float*);

enum Kind
{
    sumSquares,
    l1,
    inf
};

struct Kernels
{
    One one[3];
    Two two[3];
};

Kernels kernelsOf(Build b)
{
    if (b == Build::sse3)
        return {{sumSquaresF32Sse3, l1NormF32Sse3, infNormF32Sse3},
                {sumSquaresDiffF32Sse3, l1NormDiffF32Sse3, infNormDiffF32Sse3}};
    if (b == Build::sse41)
        return {{sumSquaresFloatSse41, normL1FloatSse41, normInfFloatSse41},
                {sumSquaresDiffFloatSse41, normL1DiffFloatSse41, normInfDiffFloatSse41}};
    return {{sumSquaresFloatAvx, normL1FloatAvx, normInfFloatAvx},
            {sumSquaresDiffFloatAvx, normL1DiffFloatAvx, normInfDiffFloatAvx}};
}

float combine(Kind k, float u, float v)
{
    return k == inf ? (u > v ? u : v) : u + v;
}

/** The stated order, lane by lane: head to a's 16-byte boundary (when n > h),
    blocks of 8 into A and B, tail of 4, 2, 1 into A, then the fixed combination. */
float model(Kind k, const float* a, const float* b, int n)
{
    float A[4] = {0, 0, 0, 0}, B[4] = {0, 0, 0, 0};
    auto term = [&](int i)
    {
        // Arrays may start off a float boundary: read through memcpy.
        float ai, bi = 0.0f;
        std::memcpy(&ai, a + i, 4);
        if (b != nullptr)
            std::memcpy(&bi, b + i, 4);
        const float x = b == nullptr ? ai : bi - ai;
        return k == sumSquares ? x * x : std::fabs(x);
    };
    auto into = [&](float* acc, int i, int count)
    {
        for (int j = 0; j < count; ++j)
            acc[j] = combine(k, acc[j], term(i + j));
    };
    int i = 0;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(a);
    if (address % 4 == 0 && address % 16 != 0)
    {
        const int h = 4 - static_cast<int>(address % 16 / 4);
        if (n > h)
        {
            if (h >= 2)
            {
                into(A, i, 2);
                i += 2;
            }
            if (h % 2 == 1)
                into(A, i++, 1);
        }
    }
    for (; n - i >= 8; i += 8)
    {
        into(A, i, 4);
        into(B, i + 4, 4);
    }
    for (int step : {4, 2, 1})
        if (n - i >= step)
        {
            into(A, i, step);
            i += step;
        }
    float C[4];
    for (int j = 0; j < 4; ++j)
        C[j] = combine(k, A[j], B[j]);
    return combine(k, combine(k, C[1], C[3]), combine(k, C[0], C[2]));
}

bool sameBits(float x, float y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

TEST(SimdNorms, theStatedExampleShowsTheOrder)
{
    alignas(16) const float x[8] = {1e8f, 4, 4, 4, 4, 4, 4, 4};
    for (Build b : simdtest::runnableBuilds())
    {
        float out = 0.0f;
        kernelsOf(b).one[l1](x, 8, &out);
        EXPECT_EQ(out, 100000024.0f) << buildName(b) << ": neither left to right nor exact";
        const float pair[2] = {3.0f, 4.0f};
        kernelsOf(b).one[sumSquares](pair, 2, &out);
        EXPECT_EQ(out, 25.0f);
    }
}

// Values of many magnitudes and both signs, with NaN, infinities and signed
// zeros among them, at every length to past two blocks and at every float and
// an odd byte offset of each array: each kernel gives the model's bits.
TEST(SimdNorms, everyKernelFollowsTheStatedOrderAtEveryLengthAndOffset)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> e(-20.0, 20.0);
    std::vector<unsigned char> bytesA(4 * 200 + 64), bytesB(4 * 200 + 64);
    auto place = [](std::vector<unsigned char>& bytes, int byteOffset)
    {
        unsigned char* p = bytes.data();
        while ((reinterpret_cast<std::uintptr_t>(p) & 15) != 0)
            ++p;
        return reinterpret_cast<float*>(p + byteOffset);
    };
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, 0.0f,
                              std::numeric_limits<float>::infinity()};
    for (Build build : simdtest::runnableBuilds())
    {
        const Kernels k = kernelsOf(build);
        for (int n = 1; n <= 150; n += n < 40 ? 1 : 37)
            for (int offsetA : {0, 4, 8, 12, 2})
                for (int offsetB : {0, 4})
                {
                    float* a = place(bytesA, offsetA);
                    float* b = place(bytesB, offsetB);
                    for (int i = 0; i < n; ++i)
                    {
                        const float va = static_cast<float>((i % 3 ? 1 : -1) * std::exp2(e(rng)));
                        const float vb = static_cast<float>((i % 5 ? -1 : 1) * std::exp2(e(rng)));
                        std::memcpy(a + i, &va, 4);
                        std::memcpy(b + i, &vb, 4);
                    }
                    if (n > 5 && n % 4 == 1)
                    {
                        std::memcpy(a + n / 2, &specials[n % 3], 4);
                        std::memcpy(b + n / 3, &specials[(n + 1) % 4], 4);
                    }
                    for (Kind kind : {sumSquares, l1, inf})
                    {
                        float got = -1.0f;
                        k.one[kind](a, n, &got);
                        EXPECT_TRUE(sameBits(got, model(kind, a, nullptr, n)))
                            << buildName(build) << " kind " << kind << " n " << n << " offset "
                            << offsetA << ": " << got << " against " << model(kind, a, nullptr, n);
                        k.two[kind](a, b, n, &got);
                        EXPECT_TRUE(sameBits(got, model(kind, a, b, n)))
                            << buildName(build) << " diff kind " << kind << " n " << n
                            << " offsets " << offsetA << "/" << offsetB;
                    }
                }
    }
}

} // namespace
