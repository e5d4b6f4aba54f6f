/*
 * Gives a kernel and a scalar model the same pointers, because the models choose their first step
 * from the addresses, and compares the two resulting floats as bytes. Random fractions make the
 * partial sums round, so another order of additions can show. A second test takes integers so
 * small that no float sum rounds, and compares with the sums from dotsOf. Lengths start at 1,
 * since the models may take a first element without looking at n.
 */
#include "EntryDeclarations.h"
#include "ExactDots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The SSE3 build's float-accumulating complex dot products: exact on integer
// data at every length and offset, and bit for bit the specified dealing of
// products to partial sums, checked against a scalar model of that dealing.

namespace
{

// Needs a power of two: bytes 16 gives the mask 15, and an address ending in 8 then leaves 8, so
// it is not aligned.
bool aligned(const void* p, std::uintptr_t bytes)
{
    return (reinterpret_cast<std::uintptr_t>(p) & (bytes - 1)) == 0;
}

/** Scalar model of dotF32C32: slots X0, X1, Y0, Y1 of (re, im). */
void modelRealComplex(const float* a, const float* b, int n, float* out)
{
    float acc[2][2][2] = {}; // [X or Y][slot][part]
    auto add = [&](int which, int slot, int i)
    {
        acc[which][slot][0] += a[i] * b[2 * i];
        acc[which][slot][1] += a[i] * b[2 * i + 1];
    };
    int i = 0;
    // One complex element is 8 bytes, so taking one moves b from an 8-byte onto a 16-byte
    // boundary. From an odd float address no number of elements would.
    if (aligned(b, 8) && !aligned(b, 16))
        add(0, 0, i++);
    const bool twelve = aligned(b + 2 * i, 16) && aligned(a + i, 4);
    const int block = twelve ? 12 : 6;
    // Pairs alternate between X and Y, and every block starts again at X. Elements 6 and 7
    // therefore go to X with blocks of 6 but to Y with blocks of 12.
    for (; n - i >= block; i += block)
        for (int p = 0; p < block / 2; ++p)
        {
            add(p % 2, 0, i + 2 * p);
            add(p % 2, 1, i + 2 * p + 1);
        }
    for (; i < n; ++i)
        add(0, 0, i);
    for (int part = 0; part < 2; ++part)
        out[part] = (acc[0][0][part] + acc[1][0][part]) + (acc[0][1][part] + acc[1][1][part]);
}

/** Scalar model of dotC32: P and Q with two slots of (re, im). */
void modelComplex(const float* a, const float* b, int n, float* out)
{
    float p[2][2] = {}, q[2][2] = {};
    auto add = [&](int slot, int i)
    {
        p[slot][0] += a[2 * i] * b[2 * i];
        p[slot][1] += a[2 * i] * b[2 * i + 1];
        q[slot][0] += a[2 * i + 1] * b[2 * i];
        q[slot][1] += a[2 * i + 1] * b[2 * i + 1];
    };
    int i = 0;
    // Skipped when either input is already on 16 bytes, as the step would push it off.
    if (!aligned(a, 16) && !aligned(b, 16) && (aligned(a, 8) || aligned(b, 8)))
        add(0, i++);
    for (; n - i >= 2; i += 2)
    {
        add(0, i);
        add(1, i + 1);
    }
    if (i < n)
        add(0, i);
    // Signs are applied only here, slot by slot. For (1+2i)(3+4i), p is {3, 4} and q is {6, 8},
    // giving 3-8 = -5 and 4+6 = 10.
    out[0] = (p[0][0] - q[0][1]) + (p[1][0] - q[1][1]);
    out[1] = (p[0][1] + q[0][0]) + (p[1][1] + q[1][0]);
}

TEST(SimdDotComplexFloat, resultsFollowTheSpecifiedDealingBitForBitAtEveryLengthAndOffset)
{
    std::mt19937 rng(211);
    std::uniform_real_distribution<float> any(-1, 1);
    alignas(16) float a[2 * 40 + 8], b[2 * 40 + 8];
    for (float& x : a)
        x = any(rng);
    for (float& x : b)
        x = any(rng);
    for (int n = 1; n <= 40; ++n)
        for (int offA = 0; offA < 4; ++offA)
            for (int offB = 0; offB < 4; ++offB)
            {
                float got[2], expected[2];
                dotF32C32Sse3(a + offA, b + offB, n, got);
                modelRealComplex(a + offA, b + offB, n, expected);
                EXPECT_EQ(0, std::memcmp(got, expected, sizeof got))
                    << "real by complex, n " << n << " offsets " << offA << " " << offB;
                dotC32Sse3(a + offA, b + offB, n, got);
                modelComplex(a + offA, b + offB, n, expected);
                EXPECT_EQ(0, std::memcmp(got, expected, sizeof got))
                    << "complex, n " << n << " offsets " << offA << " " << offB;
            }
}

// Products reach 2500 at most, and 37 elements of two products stay within 185000, far below 2^24,
// so every order of float additions gives the same sum.
TEST(SimdDotComplexFloat, integerDataGivesTheExactDotProduct)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> small(-50, 50);
    alignas(16) float a[2 * 37 + 4], b[2 * 37 + 4];
    for (float& x : a)
        x = static_cast<float>(small(rng));
    for (float& x : b)
        x = static_cast<float>(small(rng));
    for (int n = 1; n <= 37; ++n)
        for (int off = 0; off < 4; ++off)
        {
            const float* x = a + off;
            const float* y = b + (3 - off);
            const auto d = simdtest::dotsOf<double>(x, y, n);
            float got[2];
            dotF32C32Sse3(x, y, n, got);
            EXPECT_EQ(d.mixedRe, got[0]);
            EXPECT_EQ(d.mixedIm, got[1]);
            dotC32Sse3(x, y, n, got);
            EXPECT_EQ(d.complexRe, got[0]);
            EXPECT_EQ(d.complexIm, got[1]);
        }
    const float p[2] = {1, 2}, q[2] = {3, 4};
    float got[2];
    dotC32Sse3(p, q, 1, got);
    EXPECT_EQ(-5.0f, got[0]);
    EXPECT_EQ(10.0f, got[1]);
    const float one[1] = {2};
    dotF32Sse3(one, one, 1, got);
    EXPECT_EQ(4.0f, got[0]);
}

} // namespace
