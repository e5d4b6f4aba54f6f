#pragma once

#include "ElementAccess.h"

#include <cmath>
#include <cstdint>
#include <cstring>

/** Element-wise division dst[k] = b[k] / a[k] of doubles, complex floats and
    complex doubles (a the divisors, b the dividends), for the SSE3 and SSE4.1
    builds, which compile the same code. Each kernel writes every element and
    returns true when some divisor was zero; dst may be a or b.

    Doubles: blocks of eight share one true division. With the four 2-lane
    divisor vectors A0..A3, R = 1 / ((A0 A2)(A1 A3)), and the eight
    reciprocals follow by multiplication (1/A0 = A2 (A1 A3) R, ...). Each
    quotient b * (1/a) is then rounded to a multiple of four units in the
    last place (2 added to its pattern, the two lowest bits cleared), which
    stays within 8 ulp of the true quotient. The block takes this path only
    when every divisor's magnitude lies in [2^-255, 2^255]: the partial
    products, P and every reciprocal are then normal numbers. A test on P
    alone would let a block through whose partial product underflows while P
    does not (A0 = A2 = 1e-160, A1 = A3 = 1e160) and return quotients wrong
    in the fourth digit. Other blocks, and the single elements of the head
    (one element when dst is 8- but not 16-byte aligned) and the tail, are
    divided exactly. The rounding leaves NaN lanes alone: a NaN whose payload
    is all ones would otherwise carry into the sign and come out as -0.

    Complex values: den = c^2 + d^2, re = (c x + y d) / den,
    im = (c y - d x) / den for the divisor c + id and the dividend x + iy,
    both numerators multiplied by the same reciprocal of den. Complex floats
    go four values at a time with the reciprocal estimate and one Newton step
    (r1 = (2 - den r) r); complex doubles two at a time with one true
    division for both (1/den0 = den1 / (den0 den1)). A value takes that path
    only when den and the dividend's parts lie in ranges where no step can
    overflow or underflow (complex floats: den in [2^-126, 2^126] and each
    dividend part zero or of magnitude in [2^-60, 2^60]; complex doubles:
    den in [2^-510, 2^510], parts zero or in [2^-500, 2^500]); every other
    value is divided on its own in double precision with divisor and
    dividend scaled by powers of two, so a divisor whose squared magnitude
    over- or underflows gives its true quotient rather than NaN. Only a
    divisor 0 + 0i is a zero divisor: both parts NaN, and the flag. A
    value's result depends on its own data alone, not on its position.

    Zero divisor of the doubles: a dividend that is +-0 or NaN gives the
    quiet NaN 0x7FF8000000000000, any other the infinity of its sign.
*/
namespace orvale::simd::kernels
{
// Internal linkage: each build's translation unit compiles its own copy.
namespace
{

constexpr std::uint64_t defaultNaNBits = 0x7FF8000000000000ull;

/** The zero-divisor result of a double dividend x. */
inline double zeroDivisorQuotient(double x)
{
    if (x == 0.0 || x != x)
        return bitCast<double>(defaultNaNBits);
    return x > 0.0 ? __builtin_inf() : -__builtin_inf();
}

inline double divideOneDouble(double divisor, double dividend, bool& zeroSeen)
{
    if (divisor == 0.0)
    {
        zeroSeen = true;
        return zeroDivisorQuotient(dividend);
    }
    return dividend / divisor;
}

/** Eight quotients; every load comes before the first store. */
template <typename L>
void divideEightDoubles(const double* a, const double* b, double* dst, bool& zeroSeen)
{
    using Vec = typename L::Vec;
    Vec d[4], x[4], q[4];
    for (int k = 0; k < 4; ++k)
    {
        d[k] = L::load(a + 2 * k);
        x[k] = L::load(b + 2 * k);
    }
    const Vec magnitudeBits = L::fromBits(0x7FFFFFFFFFFFFFFFll);
    const Vec low = L::set1(0x1p-255), high = L::set1(0x1p255);
    Vec inRange = L::fromBits(-1);
    for (int k = 0; k < 4; ++k)
    {
        const Vec m = L::andBits(d[k], magnitudeBits);
        inRange = L::andBits(inRange, L::andBits(L::lessEqual(low, m), L::lessEqual(m, high)));
    }
    if (L::maskBits(inRange) == 3)
    {
        const Vec p02 = L::mul(d[0], d[2]);
        const Vec p13 = L::mul(d[1], d[3]);
        const Vec r = L::div(L::set1(1.0), L::mul(p02, p13));
        const Vec r02 = L::mul(p13, r);
        const Vec r13 = L::mul(p02, r);
        const Vec reciprocal[4] = {L::mul(d[2], r02), L::mul(d[3], r13), L::mul(d[0], r02),
                                   L::mul(d[1], r13)};
        for (int k = 0; k < 4; ++k)
        {
            const Vec quotient = L::mul(x[k], reciprocal[k]);
            const Vec rounded = L::andBits(L::addToBits(quotient, 2), L::fromBits(~3ll));
            q[k] = L::select(L::unordered(quotient, quotient), quotient, rounded);
        }
    }
    else
    {
        const Vec nan = L::fromBits(static_cast<long long>(defaultNaNBits));
        const Vec signedInfinity = L::fromBits(0x7FF0000000000000ll);
        for (int k = 0; k < 4; ++k)
        {
            q[k] = L::div(x[k], d[k]);
            const Vec zero = L::equal(d[k], L::zero());
            if (L::maskBits(zero) == 0)
                continue;
            zeroSeen = true;
            const Vec nanDividend = L::orBits(L::equal(x[k], L::zero()), L::unordered(x[k], x[k]));
            const Vec infinity = L::orBits(L::andNotBits(magnitudeBits, x[k]), signedInfinity);
            q[k] = L::select(zero, L::select(nanDividend, nan, infinity), q[k]);
        }
    }
    for (int k = 0; k < 4; ++k)
        L::store(dst + 2 * k, q[k]);
}

template <typename L>
bool divideDoubles(const double* a, const double* b, double* dst, int n)
{
    bool zeroSeen = false;
    int i = 0;
    if ((reinterpret_cast<std::uintptr_t>(dst) & 15) == 8)
    {
        writeAt(dst, divideOneDouble(readAt(a), readAt(b), zeroSeen));
        i = 1;
    }
    for (; n - i >= 8; i += 8)
        divideEightDoubles<L>(a + i, b + i, dst + i, zeroSeen);
    for (; i < n; ++i)
        writeAt(dst + i, divideOneDouble(readAt(a + i), readAt(b + i), zeroSeen));
    return zeroSeen;
}

/** (x + iy) / (c + id) in double precision, divisor and dividend first
    scaled by powers of two to magnitudes in [1, 2), so no step over- or
    underflows unless the quotient does. Returns false for the divisor
    0 + 0i, whose quotient is NaN in both parts. Infinite or NaN parts take
    the plain formula unscaled. */
inline bool divideComplexScaled(double c, double d, double x, double y, double& re, double& im)
{
    if (c == 0.0 && d == 0.0)
    {
        re = im = bitCast<double>(defaultNaNBits);
        return false;
    }
    int scale = 0;
    if (std::isfinite(c) && std::isfinite(d) && std::isfinite(x) && std::isfinite(y))
    {
        const int divisorExponent = std::ilogb(std::fmax(std::fabs(c), std::fabs(d)));
        c = std::scalbn(c, -divisorExponent);
        d = std::scalbn(d, -divisorExponent);
        scale = -divisorExponent;
        if (x != 0.0 || y != 0.0)
        {
            const int dividendExponent = std::ilogb(std::fmax(std::fabs(x), std::fabs(y)));
            x = std::scalbn(x, -dividendExponent);
            y = std::scalbn(y, -dividendExponent);
            scale += dividendExponent;
        }
    }
    const double r = 1.0 / (c * c + d * d);
    re = std::scalbn((c * x + y * d) * r, scale);
    im = std::scalbn((c * y - d * x) * r, scale);
    return true;
}

/** Four complex-float quotients from the divisors (c, d) and dividends
    (x, y), split into parts; lanes outside the estimate's safe ranges are
    divided on their own. Returns the lanes whose divisor is 0 + 0i as bits. */
template <typename L>
int divideFourComplexFloats(typename L::Vec c, typename L::Vec d, typename L::Vec x,
                            typename L::Vec y, typename L::Vec& re, typename L::Vec& im)
{
    using Vec = typename L::Vec;
    const Vec den = L::add(L::mul(c, c), L::mul(d, d));
    const Vec numRe = L::add(L::mul(c, x), L::mul(y, d));
    const Vec numIm = L::sub(L::mul(c, y), L::mul(d, x));
    const Vec r = L::rcpEstimate(den);
    const Vec r1 = L::mul(L::sub(L::set1(2.0f), L::mul(den, r)), r);
    re = L::mul(numRe, r1);
    im = L::mul(numIm, r1);

    const Vec magnitudeBits = L::fromBits(0x7FFFFFFF);
    auto zeroOrWithin = [&](Vec v, float lowest, float highest)
    {
        const Vec m = L::andBits(v, magnitudeBits);
        return L::orBits(
            L::andBits(L::lessEqual(L::set1(lowest), m), L::lessEqual(m, L::set1(highest))),
            L::lessEqual(m, L::zero()));
    };
    const Vec denInRange =
        L::andBits(L::lessEqual(L::set1(0x1p-126f), den), L::lessEqual(den, L::set1(0x1p126f)));
    const Vec stands = L::andBits(denInRange, L::andBits(zeroOrWithin(x, 0x1p-60f, 0x1p60f),
                                                         zeroOrWithin(y, 0x1p-60f, 0x1p60f)));
    const int standing = L::maskBits(stands);
    if (standing == 15)
        return 0;
    int zeroDivisors = 0;
    alignas(16) float part[6][4];
    const Vec parts[6] = {c, d, x, y, re, im};
    for (int k = 0; k < 6; ++k)
        L::store(part[k], parts[k]);
    for (int j = 0; j < 4; ++j)
    {
        if (standing & (1 << j))
            continue;
        double qRe, qIm;
        if (!divideComplexScaled(part[0][j], part[1][j], part[2][j], part[3][j], qRe, qIm))
            zeroDivisors |= 1 << j;
        part[4][j] = static_cast<float>(qRe);
        part[5][j] = static_cast<float>(qIm);
    }
    re = L::load(part[4]);
    im = L::load(part[5]);
    return zeroDivisors;
}

/** The complex-float kernel's four-value step on registers: divisors and
    dividends as two vectors of two interleaved complex values each; the
    quotients' real parts to re and imaginary parts to im (value order), the
    lanes of 0 + 0i divisors ORed into zeroMask as bits. */
template <typename L>
void divideBlock4ComplexFloats(typename L::Vec divisors01, typename L::Vec divisors23,
                               typename L::Vec dividends01, typename L::Vec dividends23,
                               typename L::Vec& re, typename L::Vec& im, int& zeroMask)
{
    zeroMask |= divideFourComplexFloats<L>(
        L::evenLanes(divisors01, divisors23), L::oddLanes(divisors01, divisors23),
        L::evenLanes(dividends01, dividends23), L::oddLanes(dividends01, dividends23), re, im);
}

/** k (1 to 4) interleaved complex floats; a partial group fills its idle
    values with 2 + 2i. */
template <typename L>
void divideComplexFloatGroup(const float* a, const float* b, float* dst, int k, int& zeroMask)
{
    using Vec = typename L::Vec;
    alignas(16) float d[8] = {2, 2, 2, 2, 2, 2, 2, 2};
    alignas(16) float x[8] = {2, 2, 2, 2, 2, 2, 2, 2};
    std::memcpy(d, a, sizeof(float) * 2 * static_cast<size_t>(k));
    std::memcpy(x, b, sizeof(float) * 2 * static_cast<size_t>(k));
    Vec re, im;
    divideBlock4ComplexFloats<L>(L::load(d), L::load(d + 4), L::load(x), L::load(x + 4), re, im,
                                 zeroMask);
    L::store(d, L::interleaveLow(re, im));
    L::store(d + 4, L::interleaveHigh(re, im));
    std::memcpy(dst, d, sizeof(float) * 2 * static_cast<size_t>(k));
}

template <typename L>
bool divideComplexFloats(const float* a, const float* b, float* dst, int n)
{
    int zeroMask = 0;
    int i = 0;
    if ((reinterpret_cast<std::uintptr_t>(dst) & 15) == 8)
    {
        divideComplexFloatGroup<L>(a, b, dst, 1, zeroMask);
        i = 1;
    }
    for (; n - i >= 4; i += 4)
        divideComplexFloatGroup<L>(a + 2 * i, b + 2 * i, dst + 2 * i, 4, zeroMask);
    if (i < n)
        divideComplexFloatGroup<L>(a + 2 * i, b + 2 * i, dst + 2 * i, n - i, zeroMask);
    return zeroMask != 0;
}

/** (c x + y d, c y - d x) for the divisor (c, d) and the dividend (x, y). */
template <typename L>
typename L::Vec complexNumerators(typename L::Vec divisor, typename L::Vec dividend)
{
    using Vec = typename L::Vec;
    const Vec straight = L::mul(divisor, dividend);              // (c x, d y)
    const Vec crossed = L::mul(divisor, L::swapLanes(dividend)); // (c y, d x)
    const Vec first = L::lowLanes(straight, crossed);            // (c x, c y)
    const Vec second = L::highLanes(straight, crossed);          // (d y, d x)
    return L::add(first, L::xorBits(second, L::setComplex(0.0, -0.0)));
}

/** Both lanes set when the value's den and dividend parts allow the fast path. */
template <typename L>
typename L::Vec complexDoubleStands(typename L::Vec den, typename L::Vec dividend)
{
    using Vec = typename L::Vec;
    const Vec m = L::andBits(dividend, L::fromBits(0x7FFFFFFFFFFFFFFFll));
    const Vec part =
        L::orBits(L::andBits(L::lessEqual(L::set1(0x1p-500), m), L::lessEqual(m, L::set1(0x1p500))),
                  L::lessEqual(m, L::zero()));
    const Vec denInRange =
        L::andBits(L::lessEqual(L::set1(0x1p-510), den), L::lessEqual(den, L::set1(0x1p510)));
    return L::andBits(denInRange, L::andBits(part, L::swapLanes(part)));
}

template <typename L>
void divideOneComplexDouble(const double* a, const double* b, double* dst, bool& zeroSeen)
{
    double re, im;
    if (!divideComplexScaled(readAt(a), readAt(a + 1), readAt(b), readAt(b + 1), re, im))
        zeroSeen = true;
    writeAt(dst, re);
    writeAt(dst + 1, im);
}

template <typename L>
bool divideComplexDoubles(const double* a, const double* b, double* dst, int n)
{
    using Vec = typename L::Vec;
    bool zeroSeen = false;
    int i = 0;
    for (; n - i >= 2; i += 2)
    {
        const Vec d0 = L::load(a + 2 * i), d1 = L::load(a + 2 * i + 2);
        const Vec x0 = L::load(b + 2 * i), x1 = L::load(b + 2 * i + 2);
        const Vec den0 = L::squaredMagnitude(d0), den1 = L::squaredMagnitude(d1);
        const Vec stands =
            L::andBits(complexDoubleStands<L>(den0, x0), complexDoubleStands<L>(den1, x1));
        if (L::maskBits(stands) == 3)
        {
            const Vec r = L::div(L::set1(1.0), L::mul(den0, den1));
            const Vec q0 = L::mul(complexNumerators<L>(d0, x0), L::mul(den1, r));
            const Vec q1 = L::mul(complexNumerators<L>(d1, x1), L::mul(den0, r));
            L::store(dst + 2 * i, q0);
            L::store(dst + 2 * i + 2, q1);
            continue;
        }
        // The first value's result may overwrite the second's divisor or
        // dividend only when dst is a or b, which then start at the same place.
        divideOneComplexDouble<L>(a + 2 * i, b + 2 * i, dst + 2 * i, zeroSeen);
        divideOneComplexDouble<L>(a + 2 * i + 2, b + 2 * i + 2, dst + 2 * i + 2, zeroSeen);
    }
    if (i < n)
        divideOneComplexDouble<L>(a + 2 * i, b + 2 * i, dst + 2 * i, zeroSeen);
    return zeroSeen;
}

} // namespace
} // namespace orvale::simd::kernels
