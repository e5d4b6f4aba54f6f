#pragma once

#include "ElementwiseKernels.h"

/** Element-wise float division dst[i] = dividends[i] / divisors[i], written
    once for every build over its natural-width Ops.

    A group of Ops::width lanes takes the reciprocal estimate r of the divisor
    d with a second-order correction, in this order of float operations:
    q0 = x*r, e = 1 - d*r, quotient = q0 + (q0*e + q0)*e. That is within
    2 ulp of the true quotient whenever d and the quotient are normal floats
    and d is below 2^126. A group with any other lane (zero, subnormal, huge,
    infinite or NaN divisor; infinite dividend; a quotient that overflows or
    is subnormal) is divided exactly instead: the estimate would give NaN or
    zero there (x/inf, x/subnormal, x/2^127, overflow), so the exact division
    keeps the IEEE results, 1/-0 = -inf and 0/0 a quiet NaN among them.
    Partial groups fill their idle lanes with 1/1, so an element's result does
    not depend on whether it falls in the head, the body or the tail.
*/
namespace orvale::simd::kernels
{
// Internal linkage: each build's translation unit gets its own copy of every
// helper here, compiled with its own instruction set, and the linker can never
// merge an AVX copy into an SSE caller.
namespace
{

/** The quotients of one group; sets zeroSeen when a divisor is +0 or -0. */
template <typename Ops>
typename Ops::Vec divideGroup(typename Ops::Vec d, typename Ops::Vec x, bool& zeroSeen)
{
    using Vec = typename Ops::Vec;
    const Vec one = Ops::set1(1.0f);
    const Vec r = Ops::rcpEstimate(d);
    const Vec e = Ops::sub(one, Ops::mul(d, r));
    const Vec q0 = Ops::mul(x, r);
    const Vec q = Ops::add(q0, Ops::mul(Ops::add(Ops::mul(q0, e), q0), e));

    const Vec magnitude = Ops::fromBits(0x7FFFFFFF);
    const Vec absQ = Ops::andBits(q, magnitude);
    const Vec absD = Ops::andBits(d, magnitude);
    const Vec usable = Ops::andBits(Ops::andBits(Ops::lessEqual(Ops::set1(1.17549435e-38f), absQ),
                                                 Ops::less(absQ, Ops::set1(__builtin_inff()))),
                                    Ops::less(absD, Ops::set1(0x1p126f)));
    constexpr int all = (1 << Ops::width) - 1;
    if (Ops::maskBits(usable) == all)
        return q;
    // A zero dividend over a normal divisor lands here too (q is zero); the
    // exact division gives the same signed zero.
    if (Ops::maskBits(Ops::equal(d, Ops::zero())) != 0)
        zeroSeen = true;
    return Ops::div(x, d);
}

/** One partial group of k < width elements, idle lanes 1/1. */
template <typename Ops>
void divideStaged(const float* divisors, const float* dividends, float* dst, int k, bool& zeroSeen)
{
    alignas(32) float d[Ops::width];
    alignas(32) float x[Ops::width];
    for (int j = 0; j < Ops::width; ++j)
    {
        d[j] = j < k ? loadScalar(divisors + j) : 1.0f;
        x[j] = j < k ? loadScalar(dividends + j) : 1.0f;
    }
    Ops::storeA(d, divideGroup<Ops>(Ops::loadA(d), Ops::loadA(x), zeroSeen));
    std::memcpy(dst, d, sizeof(float) * static_cast<size_t>(k));
}

/** Returns true when a divisor was zero. dst may be the dividends array. n >= 1. */
template <typename Ops>
bool divideFloats(const float* divisors, const float* dividends, float* dst, int n)
{
    constexpr int w = Ops::width;
    bool zeroSeen = false;
    int i = 0;
    const int head = (address(dst) & 3) == 0 ? elementsToBoundary<Ops>(dst) : 0;
    if (head > 0)
    {
        i = head < n ? head : n;
        divideStaged<Ops>(divisors, dividends, dst, i, zeroSeen);
    }
    const bool aligned = (address(dst + i) & (Ops::alignment - 1)) == 0;
    for (; i + w <= n; i += w)
    {
        // Both loads come before the store: dst may be the dividends.
        const typename Ops::Vec q =
            divideGroup<Ops>(Ops::loadU(divisors + i), Ops::loadU(dividends + i), zeroSeen);
        if (aligned)
            Ops::storeA(dst + i, q);
        else
            Ops::storeU(dst + i, q);
    }
    if (i < n)
        divideStaged<Ops>(divisors + i, dividends + i, dst + i, n - i, zeroSeen);
    return zeroSeen;
}

} // namespace
} // namespace orvale::simd::kernels
