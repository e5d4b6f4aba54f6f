#pragma once

#include "ElementAccess.h"
#include "SumKernel.h" // sumBlockNarrow, narrowSumBlock

#include <cmath>
#include <cstdint>
#include <cstring>

/** The sums and standard deviations beyond the float mean: doubles, 16-bit
    integers, complex floats and doubles, and the scaled conversion of a
    double sum to int32, for the SSE3 and SSE4.1 builds, which compile the
    same code. Nothing in the system calls them; they are the library's
    interface. Complex arrays are interleaved (re, im); complex sums are
    written real first.

    - Doubles: four two-lane accumulators over groups of 8 (element 0 peeled
      into lane 0 of the first when src is 8- but not 16-byte aligned),
      combined (P0 + P1) + (P2 + P3), tails of 4, 2 and 1 into P0, the
      result P0[0] + P0[1].
    - 16-bit integers, complex included: exact. Pairs are multiplied-added
      into 32-bit lanes, which are closed into 64-bit totals every 65,536
      elements, long before a lane could wrap.
    - Complex floats, fast: the float sum's order (SumKernel.h), the even
      positions of the interleaved array summing the real parts; a peeled
      single float swaps which position holds them. Precise: four two-lane
      double accumulators over groups of 4 values, then 2, then 1, combined
      (P0 + P2) + (P1 + P3).
    - Complex doubles: the precise complex float order on doubles, at any
      address (the order does not depend on the alignment).
    - Scaled conversion: x 2^-scale with the factor built from the biased
      exponent 1023 - scale limited to 0..2047 (a scale of 1023 or more gives
      0, of -1024 or less +infinity), min(2147483647, .) then
      max(-2147483648, .), so NaN reaches the conversion and gives INT_MIN;
      converted under the current rounding mode.
    - Standard deviations (divisor n - 1): doubles by the corrected two-pass
      method of the float one (accurate for a large mean with a small
      spread; NaN or infinity gives NaN; n = 1 gives NaN). 16-bit integers
      from exact sums, n S2 - S1^2 formed exactly in 128 bits, so no
      cancellation; the root times 2^-scale is limited to 2147483647 and
      converted under the current rounding mode.
*/
namespace orvale::simd::kernels
{
namespace
{

template <typename L>
double sumDoubles(const double* src, int n)
{
    using Vec = typename L::Vec;
    Vec p[4] = {L::zero(), L::zero(), L::zero(), L::zero()};
    int i = 0;
    if ((reinterpret_cast<std::uintptr_t>(src) & 15) == 8)
    {
        p[0] = L::pair(readAt(src), 0.0);
        i = 1;
    }
    for (; n - i >= 8; i += 8)
        for (int k = 0; k < 4; ++k)
            p[k] = L::add(p[k], L::load(src + i + 2 * k));
    p[0] = L::add(L::add(p[0], p[1]), L::add(p[2], p[3]));
    for (; n - i >= 2; i += 2)
        p[0] = L::add(p[0], L::load(src + i));
    if (i < n)
        p[0] = L::add(p[0], L::pair(readAt(src + i), 0.0));
    return L::lane0(p[0]) + L::lane1(p[0]);
}

constexpr int integerSumBlock = 65536;

/** Exact sums of n 16-bit elements weighted by the repeating pair pattern of
    `weights` (1, 1 for a plain sum; 1, 0 and 0, 1 for the complex parts). */
template <typename L16, typename L32>
long long weightedSumS16(const std::int16_t* src, long long n, typename L16::Vec weights)
{
    long long total = 0;
    long long i = 0;
    while (n - i >= 8)
    {
        typename L32::Vec acc = L32::zero();
        const long long end = n - i > integerSumBlock ? i + integerSumBlock : n - (n - i) % 8;
        for (; i < end; i += 8)
            acc = L32::add(acc, L16::pairDot(L16::load(src + i), weights));
        alignas(16) std::int32_t lanes[4];
        L32::store(lanes, acc);
        total += static_cast<long long>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
    }
    alignas(16) std::int16_t w[8];
    L16::store(w, weights);
    for (; i < n; ++i)
        total += static_cast<long long>(readAt(src + i)) * w[i % 2];
    return total;
}

template <typename L16, typename L32>
double sumS16(const std::int16_t* src, int n)
{
    return static_cast<double>(weightedSumS16<L16, L32>(src, n, L16::set1(1)));
}

template <typename L16, typename L32>
void sumComplexS16(const std::int16_t* src, int n, double* out)
{
    const long long parts = 2ll * n;
    // The 16-bit pairs (1, 0) and (0, 1) as 32-bit words, real part low.
    const typename L16::Vec real = L32::set1(1);
    const typename L16::Vec imaginary = L32::set1(65536);
    out[0] = static_cast<double>(weightedSumS16<L16, L32>(src, parts, real));
    out[1] = static_cast<double>(weightedSumS16<L16, L32>(src, parts, imaginary));
}

/** The fast float order over 2n interleaved floats, lane by lane. */
template <typename Ops>
void sumFastComplexFloats(const float* src, int n, double* out)
{
    long long m = 2ll * n;
    double d[2] = {0.0, 0.0};
    int realLane = 0; // the accumulator the even positions from here on feed
    while ((reinterpret_cast<std::uintptr_t>(src) & 12) != 0 && m > 0)
    {
        d[realLane] += static_cast<double>(readAt(src++));
        realLane ^= 1;
        --m;
    }
    float low, high;
    while (m > 0)
    {
        const int block = m > narrowSumBlock ? narrowSumBlock : static_cast<int>(m);
        sumBlockNarrow<Ops>(src, block, low, high);
        d[realLane] += static_cast<double>(low);
        d[realLane ^ 1] += static_cast<double>(high);
        src += block;
        m -= block;
    }
    // The peeled floats moved the real parts to whichever lane the first
    // float fed; undo that.
    out[0] = d[0];
    out[1] = d[1];
}

/** Four two-lane accumulators over groups of 4 complex values, then 2, then 1. */
template <typename L, typename Part>
void sumPreciseComplex(const Part* src, int n, double* out)
{
    using Vec = typename L::Vec;
    auto value = [src](int k)
    {
        return L::pair(static_cast<double>(readAt(src + 2 * k)),
                       static_cast<double>(readAt(src + 2 * k + 1)));
    };
    Vec p[4] = {L::zero(), L::zero(), L::zero(), L::zero()};
    int i = 0;
    for (; n - i >= 4; i += 4)
        for (int k = 0; k < 4; ++k)
            p[k] = L::add(p[k], value(i + k));
    if (n - i >= 2)
    {
        p[0] = L::add(p[0], value(i));
        p[1] = L::add(p[1], value(i + 1));
        i += 2;
    }
    if (i < n)
        p[0] = L::add(p[0], value(i));
    const Vec s = L::add(L::add(p[0], p[2]), L::add(p[1], p[3]));
    out[0] = L::lane0(s);
    out[1] = L::lane1(s);
}

/** 2^-scale from the biased exponent 1023 - scale limited to 0..2047. */
inline double scaleFactor(int scale)
{
    long long e = 1023ll - scale;
    e = e < 0 ? 0 : e > 2047 ? 2047 : e;
    const std::uint64_t bits = static_cast<std::uint64_t>(e) << 52;
    double f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

/** Both lanes of x 2^-scale, saturated and converted to int32. */
template <typename L>
void convertScaledPair(typename L::Vec x, int scale, int* out)
{
    const typename L::Vec v = L::mul(x, L::set1(scaleFactor(scale)));
    // This operand order lets a NaN through to the conversion (INT_MIN).
    L::roundToInt32(L::max(L::set1(-2147483648.0), L::min(L::set1(2147483647.0), v)), out);
}

/** *src 2^-scale, saturated and converted to int32. */
template <typename L>
int convertScaledOne(const double* src, int scale)
{
    int out[2];
    convertScaledPair<L>(L::set1(*src), scale, out);
    return out[0];
}

/** src[0] and src[1] times 2^-scale, saturated and converted into dst. */
template <typename L>
void convertScaledTwo(const double* src, std::int32_t* dst, int scale)
{
    int out[2];
    convertScaledPair<L>(L::load(src), scale, out);
    dst[0] = out[0];
    dst[1] = out[1];
}

/** Sample standard deviation of doubles by the corrected two-pass method. */
template <typename L>
double stdDevDoubles(const double* src, int n)
{
    using Vec = typename L::Vec;
    const double mean = sumDoubles<L>(src, n) / static_cast<double>(n);
    const Vec m = L::set1(mean);
    Vec d = L::zero(), q = L::zero();
    int i = 0;
    for (; n - i >= 2; i += 2)
    {
        const Vec dev = L::sub(L::load(src + i), m);
        d = L::add(d, dev);
        q = L::add(q, L::mul(dev, dev));
    }
    if (i < n)
    {
        const Vec dev = L::pair(readAt(src + i) - mean, 0.0);
        d = L::add(d, dev);
        q = L::add(q, L::mul(dev, dev));
    }
    const double deviations = L::lane0(d) + L::lane1(d);
    const double squares = L::lane0(q) + L::lane1(q);
    double variance =
        (squares - deviations * deviations / static_cast<double>(n)) / static_cast<double>(n - 1);
    // Rounding can leave a constant array's variance a hair below zero.
    if (variance < 0.0)
        variance = 0.0;
    return std::sqrt(variance);
}

template <typename L16, typename L32, typename L64>
int stdDevScaledS16(const std::int16_t* src, int n, int scale)
{
    const long long s1 = weightedSumS16<L16, L32>(src, n, L16::set1(1));
    unsigned long long s2 = 0;
    for (int i = 0; i < n; ++i)
    {
        const long long x = readAt(src + i);
        s2 += static_cast<unsigned long long>(x * x);
    }
    const __int128 v = static_cast<__int128>(n) * s2 - static_cast<__int128>(s1) * s1;
    const double variance =
        static_cast<double>(v) / (static_cast<double>(n - 1) * static_cast<double>(n));
    const double root = std::sqrt(variance) * scaleFactor(scale);
    int out[2];
    L64::roundToInt32(L64::min(L64::set1(root), L64::set1(2147483647.0)), out);
    return out[0];
}

} // namespace
} // namespace orvale::simd::kernels
