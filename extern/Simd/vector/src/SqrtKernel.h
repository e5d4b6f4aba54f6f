#pragma once

#include "ElementwiseKernels.h"

#include <xmmintrin.h>

/** Element-wise float square root, written once for every build over its
    natural-width Ops.

    Elements before dst's vector boundary and after the last whole block take
    the exact square root; blocks of four vectors take the reciprocal-square-
    root estimate with one Newton-Raphson step, r = rsqrt(x),
    result = (r*(x*r) - 3) * ((x*r) * -0.5), relative error below 2^-21. A
    block in which any x*r*-0.5 is infinite or NaN (a zero, negative,
    subnormal, infinite or NaN element) is computed exactly as a whole. A
    negative element gives the default NaN and is reported.

    The whole call runs with every SIMD floating-point exception masked. On
    return the caller's control bits and its invalid-operation and
    divide-by-zero flags are as they were, so the invalid operation of a
    negative root never reaches the caller as a flag, only as the report;
    denormal, overflow, underflow and precision flags raised by the call stay.

    An element counts as negative when it compares ordered-less-than zero,
    in every step and every build, so the report depends on the data alone:
    -0.0 and NaNs (of either sign) never count, wherever they sit.
*/
namespace orvale::simd::kernels
{
// Internal linkage: each build's translation unit gets its own copy of every
// helper here, compiled with its own instruction set, and the linker can never
// merge an AVX copy into an SSE caller.
namespace
{

struct FloatEnvironmentGuard
{
    unsigned entry;
    FloatEnvironmentGuard() : entry(_mm_getcsr())
    {
        if ((entry & 0x1F80u) != 0x1F80u)
            _mm_setcsr((entry | 0x1F80u) & 0xFFE0u);
    }
    ~FloatEnvironmentGuard()
    {
        const unsigned now = _mm_getcsr();
        if ((now & ~0x20u) != (entry & ~0x20u))
            _mm_setcsr((entry & 0xFFC5u) | (now & 0x3Au));
    }
    FloatEnvironmentGuard(const FloatEnvironmentGuard&) = delete;
    FloatEnvironmentGuard& operator=(const FloatEnvironmentGuard&) = delete;
};

template <typename Ops>
typename Ops::Vec rootEstimate(typename Ops::Vec x, typename Ops::Vec& y)
{
    const typename Ops::Vec r = Ops::rsqrtEstimate(x);
    y = Ops::mul(x, r);
    const typename Ops::Vec z = Ops::sub(Ops::mul(r, y), Ops::set1(3.0f));
    y = Ops::mul(y, Ops::set1(-0.5f));
    return Ops::mul(z, y);
}

/** Returns true when an element below zero was met. src may be dst. n >= 1. */
template <typename Ops>
[[gnu::noinline]] bool sqrtFloatsUnguarded(const float* src, float* dst, int n)
{
    using Vec = typename Ops::Vec;
    constexpr int w = Ops::width;
    constexpr int block = 4 * w;
    bool negative = false;
    int i = 0;
    const int head =
        elementsToVectorBoundary<Ops>(dst) < n ? elementsToVectorBoundary<Ops>(dst) : n;
    for (; i < head; ++i)
    {
        negative = negative || src[i] < 0.0f;
        dst[i] = Ops::sqrtScalar(src[i]);
    }

    const bool aligned = (address(dst + i) & (Ops::alignment - 1)) == 0;
    const Vec exponent = Ops::fromBits(0x7F800000);
    const Vec zero = Ops::zero();
    for (; i + block <= n; i += block)
    {
        Vec x[4], root[4];
        int unusable = 0;
        for (int v = 0; v < 4; ++v)
        {
            x[v] = Ops::loadU(src + i + v * w);
            Vec y;
            root[v] = rootEstimate<Ops>(x[v], y);
            unusable |= Ops::maskBits(Ops::equal(Ops::andBits(y, exponent), exponent));
        }
        for (int v = 0; v < 4; ++v)
        {
            if (unusable != 0)
            {
                root[v] = Ops::sqrtExact(x[v]);
                negative = negative || Ops::maskBits(Ops::less(x[v], zero)) != 0;
            }
            if (aligned)
                Ops::storeA(dst + i + v * w, root[v]);
            else
                Ops::storeU(dst + i + v * w, root[v]);
        }
    }

    for (; i + w <= n; i += w)
    {
        const Vec x = Ops::loadU(src + i);
        negative = negative || Ops::maskBits(Ops::less(x, zero)) != 0;
        Ops::storeU(dst + i, Ops::sqrtExact(x));
    }
    for (; i < n; ++i)
    {
        const float x = src[i];
        negative = negative || x < 0.0f;
        dst[i] = Ops::sqrtScalar(x);
    }
    return negative;
}

template <typename Ops>
bool sqrtFloats(const float* src, float* dst, int n)
{
    const FloatEnvironmentGuard guard;
    return sqrtFloatsUnguarded<Ops>(src, dst, n);
}

} // namespace
} // namespace orvale::simd::kernels
