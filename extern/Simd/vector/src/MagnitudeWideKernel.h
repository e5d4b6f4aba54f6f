#pragma once

#include "ElementAccess.h"
#include "ScaledDivideKernel.h" // powerOfTwo
#include "SqrtIntegerKernel.h"  // scaledRoot
#include "ThresholdKernel.h"    // thresholdLoop

#include <cmath>
#include <cstdint>
#include <cstring>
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

    Integer magnitudes, with s = re*re + im*im exact (2^31 for
    (-32768, -32768) included):
    - 16-bit to float: the estimate above applied to float(s), 0 for s = 0;
    - 16-bit scaled: sqrt(s) 2^-scaleFactor rounded to nearest, ties to
      even, at most 32767, exactly (the integer square root of
      SqrtIntegerKernel.h), whatever the scale factor; the kernels go four
      values at a time through one block step, which also serves the
      leading and trailing values, so s comes from the 16-bit multiply-add
      for every value alike;
    - 32-bit scaled: s and its root in double precision (each operation
      rounded), times 2^-scaleFactor, at most 2147483647, rounded to nearest
      with ties to even whatever rounding mode the caller has set (the mode
      is set for the call and put back).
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
            x[j] = readAt(re + i + j);
            y[j] = readAt(im + i + j);
        }
        alignas(16) float m[4];
        L::store(m, splitMagnitudes<L>(L::load(x), L::load(y)));
        for (int j = 0; j < count; ++j)
            writeAt(dst + i + j, m[j]);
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
        writeAt(dst + i, L::lane0(m));
        if (pair)
            writeAt(dst + i + 1, L::lane1(m));
    }
}

template <typename L>
void magnitudesInterleavedDouble(const double* src, double* dst, int n)
{
    magnitudesDouble<L>(dst, n,
                        [src](int i, double& re, double& im)
                        {
                            re = readAt(src + 2 * i);
                            im = readAt(src + 2 * i + 1);
                        });
}

template <typename L>
void magnitudesSplitDouble(const double* re, const double* im, double* dst, int n)
{
    magnitudesDouble<L>(dst, n,
                        [re, im](int i, double& x, double& y)
                        {
                            x = readAt(re + i);
                            y = readAt(im + i);
                        });
}

/** re*re + im*im of 16-bit parts, exactly. */
inline std::uint32_t squaredMagnitudeS16(std::int16_t re, std::int16_t im)
{
    return static_cast<std::uint32_t>(re * re) + static_cast<std::uint32_t>(im * im);
}

/** Magnitudes of n 16-bit values as floats by the estimate with one Newton step. */
template <typename L>
void magnitudesInt16ToFloat(const std::int16_t* src, float* dst, int n)
{
    for (int i = 0; i < n; i += 4)
    {
        const int count = n - i < 4 ? n - i : 4;
        alignas(16) float g[4] = {0, 0, 0, 0};
        for (int j = 0; j < count; ++j)
            g[j] = static_cast<float>(
                squaredMagnitudeS16(readAt(src + 2 * (i + j)), readAt(src + 2 * (i + j) + 1)));
        using Vec = typename L::Vec;
        const Vec s = L::load(g);
        // A zero sum estimates 0.5 instead and keeps its zero through x = s r.
        const Vec r = L::rsqrtEstimate(L::select(L::lessEqual(s, L::zero()), L::set1(0.5f), s));
        const Vec x = L::mul(s, r);
        const Vec y = L::mul(r, x);
        alignas(16) float m[4];
        L::store(m, L::mul(x, L::mul(L::sub(L::set1(3.0f), y), L::set1(0.5f))));
        for (int j = 0; j < count; ++j)
            writeAt(dst + i + j, m[j]);
    }
}

/** The scaled 16-bit magnitudes of the first count (1 to 4) of four squared
    magnitudes s (unsigned 32-bit lanes of the complex 16-bit lane set L). */
template <typename L>
void scaledMagnitudesOfSums(typename L::Vec s, std::int16_t* dst, int count, int scaleFactor)
{
    alignas(16) std::uint32_t sums[4];
    L::store(sums, s);
    for (int k = 0; k < count; ++k)
        writeAt(dst + k, static_cast<std::int16_t>(scaledRoot(sums[k], scaleFactor, 32767)));
}

/** The scaled kernels' step: count (1 to 4) interleaved values, the idle
    lanes zero. The body repeats it on full blocks and the leading and
    trailing values take it on a partial one, so a value's result does not
    depend on where it falls; every value is read before the first is
    written. */
template <typename L>
void magnitudeBlockInt16Scaled(const std::int16_t* src, std::int16_t* dst, int count,
                               int scaleFactor)
{
    alignas(16) std::int16_t z[8] = {};
    std::memcpy(z, src, sizeof(std::int16_t) * 2 * static_cast<size_t>(count));
    scaledMagnitudesOfSums<L>(L::squaredMagnitude(L::load(z)), dst, count, scaleFactor);
}

/** The same step from two part arrays. */
template <typename L>
void magnitudeBlockSplitInt16Scaled(const std::int16_t* re, const std::int16_t* im,
                                    std::int16_t* dst, int count, int scaleFactor)
{
    alignas(16) std::int16_t x[8] = {}, y[8] = {};
    std::memcpy(x, re, sizeof(std::int16_t) * static_cast<size_t>(count));
    std::memcpy(y, im, sizeof(std::int16_t) * static_cast<size_t>(count));
    scaledMagnitudesOfSums<L>(L::squaredMagnitude(L::interleaveParts(L::load(x), L::load(y))), dst,
                              count, scaleFactor);
}

template <typename L>
void magnitudesInterleavedInt16Scaled(const std::int16_t* src, std::int16_t* dst, int n,
                                      int scaleFactor)
{
    for (int i = 0; i < n; i += 4)
        magnitudeBlockInt16Scaled<L>(src + 2 * i, dst + i, n - i < 4 ? n - i : 4, scaleFactor);
}

template <typename L>
void magnitudesSplitInt16Scaled(const std::int16_t* re, const std::int16_t* im, std::int16_t* dst,
                                int n, int scaleFactor)
{
    for (int i = 0; i < n; i += 4)
        magnitudeBlockSplitInt16Scaled<L>(re + i, im + i, dst + i, n - i < 4 ? n - i : 4,
                                          scaleFactor);
}

/** Scaled 32-bit magnitudes; Ops supplies readControl and writeControl. */
template <typename Ops, typename L>
void magnitudesInt32Scaled(const std::int32_t* src, std::int32_t* dst, int n, int scaleFactor)
{
    constexpr unsigned roundingControl = 0x6000u;
    const unsigned entry = Ops::readControl();
    if ((entry & roundingControl) != 0)
        Ops::writeControl(entry & ~roundingControl);
    // Beyond these ends every nonzero result saturates or rounds to 0 alike.
    const int e = scaleFactor < -1023 ? 1023 : scaleFactor > 1022 ? -1022 : -scaleFactor;
    const typename L::Vec factor = L::set1(powerOfTwo(e));
    for (int i = 0; i < n; i += 2)
    {
        const bool pair = n - i >= 2;
        const double re0 = readAt(src + 2 * i), im0 = readAt(src + 2 * i + 1);
        const double re1 = pair ? readAt(src + 2 * i + 2) : 0.0;
        const double im1 = pair ? readAt(src + 2 * i + 3) : 0.0;
        const typename L::Vec re = L::pair(re0, re1), im = L::pair(im0, im1);
        const typename L::Vec q = L::mul(L::sqrt(L::add(L::mul(re, re), L::mul(im, im))), factor);
        int out[2];
        L::roundToInt32(L::min(q, L::set1(2147483647.0)), out);
        writeAt(dst + i, static_cast<std::int32_t>(out[0]));
        if (pair)
            writeAt(dst + i + 1, static_cast<std::int32_t>(out[1]));
    }
    if ((entry & roundingControl) != 0)
        Ops::writeControl((Ops::readControl() & ~roundingControl) | (entry & roundingControl));
}

} // namespace
} // namespace orvale::simd::kernels
