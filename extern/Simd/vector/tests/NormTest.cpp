/*
 * Checks the norm kernels against scalar models that repeat their accumulation order one element
 * at a time, because a floating-point sum depends on that order. The float tests take each
 * runnable build's kernels by Kind: one pins a worked example, the other compares bits with model
 * over many lengths and alignments. The double test does the same with modelDouble for the SSE3
 * functions. The 16-bit test needs no order, since integer sums are exact, and compares with plain
 * 64-bit loops. Difference kernels are modelled as the second array minus the first.
 */
#include "BuildSet.h"
#include "KernelExports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{

using simdtest::Build;
using One = void (*)(const float*, int, float*);
using Two = void (*)(const float*, const float*, int, float*);

// Indexes the arrays of Kernels and the two function tables of the double test, so the enumerators
// must keep the order in which those are filled. The sum of squares is compared as it is, without
// a square root.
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

// Fills both arrays in Kind order. The functions within an array share one signature, so a swapped
// pair would compile and show up only as failing comparisons.
Kernels kernelsOf(Build b)
{
    const orvale::simd::BuildKernels& k = simdtest::kernels(b);
    return {{k.sumSquares, k.normL1, k.normInf}, {k.sumSquaresDiff, k.normL1Diff, k.normInfDiff}};
}

// Joins two partial results. For inf the argument order matters with NaN: a comparison with NaN is
// false, so v is returned. A NaN term therefore replaces the accumulator, and a number that
// follows in the same lane replaces the NaN again.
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
        // A null b selects the norm of a alone.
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
    // Only a decides the head; b's alignment plays no part. An address off a float boundary, such
    // as byte offset 2, cannot reach a 16-byte boundary in whole floats, so it gets no head and
    // the blocks start at element 0.
    if (address % 4 == 0 && address % 16 != 0)
    {
        // At address % 16 == 4, h is 4 - 1 = 3: elements 0 and 1 go to lanes 0 and 1, then element
        // 2 goes to lane 0 again. With n <= h the tail steps below take all the elements.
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
    // At most 7 elements remain after the blocks, so one pass over the steps uses them up: 7 go to
    // lanes 0 to 3, then 0 and 1, then 0.
    for (int step : {4, 2, 1})
        if (n - i >= step)
        {
            into(A, i, step);
            i += step;
        }
    float C[4];
    for (int j = 0; j < 4; ++j)
        C[j] = combine(k, A[j], B[j]);
    // This order is part of the result: lanes 1 and 3 are joined first, then 0 and 2, and the two
    // halves last. For inf the argument order also settles whether a NaN survives.
    return combine(k, combine(k, C[1], C[3]), combine(k, C[0], C[2]));
}

// Compares representations, because == would reject a matching NaN and accept -0 for +0.
bool sameBits(float x, float y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

TEST(SimdNorms, theStatedExampleShowsTheOrder)
{
    // On a 16-byte boundary there is no head, so A is {1e8, 4, 4, 4} and B is four 4s. Floats near
    // 1e8 are 8 apart, so 1e8 + 4 is a tie that rounds back to 1e8, giving C = {1e8, 8, 8, 8}. The
    // total is (8 + 8) + (1e8 + 8) = 100000024. Adding left to right would stay at 1e8, and the
    // exact sum is 100000028.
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
    // Advances to the buffer's first 16-byte boundary before adding the offset, so the offset
    // alone fixes the alignment. The 64 spare bytes cover the skipped bytes, at most 15, and the
    // largest offset, 12.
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
        // Runs through 1 to 40 one by one, then 77 and 114. Offsets 4, 8 and 12 of a give heads of
        // 3, 2 and 1 elements, while 0 and 2 give none; b's offset shifts it relative to a.
        for (int n = 1; n <= 150; n += n < 40 ? 1 : 37)
            for (int offsetA : {0, 4, 8, 12, 2})
                for (int offsetB : {0, 4})
                {
                    float* a = place(bytesA, offsetA);
                    float* b = place(bytesB, offsetB);
                    for (int i = 0; i < n; ++i)
                    {
                        // Magnitudes spread from 2^-20 to 2^20, so partial sums round and another
                        // order of additions would tend to change the bits.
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
                        // No norm is negative, so a kernel that writes nothing cannot match the
                        // model.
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

namespace
{

// The double counterpart of combine, with the same rule that a NaN in either argument yields v.
double combineDouble(Kind k, double u, double v)
{
    return k == inf ? (u > v ? u : v) : u + v;
}

/** The double order: one head element when 8- but not 16-byte aligned,
    blocks of 4 into A (0, 1) and B (2, 3), a pair and a single into A. */
double modelDouble(Kind k, const double* a, const double* b, int n)
{
    double A[2] = {0, 0}, B[2] = {0, 0};
    auto into = [&](double* acc, int i, int count)
    {
        for (int j = 0; j < count; ++j)
        {
            const double x = b == nullptr ? a[i + j] : b[i + j] - a[i + j];
            acc[j] = combineDouble(k, acc[j], k == sumSquares ? x * x : std::fabs(x));
        }
    };
    int i = 0;
    // The head is taken without looking at n, so n must be at least 1.
    if (reinterpret_cast<std::uintptr_t>(a) % 16 == 8)
        into(A, i++, 1);
    for (; n - i >= 4; i += 4)
    {
        into(A, i, 2);
        into(B, i + 2, 2);
    }
    for (int step : {2, 1})
        if (n - i >= step)
        {
            into(A, i, step);
            i += step;
        }
    // Here A and B are joined lane by lane and lane 0 comes first, unlike the float order, which
    // starts with the odd lanes.
    return combineDouble(k, combineDouble(k, A[0], B[0]), combineDouble(k, A[1], B[1]));
}

TEST(SimdNorms, doubleKernelsFollowTheStatedOrder)
{
    using OneD = void (*)(const double*, int, double*);
    using TwoD = void (*)(const double*, const double*, int, double*);
    const OneD one[3] = {sumSquaresF64Sse3, l1NormF64Sse3, infNormF64Sse3};
    const TwoD two[3] = {sumSquaresDiffF64Sse3, l1NormDiffF64Sse3, infNormDiffF64Sse3};
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> e(-40.0, 40.0);
    std::vector<double> x(80), y(80);
    for (size_t i = 0; i < x.size(); ++i)
    {
        x[i] = (i % 3 ? 1 : -1) * std::exp2(e(rng));
        y[i] = (i % 4 ? -1 : 1) * std::exp2(e(rng));
    }
    // Falls inside the range once off + n exceeds 17, so short counts test rounding alone and
    // longer ones the handling of NaN too.
    x[17] = std::numeric_limits<double>::quiet_NaN();
    for (int n = 1; n <= 40; ++n)
        for (int off : {0, 1})
            for (Kind kind : {sumSquares, l1, inf})
            {
                double got = -1.0;
                // Neighbouring doubles are 8 bytes apart, so off 0 and 1 cover a start with the
                // head element and one without. y keeps its offset of 1, so x and y share an
                // alignment in just one of the two cases.
                one[kind](x.data() + off, n, &got);
                const double want = modelDouble(kind, x.data() + off, nullptr, n);
                EXPECT_TRUE(std::memcmp(&got, &want, 8) == 0) << "kind " << kind << " n " << n;
                two[kind](x.data() + off, y.data() + 1, n, &got);
                const double wantDiff = modelDouble(kind, x.data() + off, y.data() + 1, n);
                EXPECT_TRUE(std::memcmp(&got, &wantDiff, 8) == 0) << "diff " << kind << " " << n;
            }
}

TEST(SimdNorms, sixteenBitNormsAreExact)
{
    // The magnitude of -32768 does not fit a signed 16-bit value, so these inputs fail unless it
    // is widened: 32768 as the maximum, 65536 as the sum of two.
    const std::int16_t lowest[2] = {-32768, 5};
    std::uint32_t u32 = 0;
    infNormS16Sse3(lowest, 2, &u32);
    EXPECT_EQ(u32, 32768u);
    const std::int16_t twoLowest[2] = {-32768, -32768};
    l1NormS16Sse3(twoLowest, 2, &u32);
    EXPECT_EQ(u32, 65536u);
    // Each square is 2^30, and sixteen of them make 2^34 = 17179869184, past the 32-bit range.
    std::vector<std::int16_t> sixteen(16, -32768);
    std::int64_t s64 = 0;
    sumSquaresS16Sse3(sixteen.data(), 16, &s64);
    EXPECT_EQ(s64, 17179869184LL);
    // The difference is -32768 - 32767 = -65535, the widest two 16-bit values can have.
    const std::int16_t a[1] = {32767}, b[1] = {-32768};
    std::uint64_t u64 = 0;
    infNormDiffS16Sse3(a, b, 1, &u64);
    EXPECT_EQ(u64, 65535u);

    std::mt19937 rng(5);
    std::uniform_int_distribution<int> u(-32768, 32767);
    std::vector<std::int16_t> x(300), y(300);
    for (size_t i = 0; i < x.size(); ++i)
    {
        x[i] = static_cast<std::int16_t>(u(rng));
        y[i] = static_cast<std::int16_t>(u(rng));
    }
    // Counts on either side of 8, the number of 16-bit values in an SSE register, then longer ones
    // that leave remainders of 1 and 4.
    for (int n : {1, 7, 8, 9, 33, 300})
    {
        long long l1 = 0, l1Diff = 0, squares = 0, squaresDiff = 0, largestDiff = 0;
        for (int i = 0; i < n; ++i)
        {
            // Widened before subtracting, since a difference can reach 65535 in magnitude. Over
            // 300 elements the squared differences sum to at most 300 * 65535^2, about 1.3e12,
            // well inside 64 bits.
            const long long d = static_cast<long long>(y[i]) - x[i];
            l1 += std::llabs(x[i]);
            l1Diff += std::llabs(d);
            squares += static_cast<long long>(x[i]) * x[i];
            squaresDiff += d * d;
            largestDiff = std::max(largestDiff, std::llabs(d));
        }
        l1NormS16Sse3(x.data(), n, &u32);
        EXPECT_EQ(u32, static_cast<std::uint32_t>(l1));
        sumSquaresS16Sse3(x.data(), n, &s64);
        EXPECT_EQ(s64, squares);
        l1NormDiffS16Sse3(x.data(), y.data(), n, &s64);
        EXPECT_EQ(s64, l1Diff);
        sumSquaresDiffS16Sse3(x.data(), y.data(), n, &s64);
        EXPECT_EQ(s64, squaresDiff);
        infNormDiffS16Sse3(x.data(), y.data(), n, &u64);
        EXPECT_EQ(u64, static_cast<std::uint64_t>(largestDiff));
    }
}

} // namespace
