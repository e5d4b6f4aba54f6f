#pragma once

#include "ExpKernel.h" // bitCast

/** The phase atan2(im, re) of interleaved complex floats, written once as
    128-bit code for every build (the AVX, SSE4.1 and SSE3 results agree bit
    for bit).

    Groups of four values: t = |im| / |re| from the refined reciprocal
    estimate of |re|, the arctangent of min(t, 1/t) from a rational function
    (within 3.1e-9 of the arctangent on [0, 1]) divided by a refined estimate,
    then the quadrant: pi/2 - a for t > 1, pi - a for a negative real part,
    and the sign of the imaginary part copied in. A last short group is
    padded with 1 + 1i; dst may equal src.

    Groups whose quotients the estimates cannot serve take true divisions
    instead: a real part of 1e36 or more (or NaN), a subnormal real part, or
    a quotient of 1e30 or more. These give the true angle where the
    estimates alone would give NaN. Zero, infinite and NaN parts take a
    fixed table of values (see phaseSpecial).

    The caller's exception flags are left as found, as the exponential
    leaves them: the invalid-operation, divide-by-zero and underflow flags
    that the arithmetic raises on special values (and any other but the
    precision flag) are put back to their state on entry; the control bits
    are left alone.

    Two layouts: interleaved (re, im) pairs, and separate arrays of real and
    imaginary parts (phaseSplit, 64-bit count), which may write over either.

    Traits: the 4-lane set of Ops128.
*/
namespace orvale::simd::kernels
{
namespace
{

constexpr float phasePi = 3.14159274f;         // 0x40490FDB
constexpr float phaseHalfPi = 1.57079637f;     // 0x3FC90FDB
constexpr float phaseQuarterPi = 0.785398185f; // 0x3F490FDB
constexpr float phaseThreeQuarterPi = 2.3561945f;
constexpr float phaseDivisionThreshold = 1e36f;
constexpr float phaseSmallestNormal = 1.17549435e-38f;

template <typename Ops>
typename Ops::Vec refinedReciprocal(typename Ops::Vec v)
{
    const typename Ops::Vec r = Ops::rcpEstimate(v);
    return Ops::mul(Ops::sub(Ops::set1(2.0f), Ops::mul(v, r)), r);
}

/** The value of a lane with a zero, infinite or NaN part. */
inline float phaseSpecial(float x, float y)
{
    const float sy = (bitCast<unsigned>(y) & 0x80000000u) != 0 ? -1.0f : 1.0f;
    const float absY = bitCast<float>(bitCast<unsigned>(y) & 0x7FFFFFFFu);
    const bool yNan = y != y;
    const bool yInf = absY == __builtin_inff();
    if (x == 0.0f)
        return y == 0.0f ? 0.0f : yNan ? absY : sy * phaseHalfPi;
    if (x != x)
        return bitCast<float>(bitCast<unsigned>(x) & 0x7FFFFFFFu);
    if (yNan)
        return absY;
    if (x == -__builtin_inff())
        return sy * (yInf ? phaseThreeQuarterPi : phasePi);
    if (x == __builtin_inff())
        return yInf ? sy * phaseQuarterPi : 0.0f;
    return sy * phaseHalfPi; // finite, non-zero x with an infinite y
}

/** Phases of four values given as real and imaginary vectors; count results stored. */
template <typename Ops>
void phaseGroup(typename Ops::Vec re, typename Ops::Vec im, float* dst, int count)
{
    using Vec = typename Ops::Vec;
    const Vec zero = Ops::zero();
    const Vec one = Ops::set1(1.0f);
    const Vec infinity = Ops::set1(__builtin_inff());
    const Vec magnitude = Ops::fromBits(0x7FFFFFFF);
    const Vec negRe = Ops::less(re, zero);
    const Vec signIm = Ops::andNotBits(magnitude, im);
    Vec ax = Ops::andBits(re, magnitude);
    const Vec ay = Ops::andBits(im, magnitude);

    const Vec zeroRe = Ops::equal(ax, zero);
    ax = Ops::select(zeroRe, one, ax);
    const Vec marked = Ops::orBits(
        Ops::orBits(zeroRe, Ops::andNotBits(Ops::less(ax, infinity), Ops::fromBits(-1))),
        Ops::andNotBits(Ops::less(ay, infinity), Ops::fromBits(-1)));
    const bool careful = Ops::maskBits(Ops::less(ax, Ops::set1(phaseDivisionThreshold))) != 15 ||
                         Ops::maskBits(Ops::less(ax, Ops::set1(phaseSmallestNormal))) != 0;

    Vec t = careful ? Ops::div(ay, ax) : Ops::mul(ay, refinedReciprocal<Ops>(ax));
    const Vec small = Ops::lessEqual(t, one);
    const bool hugeQuotient = Ops::maskBits(Ops::less(t, Ops::set1(1e30f))) != 15;
    Vec z = t;
    if (Ops::maskBits(small) != 15)
    {
        const Vec inverse = careful || hugeQuotient ? Ops::div(ax, ay) : refinedReciprocal<Ops>(t);
        z = Ops::select(small, t, inverse);
    }
    const Vec s = Ops::mul(z, z);
    Vec p = Ops::add(Ops::mul(Ops::set1(0.00856118929f), s), Ops::set1(0.280504555f));
    p = Ops::add(Ops::mul(p, s), Ops::set1(1.12023401f));
    p = Ops::add(Ops::mul(p, s), one);
    Vec q = Ops::add(Ops::mul(Ops::set1(0.0490175895f), s), Ops::set1(0.565030992f));
    q = Ops::add(Ops::mul(q, s), Ops::set1(1.45356715f));
    q = Ops::add(Ops::mul(q, s), one);
    const Vec a0 = Ops::mul(refinedReciprocal<Ops>(q), Ops::mul(p, z));
    const Vec a = Ops::select(small, a0, Ops::sub(Ops::set1(phaseHalfPi), a0));
    const Vec v = Ops::select(negRe, Ops::sub(Ops::set1(phasePi), a), a);
    const Vec result = Ops::orBits(v, signIm);

    if (count == 4 && Ops::maskBits(marked) == 0)
    {
        Ops::storeU(dst, result);
        return;
    }
    float out[4], xs[4], ys[4];
    Ops::storeU(out, result);
    Ops::storeU(xs, re);
    Ops::storeU(ys, im);
    const int fix = Ops::maskBits(marked);
    for (int j = 0; j < count; ++j)
        dst[j] = (fix >> j) & 1 ? phaseSpecial(xs[j], ys[j]) : out[j];
}

/** Puts every exception flag but precision back to its state at `entry`. */
template <typename Ops>
void restoreExceptionFlags(unsigned entry)
{
    const unsigned now = Ops::readControl();
    if (((now ^ entry) & mxcsrExceptionFlags) != 0)
        Ops::writeControl((now & ~mxcsrExceptionFlags) | (entry & mxcsrExceptionFlags));
}

template <typename Ops>
void phaseInterleaved(const float* src, float* dst, int n)
{
    const unsigned entry = Ops::readControl();
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const typename Ops::Vec a = Ops::loadU(src + 2 * k);
        const typename Ops::Vec b = Ops::loadU(src + 2 * k + 4);
        phaseGroup<Ops>(Ops::evenLanes(a, b), Ops::oddLanes(a, b), dst + k, 4);
    }
    const int rest = n - k;
    if (rest > 0)
    {
        float in[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        for (int j = 0; j < 2 * rest; ++j)
            in[j] = src[2 * k + j];
        const typename Ops::Vec a = Ops::loadU(in);
        const typename Ops::Vec b = Ops::loadU(in + 4);
        phaseGroup<Ops>(Ops::evenLanes(a, b), Ops::oddLanes(a, b), dst + k, rest);
    }
    restoreExceptionFlags<Ops>(entry);
}

template <typename Ops>
void phaseSplit(const float* re, const float* im, float* dst, long long n)
{
    const unsigned entry = Ops::readControl();
    long long k = 0;
    for (; k + 4 <= n; k += 4)
        phaseGroup<Ops>(Ops::loadU(re + k), Ops::loadU(im + k), dst + k, 4);
    const int rest = static_cast<int>(n - k);
    if (rest > 0)
    {
        float r[4] = {1.0f, 1.0f, 1.0f, 1.0f}, i[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        for (int j = 0; j < rest; ++j)
        {
            r[j] = re[k + j];
            i[j] = im[k + j];
        }
        phaseGroup<Ops>(Ops::loadU(r), Ops::loadU(i), dst + k, rest);
    }
    restoreExceptionFlags<Ops>(entry);
}

} // namespace
} // namespace orvale::simd::kernels
