#pragma once

#include "NormKernel.h" // NormKind

#include <cstdint>

/** The SSE3 build's double and 16-bit integer norms (nothing in the system
    calls them; the float family is NormKernel.h).

    Doubles follow the float skeleton with two lanes per accumulator: one
    element to A lane 0 when the (first) array is 8- but not 16-byte
    aligned; blocks of 4, elements 0 and 1 to A, 2 and 3 to B; a pair to A,
    then one element to A lane 0; C = A (+) B, result C0 (+) C1. The terms
    and (+) are those of the float family (difference b - a rounded first).
    Two-lane vectors over the build's LanesF64 keep that order lane by lane,
    so the results are those of the scalar order bit for bit.

    The 16-bit norms are exact integers, so any order gives them:
    - infNormS16: the larger magnitude of the smallest and largest element
      (all -32768 gives 32768);
    - l1NormS16: the low 32 bits of the exact sum of magnitudes;
    - sumSquaresS16, sumSquaresDiffS16: exact 64-bit sums of squares;
    - infNormDiffS16: the largest |a - b| (0 to 65535);
    - l1NormDiffS16: the exact sum of |a - b| (a plain vector form with
      32-bit lanes would wrap beyond 262,144 elements; this one stays exact).
*/
namespace orvale::simd::kernels
{
namespace
{

template <typename L, NormKind kind>
typename L::Vec normCombineDouble(typename L::Vec u, typename L::Vec v)
{
    // maxpd's rule is u > v ? u : v per lane, so a NaN term wins as in a scan.
    return kind == NormKind::inf ? L::max(u, v) : L::add(u, v);
}

template <typename L, NormKind kind>
double normDouble(const double* a, const double* b, long long n)
{
    using Vec = typename L::Vec;
    Vec accA = L::zero(), accB = L::zero();
    auto term = [&](Vec x)
    {
        // The magnitude clears the sign bit, NaN included.
        return kind == NormKind::sumSquares ? L::mul(x, x) : L::andNotBits(L::set1(-0.0), x);
    };
    auto pairAt = [&](long long i)
    { return b == nullptr ? L::load(a + i) : L::sub(L::load(b + i), L::load(a + i)); };
    // One element into lane 0; lane 1 keeps its bits.
    auto single = [&](Vec& acc, long long i)
    {
        const double x = b == nullptr ? a[i] : b[i] - a[i];
        const Vec sum = normCombineDouble<L, kind>(acc, term(L::pair(x, 0.0)));
        acc = L::pair(L::lane0(sum), L::lane1(acc));
    };
    long long i = 0;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(a);
    if ((address & 7) == 0 && (address & 15) != 0)
        single(accA, i++);
    for (; n - i >= 4; i += 4)
    {
        accA = normCombineDouble<L, kind>(accA, term(pairAt(i)));
        accB = normCombineDouble<L, kind>(accB, term(pairAt(i + 2)));
    }
    if (n - i >= 2)
    {
        accA = normCombineDouble<L, kind>(accA, term(pairAt(i)));
        i += 2;
    }
    if (n - i == 1)
        single(accA, i);
    const Vec c = normCombineDouble<L, kind>(accA, accB);
    return L::lane0(
        normCombineDouble<L, kind>(L::pair(L::lane0(c), 0.0), L::pair(L::lane1(c), 0.0)));
}

inline std::uint32_t infNormS16(const std::int16_t* p, int n)
{
    int low = 32767, high = -32768;
    for (int i = 0; i < n; ++i)
    {
        low = p[i] < low ? p[i] : low;
        high = p[i] > high ? p[i] : high;
    }
    const int a = low < 0 ? -low : low, b = high < 0 ? -high : high;
    return static_cast<std::uint32_t>(a > b ? a : b);
}

inline std::uint32_t l1NormS16(const std::int16_t* p, int n)
{
    std::int64_t total = 0;
    for (int i = 0; i < n; ++i)
        total += p[i] < 0 ? -static_cast<std::int64_t>(p[i]) : p[i];
    return static_cast<std::uint32_t>(total);
}

inline std::int64_t sumSquaresS16(const std::int16_t* a, const std::int16_t* b, int n)
{
    std::int64_t total = 0;
    for (int i = 0; i < n; ++i)
    {
        const std::int64_t d = b == nullptr ? a[i] : static_cast<std::int64_t>(b[i]) - a[i];
        total += d * d;
    }
    return total;
}

inline std::uint64_t infNormDiffS16(const std::int16_t* a, const std::int16_t* b, int n)
{
    std::uint64_t largest = 0;
    for (int i = 0; i < n; ++i)
    {
        const std::int64_t d = static_cast<std::int64_t>(b[i]) - a[i];
        const std::uint64_t m = static_cast<std::uint64_t>(d < 0 ? -d : d);
        largest = m > largest ? m : largest;
    }
    return largest;
}

inline std::int64_t l1NormDiffS16(const std::int16_t* a, const std::int16_t* b, int n)
{
    std::int64_t total = 0;
    for (int i = 0; i < n; ++i)
    {
        const std::int64_t d = static_cast<std::int64_t>(b[i]) - a[i];
        total += d < 0 ? -d : d;
    }
    return total;
}

} // namespace
} // namespace orvale::simd::kernels
