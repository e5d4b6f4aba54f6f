#pragma once

#include <cstdint>
#include <emmintrin.h>

/** The SSE3 build's integer dot products (nothing in the system calls them).

    Scaled kernels: integers converted exactly to double, each product
    rounded to double, sums in double in the stated dealing; then y = sum *
    scale per component: above 2147483647 gives 0x7FFFFFFF, below
    -2147483648 (or NaN) 0x80000000, otherwise the nearest integer, ties to
    even. They compute with round-to-nearest, switching a caller's directed
    rounding off for the call and back on afterwards; the exception flags
    raised during the call stay raised (as the sine and cosine keep them).
    - dotScaledS32: P and Q of two lanes; when n >= 12 the first
      6 floor((n - 6) / 6) elements in groups of 6, pairs to P, Q, P; all
      others singly to P lane 0; (P0 + Q0) + (P1 + Q1).
    - dotScaledS32CS32 (a real, b complex): complex P and Q; when n >= 8 the
      first 4 floor((n - 4) / 4) elements in groups of 4, elements 0 and 2
      to P, 1 and 3 to Q; the rest singly to P; P + Q.
    - dotScaledCS32: the complex sums in element order; real sum ar br -
      sum ai bi, imaginary sum ar bi + sum ai br.
    - dotScaledS16S32 (a 16-bit): singles into P lane 0 while a is not
      16-byte aligned (all of them at an odd address); blocks of 8, pairs to
      P, Q, P, Q; the rest singly to P lane 0; (P0 + Q0) + (P1 + Q1).

    Exact kernels (dotS16ToS64, dotS16ToS64NoPeel, dotS16CS16ToCS64,
    dotCS16ToCS64): 64-bit integer sums of the exact products, so every
    order gives the same result. Vectors take the 16-bit multiply-add, whose
    pair sums are lowered by 1 so that the one sum outside the signed 32-bit
    range (2^31, from two (-32768)^2 products) fits before it is widened;
    the count of lowered sums is added back. Single elements are multiplied
    as they are.
*/
namespace orvale::simd::kernels
{
namespace
{

constexpr unsigned mxcsrRounding = 0x6000;

/** Runs f under round-to-nearest; a caller's other rounding comes back, flags kept. */
template <typename F>
void withNearestRounding(F f)
{
    const unsigned entry = _mm_getcsr();
    const bool switched = (entry & mxcsrRounding) != 0;
    if (switched)
        _mm_setcsr(entry & ~mxcsrRounding);
    f();
    if (switched)
        _mm_setcsr(entry | (_mm_getcsr() & 0x3F));
}

inline std::int32_t scaledToInt32(double sum, double scale)
{
    const double y = sum * scale;
    if (y > 2147483647.0)
        return 0x7FFFFFFF;
    if (!(y >= -2147483648.0))
        return static_cast<std::int32_t>(0x80000000u);
    return _mm_cvtsd_si32(_mm_set_sd(y)); // nearest, ties to even
}

inline void dotScaledS32(const std::int32_t* a, const std::int32_t* b, int n, const double* scale,
                         std::int32_t* out)
{
    withNearestRounding(
        [&]
        {
            double p[2] = {0.0, 0.0}, q[2] = {0.0, 0.0};
            auto product = [&](int i)
            { return static_cast<double>(a[i]) * static_cast<double>(b[i]); };
            const int grouped = n >= 12 ? 6 * ((n - 6) / 6) : 0;
            for (int i = 0; i < grouped; i += 6)
                for (int j = 0; j < 2; ++j)
                {
                    p[j] = p[j] + product(i + j);
                    q[j] = q[j] + product(i + 2 + j);
                    p[j] = p[j] + product(i + 4 + j);
                }
            for (int i = grouped; i < n; ++i)
                p[0] = p[0] + product(i);
            *out = scaledToInt32((p[0] + q[0]) + (p[1] + q[1]), *scale);
        });
}

inline void dotScaledS32CS32(const std::int32_t* a, const std::int32_t* b, int n,
                             const double* scale, std::int32_t* out)
{
    withNearestRounding(
        [&]
        {
            double p[2] = {0.0, 0.0}, q[2] = {0.0, 0.0};
            auto deal = [&](double* s, int i)
            {
                const double x = a[i];
                s[0] = s[0] + x * static_cast<double>(b[2 * i]);
                s[1] = s[1] + x * static_cast<double>(b[2 * i + 1]);
            };
            const int grouped = n >= 8 ? 4 * ((n - 4) / 4) : 0;
            for (int i = 0; i < grouped; i += 4)
            {
                deal(p, i);
                deal(q, i + 1);
                deal(p, i + 2);
                deal(q, i + 3);
            }
            for (int i = grouped; i < n; ++i)
                deal(p, i);
            out[0] = scaledToInt32(p[0] + q[0], *scale);
            out[1] = scaledToInt32(p[1] + q[1], *scale);
        });
}

inline void dotScaledCS32(const std::int32_t* a, const std::int32_t* b, int n, const double* scale,
                          std::int32_t* out)
{
    withNearestRounding(
        [&]
        {
            double rr = 0.0, ii = 0.0, ri = 0.0, ir = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const double ar = a[2 * i], ai = a[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];
                rr = rr + ar * br;
                ii = ii + ai * bi;
                ri = ri + ar * bi;
                ir = ir + ai * br;
            }
            out[0] = scaledToInt32(rr - ii, *scale);
            out[1] = scaledToInt32(ri + ir, *scale);
        });
}

inline void dotScaledS16S32(const std::int16_t* a, const std::int32_t* b, int n,
                            const double* scale, std::int32_t* out)
{
    withNearestRounding(
        [&]
        {
            double p[2] = {0.0, 0.0}, q[2] = {0.0, 0.0};
            auto product = [&](int i)
            { return static_cast<double>(a[i]) * static_cast<double>(b[i]); };
            int i = 0;
            for (; i < n && (reinterpret_cast<std::uintptr_t>(a + i) & 15) != 0; ++i)
                p[0] = p[0] + product(i);
            for (; n - i >= 8; i += 8)
                for (int j = 0; j < 2; ++j)
                {
                    p[j] = p[j] + product(i + j);
                    q[j] = q[j] + product(i + 2 + j);
                    p[j] = p[j] + product(i + 4 + j);
                    q[j] = q[j] + product(i + 6 + j);
                }
            for (; i < n; ++i)
                p[0] = p[0] + product(i);
            *out = scaledToInt32((p[0] + q[0]) + (p[1] + q[1]), *scale);
        });
}

/** Sums of biased pair sums (S16::pairDotBiased) in two 64-bit lanes; each
    lane counts its pair sums, so lane(k) gives back the exact sum. */
template <typename S64>
struct BiasedPairSums
{
    typename S64::Vec sums = S64::zero();
    std::int64_t pairsPerLane = 0;

    /** Adds four biased pair sums: lanes 0 and 2 to the first sum, 1 and 3 to the second. */
    void add(typename S64::Vec biased)
    {
        sums = S64::addSigned32(sums, biased);
        pairsPerLane += 2;
    }
    std::int64_t first() const { return S64::lane0(sums) + pairsPerLane; }
    std::int64_t second() const { return S64::lane1(sums) + pairsPerLane; }
};

/** With peel, single elements until a is 16-byte aligned (every element at
    an odd address), as the peeling kernel is described; the result is the
    same exact sum either way. */
template <typename S16, typename S64, bool peel>
std::int64_t dotS16ToS64(const std::int16_t* a, const std::int16_t* b, int n)
{
    std::int64_t total = 0;
    int i = 0;
    if (peel)
        for (; i < n && (reinterpret_cast<std::uintptr_t>(a + i) & 15) != 0; ++i)
            total += static_cast<std::int64_t>(a[i]) * b[i];
    BiasedPairSums<S64> sums;
    for (; n - i >= 8; i += 8)
        sums.add(S16::pairDotBiased(S16::load(a + i), S16::load(b + i)));
    for (; i < n; ++i)
        total += static_cast<std::int64_t>(a[i]) * b[i];
    return total + sums.first() + sums.second();
}

/** a real, b complex (interleaved); out receives real then imaginary. */
template <typename S16, typename S64>
void dotS16CS16ToCS64(const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out)
{
    // (a0, a1, a0, a1, ...) against (br0, br1, bi0, bi1, ...): one pair sum
    // per part of two neighbouring values.
    BiasedPairSums<S64> sums;
    int i = 0;
    for (; n - i >= 8; i += 8)
    {
        const typename S16::Vec x = S16::load(a + i);
        sums.add(
            S16::pairDotBiased(S16::repeatPairsLow(x), S16::partsInPairs(S16::load(b + 2 * i))));
        sums.add(S16::pairDotBiased(S16::repeatPairsHigh(x),
                                    S16::partsInPairs(S16::load(b + 2 * i + 8))));
    }
    std::int64_t re = sums.first(), im = sums.second();
    for (; i < n; ++i)
    {
        re += static_cast<std::int64_t>(a[i]) * b[2 * i];
        im += static_cast<std::int64_t>(a[i]) * b[2 * i + 1];
    }
    out[0] = re;
    out[1] = im;
}

template <typename S16, typename S64>
void dotCS16ToCS64(const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out)
{
    // With the parts in pairs, one multiply-add gives (sum ar br, sum ai bi)
    // and, against b's halves exchanged, (sum ar bi, sum ai br).
    BiasedPairSums<S64> same, crossed;
    int i = 0;
    for (; n - i >= 4; i += 4)
    {
        const typename S16::Vec x = S16::partsInPairs(S16::load(a + 2 * i));
        const typename S16::Vec y = S16::partsInPairs(S16::load(b + 2 * i));
        same.add(S16::pairDotBiased(x, y));
        crossed.add(S16::pairDotBiased(x, S16::swapPairsInHalves(y)));
    }
    std::int64_t re = same.first() - same.second(), im = crossed.first() + crossed.second();
    for (; i < n; ++i)
    {
        const std::int64_t ar = a[2 * i], ai = a[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];
        re += ar * br - ai * bi;
        im += ar * bi + ai * br;
    }
    out[0] = re;
    out[1] = im;
}

} // namespace
} // namespace orvale::simd::kernels
