#pragma once

#include "SqrtWideKernel.h"  // readPart, writePart
#include "ThresholdKernel.h" // thresholdLoop

#include <cmath>
#include <cstdint>
#include <limits>

/** Absolute values of floats, doubles and saturated 16- and 32-bit integers, and the
    magnitudes of complex values held as two float arrays or as doubles
    (interleaved or as two arrays). Nothing in the system calls them; they
    are the library's interface.

    Absolute values run through the threshold family's element loop, so
    every element gets the same bits at any count, alignment or position:
    floats and doubles with the sign bit cleared (NaN payloads kept, -0 to
    +0); integers as
    max(x, -max) then |x|, so the one value without a positive counterpart
    gives the type's largest.

    Split float magnitudes decide per value: with s = re*re + im*im in
    single precision, a normal finite s takes the reciprocal-square-root
    estimate r with one Newton step, x = s r, y = r x, x ((3 - y) 0.5)
    (relative error below 2^-21); every other s (zero, subnormal, infinite
    or NaN) is recomputed in double precision and rounded once, which gives
    +0 for zero, NaN for NaN, and the true magnitude where the float sum
    underflows or overflows (components above about 1.8e19) instead of a
    lost root or NaN.

    Double magnitudes: the exact double square root of re*re + im*im; a
    value whose larger part lies outside [2^-500, 2^500] is scaled by a power
    of two first, so its sum neither overflows nor underflows.
*/
namespace orvale::simd::kernels
{
namespace
{

template <typename L>
struct AbsFloatRule
{
    using Vec = typename L::Vec;
    // -0 is the sign bit alone.
    Vec operator()(Vec x) const { return L::andNotBits(L::set1(-typename L::Scalar(0)), x); }
};

/** |x| saturated: max(x, -largest) first, so the most negative value gives largest. */
template <typename L>
struct AbsSaturatedRule
{
    using Vec = typename L::Vec;
    Vec operator()(Vec x) const
    {
        const Vec y = L::max(x, L::set1(-std::numeric_limits<typename L::Scalar>::max()));
        return L::max(y, L::sub(L::zero(), y));
    }
};

template <typename L, template <typename> class Rule>
void absoluteValues(const void* src, void* dst, int n)
{
    thresholdLoop<L>(src, dst, n, Rule<L>{});
}

/** The magnitude of (re, im) in double precision, rounded to float. */
inline float wideFloatMagnitude(float re, float im)
{
    const double x = re, y = im;
    return static_cast<float>(std::sqrt(x * x + y * y));
}

/** Four magnitudes from the real parts x and imaginary parts y. */
template <typename L>
typename L::Vec splitMagnitudes(typename L::Vec x, typename L::Vec y)
{
    using Vec = typename L::Vec;
    const Vec s = L::add(L::mul(x, x), L::mul(y, y));
    const Vec normal =
        L::andBits(L::lessEqual(L::set1(0x1p-126f), s), L::less(s, L::set1(__builtin_inff())));
    // Off-range lanes estimate 1 instead, keeping the arithmetic quiet.
    const Vec safe = L::select(normal, s, L::set1(1.0f));
    const Vec r = L::rsqrtEstimate(safe);
    const Vec a = L::mul(safe, r);
    const Vec b = L::mul(r, a);
    Vec m = L::mul(a, L::mul(L::sub(L::set1(3.0f), b), L::set1(0.5f)));
    const int standing = L::maskBits(normal);
    if (standing == 15)
        return m;
    alignas(16) float re[4], im[4], out[4];
    L::store(re, x);
    L::store(im, y);
    L::store(out, m);
    for (int j = 0; j < 4; ++j)
        if ((standing & (1 << j)) == 0)
            out[j] = wideFloatMagnitude(re[j], im[j]);
    return L::load(out);
}

template <typename L>
void magnitudesSplitFloat(const float* re, const float* im, float* dst, int n)
{
    for (int i = 0; i < n; i += 4)
    {
        const int count = n - i < 4 ? n - i : 4;
        float x[4] = {1, 1, 1, 1}, y[4] = {1, 1, 1, 1};
        for (int j = 0; j < count; ++j)
        {
            x[j] = readPart(re + i + j);
            y[j] = readPart(im + i + j);
        }
        alignas(16) float m[4];
        L::store(m, splitMagnitudes<L>(L::load(x), L::load(y)));
        for (int j = 0; j < count; ++j)
            writePart(dst + i + j, m[j]);
    }
}

/** |x + iy| in double precision, scaled when the larger part lies outside
    [2^-500, 2^500]. */
inline double scaledMagnitude(double x, double y)
{
    const double larger = std::fmax(std::fabs(x), std::fabs(y));
    if (larger == 0.0 || !std::isfinite(larger) || (larger >= 0x1p-500 && larger <= 0x1p500))
        return std::sqrt(x * x + y * y);
    const int e = std::ilogb(larger);
    x = std::scalbn(x, -e);
    y = std::scalbn(y, -e);
    return std::scalbn(std::sqrt(x * x + y * y), e);
}

/** Two magnitudes from the real parts x and imaginary parts y. */
template <typename L>
typename L::Vec doubleMagnitudes(typename L::Vec x, typename L::Vec y)
{
    using Vec = typename L::Vec;
    const Vec magnitude = L::fromBits(0x7FFFFFFFFFFFFFFFll);
    const Vec larger = L::max(L::andBits(x, magnitude), L::andBits(y, magnitude));
    const Vec inRange =
        L::andBits(L::lessEqual(L::set1(0x1p-500), larger), L::lessEqual(larger, L::set1(0x1p500)));
    const Vec m = L::sqrt(L::add(L::mul(x, x), L::mul(y, y)));
    if (L::maskBits(inRange) == 3)
        return m;
    return L::pair(scaledMagnitude(L::lane0(x), L::lane0(y)),
                   scaledMagnitude(L::lane1(x), L::lane1(y)));
}

/** Magnitudes of n values whose parts are read by part(i) as (re, im). */
template <typename L, typename Parts>
void magnitudesDouble(double* dst, int n, Parts part)
{
    for (int i = 0; i < n; i += 2)
    {
        const bool pair = n - i >= 2;
        double re0, im0, re1 = 1.0, im1 = 1.0;
        part(i, re0, im0);
        if (pair)
            part(i + 1, re1, im1);
        const typename L::Vec m = doubleMagnitudes<L>(L::pair(re0, re1), L::pair(im0, im1));
        writePart(dst + i, L::lane0(m));
        if (pair)
            writePart(dst + i + 1, L::lane1(m));
    }
}

template <typename L>
void magnitudesInterleavedDouble(const double* src, double* dst, int n)
{
    magnitudesDouble<L>(dst, n,
                        [src](int i, double& re, double& im)
                        {
                            re = readPart(src + 2 * i);
                            im = readPart(src + 2 * i + 1);
                        });
}

template <typename L>
void magnitudesSplitDouble(const double* re, const double* im, double* dst, int n)
{
    magnitudesDouble<L>(dst, n,
                        [re, im](int i, double& x, double& y)
                        {
                            x = readPart(re + i);
                            y = readPart(im + i);
                        });
}

} // namespace
} // namespace orvale::simd::kernels
