#pragma once

#include "ElementAccess.h"
#include "SqrtKernel.h" // FloatEnvironmentGuard

#include <cmath>
#include <cstdint>
#include <cstring>

/** Square roots of doubles, complex floats and complex doubles, for the SSE3
    and SSE4.1 builds, which compile the same code. src and dst are the same
    array or disjoint; complex values are interleaved (real, imaginary).

    Doubles: the correctly rounded root of every element from the double
    square-root instruction, two lanes at a time. sqrt(-0) = -0; a negative
    element or -infinity gives the default NaN and is reported: the result is
    true when some element compares ordered-less-than zero, so a NaN never
    counts and the report depends on the data alone, not on where an element
    sits. The call runs with every floating-point exception masked and leaves
    the caller's control bits and invalid-operation flag as they were (see
    FloatEnvironmentGuard).

    Complex values: the principal root of z = x + iy, in double precision,
    t = sqrt((|x| + |z|) / 2), u = |y| / (2t) (0 when t is 0); (t, u) when x
    is not below zero, else (u, t); the imaginary part takes y's sign, -0
    included, so sqrt(-4 - 0i) = 0 - 2i, the conjugate of sqrt(-4 + 0i) as
    C's csqrt gives it. Both sums are of non-negative terms, so nothing
    cancels. Complex floats are widened to double, where neither square can
    over- or underflow, and rounded once: the correctly rounded root but for
    the rare result within a double's error of a float rounding boundary.
    Complex doubles whose larger part lies outside [2^-500, 2^500] are
    scaled by an even power of two first, so |z| neither overflows nor
    underflows; results are within 2 ulp of the root. Infinite or NaN parts
    give what the formula gives.
*/
namespace orvale::simd::kernels
{
namespace
{

template <typename L>
bool sqrtDoubles(const double* src, double* dst, int n)
{
    using Vec = typename L::Vec;
    const FloatEnvironmentGuard guard;
    Vec negative = L::zero();
    int i = 0;
    for (; n - i >= 2; i += 2)
    {
        const Vec x = L::load(src + i);
        negative = L::orBits(negative, L::less(x, L::zero()));
        L::store(dst + i, L::sqrt(x));
    }
    if (i < n)
    {
        const Vec x = L::pair(readAt(src + i), 1.0);
        negative = L::orBits(negative, L::less(x, L::zero()));
        writeAt(dst + i, L::lane0(L::sqrt(x)));
    }
    return L::maskBits(negative) != 0;
}

/** The principal roots of two complex values given as their real parts x
    and imaginary parts y. */
template <typename L>
void complexRoots(typename L::Vec x, typename L::Vec y, typename L::Vec& re, typename L::Vec& im)
{
    using Vec = typename L::Vec;
    const Vec sign = L::fromBits(static_cast<long long>(0x8000000000000000ull));
    const Vec ax = L::andNotBits(sign, x), ay = L::andNotBits(sign, y);
    const Vec magnitude = L::sqrt(L::add(L::mul(x, x), L::mul(y, y)));
    const Vec t = L::sqrt(L::mul(L::add(ax, magnitude), L::set1(0.5)));
    const Vec zero = L::equal(t, L::zero());
    // t = 0 only for z = 0, where |y| = 0 too: u = 0 / 2.
    const Vec u = L::div(ay, L::mul(L::select(zero, L::set1(1.0), t), L::set1(2.0)));
    const Vec negative = L::less(x, L::zero());
    re = L::select(negative, u, t);
    im = L::orBits(L::select(negative, t, u), L::andBits(y, sign));
}

/** The root of one complex double, scaled when its larger part lies outside
    [2^-500, 2^500]. */
template <typename L>
void complexDoubleRoot(double x, double y, double& re, double& im)
{
    const double larger = std::fmax(std::fabs(x), std::fabs(y));
    int half = 0;
    if (larger != 0.0 && std::isfinite(larger) && (larger < 0x1p-500 || larger > 0x1p500))
    {
        half = std::ilogb(larger) / 2;
        x = std::scalbn(x, -2 * half);
        y = std::scalbn(y, -2 * half);
    }
    typename L::Vec r, i;
    complexRoots<L>(L::pair(x, x), L::pair(y, y), r, i);
    re = std::scalbn(L::lane0(r), half);
    im = std::scalbn(L::lane0(i), half);
}

template <typename L>
void sqrtComplexDoubles(const double* src, double* dst, int n)
{
    using Vec = typename L::Vec;
    const Vec magnitude = L::fromBits(0x7FFFFFFFFFFFFFFFll);
    int i = 0;
    for (; n - i >= 2; i += 2)
    {
        const Vec z0 = L::load(src + 2 * i), z1 = L::load(src + 2 * i + 2);
        const Vec x = L::lowLanes(z0, z1), y = L::highLanes(z0, z1);
        const Vec larger = L::max(L::andBits(x, magnitude), L::andBits(y, magnitude));
        const Vec inRange = L::orBits(L::andBits(L::lessEqual(L::set1(0x1p-500), larger),
                                                 L::lessEqual(larger, L::set1(0x1p500))),
                                      L::equal(larger, L::zero()));
        if (L::maskBits(inRange) == 3)
        {
            Vec re, im;
            complexRoots<L>(x, y, re, im);
            L::store(dst + 2 * i, L::lowLanes(re, im));
            L::store(dst + 2 * i + 2, L::highLanes(re, im));
            continue;
        }
        // Both values are read before either is written: dst may be src.
        const double x1 = L::lane1(x), y1 = L::lane1(y);
        double re, im;
        complexDoubleRoot<L>(L::lane0(x), L::lane0(y), re, im);
        writeAt(dst + 2 * i, re);
        writeAt(dst + 2 * i + 1, im);
        complexDoubleRoot<L>(x1, y1, re, im);
        writeAt(dst + 2 * i + 2, re);
        writeAt(dst + 2 * i + 3, im);
    }
    if (i < n)
    {
        double re, im;
        complexDoubleRoot<L>(readAt(src + 2 * i), readAt(src + 2 * i + 1), re, im);
        writeAt(dst + 2 * i, re);
        writeAt(dst + 2 * i + 1, im);
    }
}

template <typename L>
void sqrtComplexFloats(const float* src, float* dst, int n)
{
    using Vec = typename L::Vec;
    for (int i = 0; i < n; i += 2)
    {
        const bool pair = n - i >= 2;
        const float* z = src + 2 * i;
        const Vec x = L::pair(readAt(z), pair ? readAt(z + 2) : 1.0f);
        const Vec y = L::pair(readAt(z + 1), pair ? readAt(z + 3) : 0.0f);
        Vec re, im;
        complexRoots<L>(x, y, re, im);
        writeAt(dst + 2 * i, static_cast<float>(L::lane0(re)));
        writeAt(dst + 2 * i + 1, static_cast<float>(L::lane0(im)));
        if (pair)
        {
            writeAt(dst + 2 * i + 2, static_cast<float>(L::lane1(re)));
            writeAt(dst + 2 * i + 3, static_cast<float>(L::lane1(im)));
        }
    }
}

} // namespace
} // namespace orvale::simd::kernels
