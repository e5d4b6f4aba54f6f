#pragma once

#include "ElementAccess.h"
#include "LaneSums.h"

#include <cmath>
#include <cstdint>

/** Float sums, the mean and the standard deviation, written once for every
    build.

    The sums have two forms, chosen by the caller's accuracy hint: hint 1 the
    fast form (single-precision partial sums inside long blocks, the block
    totals added in double), any other hint the precise form (every element
    widened to double before it is added). The mean feeds further analysis,
    so each form's order of additions is fixed; the SSE4.1 and SSE3 builds
    share one order (blocks of 32,768), the AVX build has its own (blocks of
    8192 over 8-lane partial sums), so the AVX mean can differ from the SSE
    means in its last bit.

    The mean is the sum rounded to single precision, divided by n in double
    and rounded to single precision again (so the mean of 16,777,217 ones is
    the float just below 1).

    The standard deviation (divisor n - 1) is taken in two passes in double
    precision: the mean first, then the squared deviations from it, with the
    sum of the deviations as a correction for the mean's rounding. That keeps
    its accuracy for data far from zero (a large mean with a small spread),
    where the one-pass n S2 - S1^2 cancels. Both hints give this result. An
    infinite or NaN element gives NaN.
*/
namespace orvale::simd::kernels
{
namespace
{

/** Sequential double-precision sum. */
template <typename Ops>
double sumSequential(const float* src, long long n)
{
    double s = 0.0;
    for (long long i = 0; i < n; ++i)
        s += static_cast<double>(src[i]);
    return s;
}

// --- SSE order (4-lane Ops) ----------------------------------------------

constexpr int narrowSumBlock = 32768;

/** Two float partial sums of m elements: lanes 0 + 2 and 1 + 3 of the accumulator. */
template <typename Ops>
void sumBlockNarrow(const float* src, int m, float& low, float& high)
{
    using Vec = typename Ops::Vec;
    Vec a0 = Ops::zero();
    if (m >= 16)
    {
        Vec a1 = a0, a2 = a0, a3 = a0;
        for (; m >= 16; m -= 16, src += 16)
        {
            a0 = Ops::add(a0, Ops::loadU(src));
            a1 = Ops::add(a1, Ops::loadU(src + 4));
            a2 = Ops::add(a2, Ops::loadU(src + 8));
            a3 = Ops::add(a3, Ops::loadU(src + 12));
        }
        a0 = Ops::add(Ops::add(a0, a2), Ops::add(a1, a3));
    }
    for (; m >= 4; m -= 4, src += 4)
        a0 = Ops::add(a0, Ops::loadU(src));
    if (m >= 2)
    {
        a0 = addFirstLanes<Ops>(a0, src, 2);
        src += 2;
        m -= 2;
    }
    if (m == 1)
        a0 = addFirstLanes<Ops>(a0, src, 1);
    float lanes[4];
    Ops::storeU(lanes, a0);
    low = lanes[0] + lanes[2];
    high = lanes[1] + lanes[3];
}

template <typename Ops>
double sumFastNarrow(const float* src, int n)
{
    double d0 = 0.0, d1 = 0.0;
    while ((reinterpret_cast<std::uintptr_t>(src) & 12) != 0)
    {
        d0 += static_cast<double>(*src++);
        if (--n == 0)
            return d0 + d1;
    }
    float low, high;
    for (; n >= narrowSumBlock; n -= narrowSumBlock, src += narrowSumBlock)
    {
        sumBlockNarrow<Ops>(src, narrowSumBlock, low, high);
        d0 += static_cast<double>(low);
        d1 += static_cast<double>(high);
    }
    sumBlockNarrow<Ops>(src, n, low, high);
    d0 += static_cast<double>(low);
    d1 += static_cast<double>(high);
    return d0 + d1;
}

template <typename Ops>
double sumPreciseNarrow(const float* src, int n)
{
    double p[4][2] = {};
    if ((reinterpret_cast<std::uintptr_t>(src) & 7) != 0)
    {
        p[0][0] += static_cast<double>(*src++);
        if (--n == 0)
            return p[0][0];
    }
    for (; n >= 8; n -= 8, src += 8)
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 2; ++j)
                p[k][j] += static_cast<double>(src[2 * k + j]);
    for (int j = 0; j < 2; ++j)
    {
        p[0][j] += p[2][j];
        p[1][j] += p[3][j];
    }
    if (n >= 4)
    {
        for (int j = 0; j < 2; ++j)
        {
            p[0][j] += static_cast<double>(src[j]);
            p[1][j] += static_cast<double>(src[2 + j]);
        }
        src += 4;
        n -= 4;
    }
    if (n >= 2)
    {
        for (int j = 0; j < 2; ++j)
            p[0][j] += static_cast<double>(src[j]);
        src += 2;
        n -= 2;
    }
    if (n == 1)
        p[0][0] += static_cast<double>(src[0]);
    return (p[0][0] + p[1][0]) + (p[0][1] + p[1][1]);
}

// --- AVX order (8-lane Ops) ----------------------------------------------

constexpr int wideSumBlock = 8192;

template <typename Ops>
double sumPreciseWide(const float* src, int n)
{
    const int h = elementsToByteBoundary(src, 32);
    if (!fourByteAligned(src) || n < h + 8)
        return sumSequential<Ops>(src, n);
    const int last = n - (n - h) % 8;
    double d[4] = {sumSequential<Ops>(src, h), 0.0, 0.0, 0.0};
    double e[4] = {};
    for (int g = h; g < last; g += 8)
        for (int j = 0; j < 4; ++j)
        {
            d[j] += static_cast<double>(src[g + j]);
            e[j] += static_cast<double>(src[g + 4 + j]);
        }
    double f[4];
    for (int j = 0; j < 4; ++j)
        f[j] = d[j] + e[j];
    double t = (f[0] + f[2]) + (f[1] + f[3]);
    for (int i = last; i < n; ++i)
        t += static_cast<double>(src[i]);
    return t;
}

/** D[j] += S[j] + S[j + 4], the two halves widened and added in double first. */
template <typename Ops>
void closeWide(double* d, typename Ops::Vec s)
{
    float lanes[8];
    Ops::storeU(lanes, s);
    for (int j = 0; j < 4; ++j)
        d[j] += static_cast<double>(lanes[j]) + static_cast<double>(lanes[j + 4]);
}

/** a[k] += the 8 floats at src + 8 k, for `runs` runs of 32 aligned floats;
    src ends past them. */
template <typename Ops>
[[gnu::always_inline]] inline void addRuns(const float*& src, int runs, typename Ops::Vec (&a)[4])
{
    for (int run = 0; run < runs; ++run, src += 32)
        for (int k = 0; k < 4; ++k)
            a[k] = Ops::add(a[k], Ops::loadA(src + 8 * k));
}

template <typename Ops>
double sumFastWide(const float* src, int n)
{
    using Vec = typename Ops::Vec;
    if (!fourByteAligned(src))
        return sumPreciseWide<Ops>(src, n);
    int h = elementsToByteBoundary(src, 32);
    h = h < n ? h : n;
    float head = 0.0f;
    for (int i = 0; i < h; ++i)
        head = head + src[i];
    double d[4] = {static_cast<double>(head), 0.0, 0.0, 0.0};
    src += h;
    int r = n - h;
    for (; r >= wideSumBlock; r -= wideSumBlock)
    {
        Vec a[4] = {Ops::zero(), Ops::zero(), Ops::zero(), Ops::zero()};
        addRuns<Ops>(src, wideSumBlock / 32, a);
        closeWide<Ops>(d, Ops::add(Ops::add(a[0], a[2]), Ops::add(a[1], a[3])));
    }
    Vec b[4] = {Ops::zero(), Ops::zero(), Ops::zero(), Ops::zero()};
    addRuns<Ops>(src, r / 32, b);
    Vec x = Ops::add(b[0], b[2]);
    Vec y = Ops::add(b[1], b[3]);
    if (r & 16)
    {
        x = Ops::add(x, Ops::loadA(src));
        y = Ops::add(y, Ops::loadA(src + 8));
        src += 16;
    }
    Vec z = Ops::add(x, y);
    if (r & 8)
    {
        z = Ops::add(z, Ops::loadA(src));
        src += 8;
    }
    for (int part = 4; part >= 1; part /= 2)
    {
        if (r & part)
        {
            z = addFirstLanes<Ops>(z, src, part);
            src += part;
        }
    }
    closeWide<Ops>(d, z);
    return (d[0] + d[1]) + (d[2] + d[3]);
}

/** The sum for the hint, rounded to single precision. */
template <typename Ops, bool wide>
double sumFloat(const float* src, int n, int hint)
{
    double s;
    if (wide)
        s = hint == 1 ? sumFastWide<Ops>(src, n) : sumPreciseWide<Ops>(src, n);
    else
        s = hint == 1 ? sumFastNarrow<Ops>(src, n) : sumPreciseNarrow<Ops>(src, n);
    return static_cast<double>(static_cast<float>(s));
}

template <typename Ops, bool wide>
float meanFloat(const float* src, int n, int hint)
{
    return static_cast<float>(sumFloat<Ops, wide>(src, n, hint) / static_cast<double>(n));
}

/** Sample standard deviation by the corrected two-pass method in double; n >= 2. */
template <typename Ops>
float stdDevFloat(const float* src, int n)
{
    double s[4] = {};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int j = 0; j < 4; ++j)
            s[j] += static_cast<double>(src[i + j]);
    for (; i < n; ++i)
        s[0] += static_cast<double>(src[i]);
    const double mean = ((s[0] + s[1]) + (s[2] + s[3])) / static_cast<double>(n);

    double d[4] = {}, q[4] = {};
    for (i = 0; i + 4 <= n; i += 4)
        for (int j = 0; j < 4; ++j)
        {
            const double dev = static_cast<double>(src[i + j]) - mean;
            d[j] += dev;
            q[j] += dev * dev;
        }
    for (; i < n; ++i)
    {
        const double dev = static_cast<double>(src[i]) - mean;
        d[0] += dev;
        q[0] += dev * dev;
    }
    const double deviations = (d[0] + d[1]) + (d[2] + d[3]);
    const double squares = (q[0] + q[1]) + (q[2] + q[3]);
    double variance =
        (squares - deviations * deviations / static_cast<double>(n)) / static_cast<double>(n - 1);
    // Rounding can leave a constant array's variance a hair below zero.
    if (variance < 0.0)
        variance = 0.0;
    return static_cast<float>(std::sqrt(variance));
}

} // namespace
} // namespace orvale::simd::kernels
