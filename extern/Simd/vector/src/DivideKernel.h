#pragma once

#include "ElementwiseKernels.h"

/** Element-wise float division dst[i] = dividends[i] / divisors[i], written
    once for every build over its natural-width Ops.

    A group of Ops::width lanes takes the reciprocal estimate r of the divisor
    d with a second-order correction, in this order of float operations:
    q0 = x*r, e = 1 - d*r, quotient = q0 + (q0*e + q0)*e. That is within
    2 ulp of the true quotient whenever d and the quotient are normal floats.
    The estimate stands only where 2^-125 <= |q0| < 2^127; a group with any
    other lane is divided exactly instead. That one test catches every input
    the estimate gets wrong: a zero or subnormal divisor has an infinite
    reciprocal estimate and an infinite or NaN q0; an infinite divisor, or one
    at or above 2^126, an estimate flushed to zero and a zero or NaN q0; an
    infinite dividend an infinite or NaN q0; a NaN on either side a NaN q0. Where q0 passes, d*r is
    within the estimate's error of 1, e is tiny, and the quotient stays a
    normal finite float that cannot overflow. A quotient that does not fit
    there (overflowing, subnormal, or just inside either end of the range) is
    thus divided exactly too. The exact division keeps the IEEE results, 1/-0
    = -inf and 0/0 a quiet NaN among them.
    Partial groups fill their idle lanes with 1/1, so an element's result does
    not depend on whether it falls in the head, the body or the tail.

    The body takes two groups per step and tests them with one mask
    extraction; only a step that holds such a lane looks at its groups one by
    one, so each group still goes exact or not on its own lanes alone.

    The dividends come from an array or are one constant for every element
    (c / a[i]); the loop is the same, so both get the same quotient for the
    same pair of values.
*/
namespace orvale::simd::kernels
{
// Internal linkage: each build's translation unit gets its own copy of every
// helper here, compiled with its own instruction set, and the linker can never
// merge an AVX copy into an SSE caller.
namespace
{

/** The estimate-path quotients of one group; stands is set in the lanes
    whose estimate can stand (see the header comment). */
template <typename Ops>
typename Ops::Vec estimateQuotients(typename Ops::Vec d, typename Ops::Vec x,
                                    typename Ops::Vec& stands)
{
    using Vec = typename Ops::Vec;
    const Vec r = Ops::rcpEstimate(d);
    const Vec e = Ops::sub(Ops::set1(1.0f), Ops::mul(d, r));
    const Vec q0 = Ops::mul(x, r);
    // Tested on q0, early in the chain, rather than on the result: the test
    // then overlaps the correction instead of lengthening it.
    const Vec absQ0 = Ops::andBits(q0, Ops::fromBits(0x7FFFFFFF));
    stands = Ops::andBits(Ops::lessEqual(Ops::set1(0x1p-125f), absQ0),
                          Ops::less(absQ0, Ops::set1(0x1p127f)));
    return Ops::add(q0, Ops::mul(Ops::add(Ops::mul(q0, e), q0), e));
}

template <typename Ops>
constexpr int allLanes = (1 << Ops::width) - 1;

/** The exact quotients of a group the estimate cannot give; sets zeroSeen when a divisor is +0 or
 * -0. */
template <typename Ops>
typename Ops::Vec divideExactly(typename Ops::Vec d, typename Ops::Vec x, bool& zeroSeen)
{
    // A zero dividend over a normal divisor lands here too (q is zero); the
    // exact division gives the same signed zero.
    if (Ops::maskBits(Ops::equal(d, Ops::zero())) != 0)
        zeroSeen = true;
    return Ops::div(x, d);
}

/** The quotients of one group; sets zeroSeen when a divisor is +0 or -0. */
template <typename Ops>
typename Ops::Vec divideGroup(typename Ops::Vec d, typename Ops::Vec x, bool& zeroSeen)
{
    typename Ops::Vec stands;
    const typename Ops::Vec q = estimateQuotients<Ops>(d, x, stands);
    if (Ops::maskBits(stands) == allLanes<Ops>)
        return q;
    return divideExactly<Ops>(d, x, zeroSeen);
}

/** divideGroup with the flag as the SSE builds' four-lane routine reports it:
    set to 1 on a zero divisor, left alone otherwise. */
template <typename Ops>
typename Ops::Vec divideGroupFlagged(typename Ops::Vec d, typename Ops::Vec x, int* flag)
{
    bool zeroSeen = false;
    const typename Ops::Vec q = divideGroup<Ops>(d, x, zeroSeen);
    if (zeroSeen)
        *flag = 1;
    return q;
}

/** The routine a build divides one group by: its exported four-lane routine
    (Vec (*)(Vec, Vec, int* flag)), or divideGroup itself when it has none
    (nullptr). */
template <typename Ops, auto group>
typename Ops::Vec divideOneGroup(typename Ops::Vec d, typename Ops::Vec x, bool& zeroSeen)
{
    if constexpr (isNone<group>)
        return divideGroup<Ops>(d, x, zeroSeen);
    else
    {
        int flag = 0;
        const typename Ops::Vec q = group(d, x, &flag);
        zeroSeen = zeroSeen || flag != 0;
        return q;
    }
}

/** Dividends read from an array, one per element. */
struct DividendArray
{
    const float* p;
    template <typename Ops>
    typename Ops::Vec group(int i) const
    {
        return Ops::loadU(p + i);
    }
    float at(int i) const { return readAt(p + i); }
};

/** One dividend for every element: the constant over each element. */
struct DividendConstant
{
    float c;
    template <typename Ops>
    typename Ops::Vec group(int) const
    {
        return Ops::set1(c);
    }
    float at(int) const { return c; }
};

/** One partial group of k < width elements, idle lanes 1/1. */
template <typename Ops, auto group, typename Dividends>
void divideStaged(const float* divisors, Dividends dividends, int from, float* dst, int k,
                  bool& zeroSeen)
{
    alignas(32) float d[Ops::width];
    alignas(32) float x[Ops::width];
    for (int j = 0; j < Ops::width; ++j)
    {
        d[j] = j < k ? readAt(divisors + from + j) : 1.0f;
        x[j] = j < k ? dividends.at(from + j) : 1.0f;
    }
    Ops::storeA(d, divideOneGroup<Ops, group>(Ops::loadA(d), Ops::loadA(x), zeroSeen));
    std::memcpy(dst + from, d, sizeof(float) * static_cast<size_t>(k));
}

/** dst[i] = dividend i / divisors[i]; returns true when a divisor was zero.
    dst may be the divisors or the dividends array. n >= 1. */
template <typename Ops, auto group, typename Dividends>
bool divideFloatsFrom(const float* divisors, Dividends dividends, float* dst, int n)
{
    constexpr int w = Ops::width;
    bool zeroSeen = false;
    int i = 0;
    const int head = (address(dst) & 3) == 0 ? elementsToVectorBoundary<Ops>(dst) : 0;
    if (head > 0)
    {
        i = head < n ? head : n;
        divideStaged<Ops, group>(divisors, dividends, 0, dst, i, zeroSeen);
    }
    using Vec = typename Ops::Vec;
    const bool aligned = (address(dst + i) & (Ops::alignment - 1)) == 0;
    auto store = [aligned](float* p, Vec q)
    {
        if (aligned)
            Ops::storeA(p, q);
        else
            Ops::storeU(p, q);
    };
    for (; i + 2 * w <= n; i += 2 * w)
    {
        // Every load comes before the stores: dst may be either source.
        const Vec da = Ops::loadU(divisors + i);
        const Vec db = Ops::loadU(divisors + i + w);
        const Vec xa = dividends.template group<Ops>(i);
        const Vec xb = dividends.template group<Ops>(i + w);
        Vec standA, standB;
        Vec qa = estimateQuotients<Ops>(da, xa, standA);
        Vec qb = estimateQuotients<Ops>(db, xb, standB);
        if (Ops::maskBits(Ops::andBits(standA, standB)) != allLanes<Ops>)
        {
            if (Ops::maskBits(standA) != allLanes<Ops>)
                qa = divideExactly<Ops>(da, xa, zeroSeen);
            if (Ops::maskBits(standB) != allLanes<Ops>)
                qb = divideExactly<Ops>(db, xb, zeroSeen);
        }
        store(dst + i, qa);
        store(dst + i + w, qb);
    }
    if (i + w <= n)
    {
        store(dst + i, divideOneGroup<Ops, group>(Ops::loadU(divisors + i),
                                                  dividends.template group<Ops>(i), zeroSeen));
        i += w;
    }
    if (i < n)
        divideStaged<Ops, group>(divisors, dividends, i, dst, n - i, zeroSeen);
    return zeroSeen;
}

/** Returns true when a divisor was zero. dst may be the dividends array. n >= 1.
    Partial groups go through `group` when the build has one. */
template <typename Ops, auto group = nullptr>
bool divideFloats(const float* divisors, const float* dividends, float* dst, int n)
{
    return divideFloatsFrom<Ops, group>(divisors, DividendArray{dividends}, dst, n);
}

/** dst[i] = c / divisors[i], by the same rule element by element; returns
    true when a divisor was zero. dst may be the divisors array. n >= 1. */
template <typename Ops>
bool divideConstantByFloats(const float* divisors, float c, float* dst, int n)
{
    return divideFloatsFrom<Ops, nullptr>(divisors, DividendConstant{c}, dst, n);
}

} // namespace
} // namespace orvale::simd::kernels
