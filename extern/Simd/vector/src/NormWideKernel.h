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

    The 16-bit norms are exact integers, so any order gives them; vectors
    of eight elements, then the rest one at a time:
    - infNormS16: the larger magnitude of the smallest and largest element
      (all -32768 gives 32768);
    - l1NormS16: the low 32 bits of the exact sum of magnitudes;
    - sumSquaresS16, sumSquaresDiffS16: exact 64-bit sums of squares (the
      differences take a scalar loop);
    - infNormDiffS16: the largest |a - b| (0 to 65535);
    - l1NormDiffS16: the exact sum of |a - b| (32-bit lanes alone would wrap
      beyond 262,144 elements; they are emptied into 64-bit sums in time).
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

/** |a - b| of eight 16-bit pairs as unsigned 16-bit lanes (0 to 65535): both
    moved into the unsigned range, then the saturating differences both ways. */
template <typename S16>
typename S16::Vec absoluteDifferences(typename S16::Vec a, typename S16::Vec b)
{
    const typename S16::Vec flip = S16::set1(-32768);
    const typename S16::Vec x = S16::xorBits(a, flip), y = S16::xorBits(b, flip);
    return S16::orBits(S16::subUnsignedSaturated(x, y), S16::subUnsignedSaturated(y, x));
}

template <typename S16>
std::uint32_t infNormS16(const std::int16_t* p, int n)
{
    using Vec = typename S16::Vec;
    Vec lowest = S16::set1(32767), highest = S16::set1(-32768);
    int i = 0;
    for (; n - i >= 8; i += 8)
    {
        const Vec x = S16::load(p + i);
        lowest = S16::min(lowest, x);
        highest = S16::max(highest, x);
    }
    alignas(16) std::int16_t lows[8], highs[8];
    S16::store(lows, lowest);
    S16::store(highs, highest);
    int low = 32767, high = -32768;
    for (int k = 0; k < 8; ++k)
    {
        low = lows[k] < low ? lows[k] : low;
        high = highs[k] > high ? highs[k] : high;
    }
    for (; i < n; ++i)
    {
        low = p[i] < low ? p[i] : low;
        high = p[i] > high ? p[i] : high;
    }
    const int a = low < 0 ? -low : low, b = high < 0 ? -high : high;
    return static_cast<std::uint32_t>(a > b ? a : b);
}

template <typename S16, typename S64>
std::uint32_t l1NormS16(const std::int16_t* p, int n)
{
    using Vec = typename S16::Vec;
    // 32-bit lanes may wrap: only the low 32 bits of the total are kept.
    Vec sums = S16::zero();
    int i = 0;
    for (; n - i >= 8; i += 8)
    {
        const Vec x = S16::load(p + i);
        // The 16-bit negate leaves -32768 as 0x8000, which reads as 32768.
        sums = S16::addWidened(sums,
                               S16::select(S16::less(x, S16::zero()), S16::sub(S16::zero(), x), x));
    }
    const Vec total = S64::addUnsigned32(S64::zero(), sums);
    std::int64_t sum = S64::lane0(total) + S64::lane1(total);
    for (; i < n; ++i)
        sum += p[i] < 0 ? -static_cast<std::int64_t>(p[i]) : p[i];
    return static_cast<std::uint32_t>(sum);
}

template <typename S16, typename S64>
std::int64_t sumSquaresS16(const std::int16_t* p, int n)
{
    // A pair sum is at most 2^31, so it reads exactly as unsigned.
    typename S64::Vec total = S64::zero();
    int i = 0;
    for (; n - i >= 8; i += 8)
    {
        const typename S16::Vec x = S16::load(p + i);
        total = S64::addUnsigned32(total, S16::pairDot(x, x));
    }
    std::int64_t sum = S64::lane0(total) + S64::lane1(total);
    for (; i < n; ++i)
        sum += static_cast<std::int64_t>(p[i]) * p[i];
    return sum;
}

/** A scalar loop: the differences need 17 bits, beyond the 16-bit multiply-add. */
inline std::int64_t sumSquaresDiffS16(const std::int16_t* a, const std::int16_t* b, int n)
{
    std::int64_t total = 0;
    for (int i = n - 1; i >= 0; --i)
    {
        const std::int64_t d = static_cast<std::int64_t>(b[i]) - a[i];
        total += d * d;
    }
    return total;
}

template <typename S16>
std::uint64_t infNormDiffS16(const std::int16_t* a, const std::int16_t* b, int n)
{
    using Vec = typename S16::Vec;
    // Unsigned values ordered by the signed maximum after flipping their top bit.
    const Vec flip = S16::set1(-32768);
    Vec largest = flip;
    int i = 0;
    for (; n - i >= 8; i += 8)
        largest = S16::max(
            largest,
            S16::xorBits(absoluteDifferences<S16>(S16::load(a + i), S16::load(b + i)), flip));
    alignas(16) std::uint16_t lanes[8];
    S16::store(lanes, S16::xorBits(largest, flip));
    std::uint64_t result = 0;
    for (int k = 0; k < 8; ++k)
        result = lanes[k] > result ? lanes[k] : result;
    for (; i < n; ++i)
    {
        const std::int64_t d = static_cast<std::int64_t>(b[i]) - a[i];
        const std::uint64_t m = static_cast<std::uint64_t>(d < 0 ? -d : d);
        result = m > result ? m : result;
    }
    return result;
}

template <typename S16, typename S64>
std::int64_t l1NormDiffS16(const std::int16_t* a, const std::int16_t* b, int n)
{
    // Each 32-bit lane takes two values of at most 65535 per vector, so
    // 32768 vectors (262,144 elements) stay below 2^32; the lanes then move
    // into the 64-bit total before they could wrap.
    constexpr int vectorsPerFlush = 32768;
    typename S64::Vec total = S64::zero();
    int i = 0;
    while (n - i >= 8)
    {
        typename S16::Vec sums = S16::zero();
        for (int v = 0; v < vectorsPerFlush && n - i >= 8; ++v, i += 8)
            sums =
                S16::addWidened(sums, absoluteDifferences<S16>(S16::load(a + i), S16::load(b + i)));
        total = S64::addUnsigned32(total, sums);
    }
    std::int64_t sum = S64::lane0(total) + S64::lane1(total);
    for (; i < n; ++i)
    {
        const std::int64_t d = static_cast<std::int64_t>(b[i]) - a[i];
        sum += d < 0 ? -d : d;
    }
    return sum;
}

} // namespace
} // namespace orvale::simd::kernels
