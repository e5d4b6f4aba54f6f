#pragma once

#include "ElementAccess.h"

#include <cmath>
#include <cstdint>

/** Integer square roots with a scale factor and the complex 16-bit roots,
    for the SSE3 and SSE4.1 builds, which compile the same code.

    Scaled roots: each result is sqrt(x) * 2^-s rounded to the nearest
    integer and saturated to the result type; for s > 0 a tie
    (x = (2j+1)^2 4^(s-1)) goes to the even neighbour, for s <= 0 none can
    occur. A negative input of the signed kernels gives 0 and is reported.
    The root comes from the double square root of x, corrected by exact
    integer arithmetic (r^2 <= x < (r+1)^2 checked in 64 or 128 bits), so
    the result is exact for every 64-bit input and every scale factor.

    Complex 16-bit roots of z = x + iy, three kernels with their own rounding:
    - unscaled: M = |z| rounded to an integer, P = ceil((x + M) / 2),
      Q = ceil((M - x) / 2), the parts round(sqrt(P)) and +-round(sqrt(Q)),
      signed as y, all exact integer roots;
    - scaled, half-sum: with f = 2^(-1-2s) and h = |z| in double,
      sqrt((h + x) f) and +-sqrt((h - x) f);
    - scaled, root and division: t = sqrt((h + |x|) f), u = |y| f / t (0 for
      t = 0), (t, u) for x >= 0, else (u, t), the imaginary part signed as y.
    The scaled parts are rounded to nearest and saturated to 16 bits; f is a
    double for -511 <= s <= 510.
*/
namespace orvale::simd::kernels
{
namespace
{

using u128 = unsigned __int128;

/** floor(sqrt(x)) exactly, for x below 2^104. */
inline unsigned long long floorRoot(u128 x)
{
    auto r = static_cast<unsigned long long>(std::sqrt(static_cast<double>(x)));
    while (static_cast<u128>(r) * r > x)
        --r;
    while (static_cast<u128>(r + 1) * (r + 1) <= x)
        ++r;
    return r;
}

/** The nearest integer to sqrt(x); no tie exists for an integer x. */
inline unsigned long long nearestRoot(u128 x)
{
    const unsigned long long r = floorRoot(x);
    return x > static_cast<u128>(r) * r + r ? r + 1 : r;
}

/** sqrt(x) 2^-s rounded to nearest, ties to even, at most `highest`; x >= 0. */
inline unsigned long long scaledRoot(unsigned long long x, int s, unsigned long long highest)
{
    if (x == 0)
        return 0;
    unsigned long long root;
    if (s <= 0)
    {
        // Beyond a shift of 40 bits every nonzero root exceeds 2^20 and saturates.
        root = -s > 20 ? highest : nearestRoot(static_cast<u128>(x) << (-2 * s));
    }
    else if (s > 40)
    {
        root = 0; // sqrt(x) < 2^32
    }
    else
    {
        const unsigned long long j = floorRoot(x) >> s;
        const u128 tie = (static_cast<u128>(2 * j + 1) * (2 * j + 1)) << (2 * (s - 1));
        root = x > tie || (x == tie && (j & 1) != 0) ? j + 1 : j;
    }
    return root < highest ? root : highest;
}

/** The scaled roots of n elements; true when one was negative. */
template <typename Source, typename Result, unsigned long long highest>
bool sqrtScaled(const Source* src, Result* dst, int n, int s)
{
    bool negative = false;
    for (int i = 0; i < n; ++i)
    {
        const long long x = static_cast<long long>(readAt(src + i));
        negative = negative || x < 0;
        writeAt(dst + i, static_cast<Result>(scaledRoot(
                             x < 0 ? 0 : static_cast<unsigned long long>(x), s, highest)));
    }
    return negative;
}

inline void lookupBytes(const std::uint8_t* src, std::uint8_t* dst, int n,
                        const std::uint8_t* table)
{
    for (int i = 0; i < n; ++i)
        dst[i] = table[src[i]];
}

inline void sqrtComplexS16(const std::int16_t* src, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const long long x = readAt(src + 2 * i), y = readAt(src + 2 * i + 1);
        const long long m = static_cast<long long>(nearestRoot(static_cast<u128>(x * x + y * y)));
        const long long p = (x + m + 1) >> 1, q = (m - x + 1) >> 1; // ceil of the halves
        const auto re = static_cast<std::int16_t>(nearestRoot(static_cast<u128>(p)));
        const auto magnitude = static_cast<std::int16_t>(nearestRoot(static_cast<u128>(q)));
        writeAt(dst + 2 * i, re);
        writeAt(dst + 2 * i + 1, static_cast<std::int16_t>(y < 0 ? -magnitude : magnitude));
    }
}

/** 2^(-1-2s) for -511 <= s <= 510, built in the exponent field. */
inline double halfQuarterPower(int s)
{
    return bitCast<double>(static_cast<std::uint64_t>(1022 - 2 * s) << 52);
}

/** The two parts rounded to nearest and saturated to 16 bits. */
template <typename L>
void storeComplexS16(std::int16_t* dst, double re, double im)
{
    int q[2];
    L::roundToInt32(L::min(L::max(L::pair(re, im), L::set1(-32768.0)), L::set1(32767.0)), q);
    writeAt(dst, static_cast<std::int16_t>(q[0]));
    writeAt(dst + 1, static_cast<std::int16_t>(q[1]));
}

template <typename L, bool rootAndDivision>
void sqrtScaledComplexS16(const std::int16_t* src, std::int16_t* dst, int n, int s)
{
    const double f = halfQuarterPower(s);
    for (int i = 0; i < n; ++i)
    {
        const double x = readAt(src + 2 * i), y = readAt(src + 2 * i + 1);
        const double h = std::sqrt(x * x + y * y); // exact sum: below 2^32
        double re, im;
        if (rootAndDivision)
        {
            const double t = std::sqrt((h + std::fabs(x)) * f);
            const double u = t == 0.0 ? 0.0 : std::fabs(y) * f / t;
            re = x >= 0.0 ? t : u;
            im = x >= 0.0 ? u : t;
        }
        else
        {
            re = std::sqrt((h + x) * f);
            im = std::sqrt((h - x) * f);
        }
        storeComplexS16<L>(dst + 2 * i, re, y < 0.0 ? -im : im);
    }
}

} // namespace
} // namespace orvale::simd::kernels
