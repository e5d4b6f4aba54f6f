#pragma once

#include "ElementAccess.h"

#include <cmath>
#include <cstdint>

/** The float norm family, written once as 128-bit code for every build (the
    AVX, SSE4.1 and SSE3 results agree bit for bit): over one array x or the
    difference d = b - a of two, the sum of squares, the sum of magnitudes
    (L1) and the largest magnitude (infinity norm).

    Every term (x x, |x|, d d, |d|; the difference rounded first) and every
    combination is rounded to single precision, so the order is fixed:
    accumulators A and B of four lanes from +0. A head of h = 1..3 elements
    up to the 16-byte boundary of the (first) array, taken only when n > h:
    two to A lanes 0 and 1 when h >= 2, then one to A lane 0 when h is odd.
    Blocks of 8: the first four to A, the last four to B. Tail: four to A,
    then two to A lanes 0 and 1, then one to A lane 0. C = A (+) B; the
    result is (C1 (+) C3) (+) (C0 (+) C2).

    (+) is the addition for the sums and, for the infinity norms, u > v ? u : v
    with the accumulator on the left: a NaN term enters its lane, and the
    next term of that lane replaces it.

    Traits: the 4-lane set of Ops128 (loadU, storeU, set1, zero, add, sub,
    mul, andBits, fromBits, max).
*/
namespace orvale::simd::kernels
{
namespace
{

enum class NormKind
{
    sumSquares,
    l1,
    inf
};

template <NormKind kind>
float normCombine(float u, float v)
{
    if (kind == NormKind::inf)
        return u > v ? u : v;
    return u + v;
}

template <typename Ops, NormKind kind>
typename Ops::Vec normTerms(typename Ops::Vec x)
{
    if (kind == NormKind::sumSquares)
        return Ops::mul(x, x);
    return Ops::andBits(x, Ops::fromBits(0x7FFFFFFF));
}

template <typename Ops, NormKind kind>
typename Ops::Vec normCombine(typename Ops::Vec u, typename Ops::Vec v)
{
    return kind == NormKind::inf ? Ops::max(u, v) : Ops::add(u, v);
}

/** The values of one step: x, or b - a when b is given. */
template <typename Ops>
typename Ops::Vec normInput(const float* a, const float* b, long long i)
{
    const typename Ops::Vec x = Ops::loadU(a + i);
    return b == nullptr ? x : Ops::sub(Ops::loadU(b + i), x);
}

/** The family's skeleton over a, or over b - a when b is not null. */
template <typename Ops, NormKind kind>
float normFloat(const float* a, const float* b, long long n)
{
    using Vec = typename Ops::Vec;
    // Partial steps: the first count lanes of acc take the terms of a[i..].
    auto partial = [&](Vec acc, long long i, int count)
    {
        float lanes[4];
        Ops::storeU(lanes, acc);
        for (int j = 0; j < count; ++j)
        {
            const float x =
                b == nullptr ? readAt(a + i + j) : readAt(b + i + j) - readAt(a + i + j);
            lanes[j] =
                normCombine<kind>(lanes[j], kind == NormKind::sumSquares ? x * x : std::fabs(x));
        }
        return Ops::loadU(lanes);
    };
    Vec accA = Ops::zero(), accB = Ops::zero();
    long long i = 0;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(a);
    if ((address & 3) == 0 && (address & 15) != 0)
    {
        const int h = 4 - static_cast<int>((address & 15) / 4);
        if (n > h)
        {
            if (h >= 2)
            {
                accA = partial(accA, i, 2);
                i += 2;
            }
            if (h & 1)
            {
                accA = partial(accA, i, 1);
                i += 1;
            }
        }
    }
    for (; n - i >= 8; i += 8)
    {
        accA = normCombine<Ops, kind>(accA, normTerms<Ops, kind>(normInput<Ops>(a, b, i)));
        accB = normCombine<Ops, kind>(accB, normTerms<Ops, kind>(normInput<Ops>(a, b, i + 4)));
    }
    if (n - i >= 4)
    {
        accA = normCombine<Ops, kind>(accA, normTerms<Ops, kind>(normInput<Ops>(a, b, i)));
        i += 4;
    }
    if (n - i >= 2)
    {
        accA = partial(accA, i, 2);
        i += 2;
    }
    if (n - i == 1)
        accA = partial(accA, i, 1);
    float c[4];
    Ops::storeU(c, normCombine<Ops, kind>(accA, accB));
    return normCombine<kind>(normCombine<kind>(c[1], c[3]), normCombine<kind>(c[0], c[2]));
}

} // namespace
} // namespace orvale::simd::kernels
