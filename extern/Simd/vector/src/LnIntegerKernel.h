#pragma once

#include "ElementAccess.h"
#include "LnKernel.h"

#include <cstdint>
#include <cstring>

/** Scaled natural logarithms of 16- and 32-bit integers, written once as
    128-bit code for every build that has them (the results agree bit for
    bit): dst[i] = multiplier * ln(src[i]) rounded to an integer.

    The multiplier S is a float: *multiplier for the int32-to-int32 forms,
    2^-k for the forms that take a scale factor k (the float with bit
    pattern 0x3F800000 - (k << 23), exact for -127 <= k <= 126). Each input
    is converted to float (int32 rounded by the current rounding mode, int16
    exactly), split as the float logarithm splits it (LnKernel.h), and
    y = p(z) (w S) + float(e) (S ln 2), S ln 2 rounded once, every operation
    rounded to single precision in that order. y is clamped to
    [-2147483520, 2147483520], converted to int32 by the current rounding
    mode (to nearest, ties to even, by default) and, for 16-bit results,
    saturated to [-32768, 32767].

    Zero and negative inputs give the smallest value of the result type;
    the returned flag word is 2 when the first of them, in element order,
    was zero and 4 when it was negative (0 when there was none).

    Every value takes one division (w = (f - 1) / (f + 1)), so a value's
    result does not depend on where it sits; the callers' scratch areas are
    accepted for the interface and not needed.
*/
namespace orvale::simd::kernels
{
namespace
{

/** 2^-k as the float with bit pattern 0x3F800000 - (k << 23). */
inline float scaleFactorToFloat(int k)
{
    return bitCast<float>(0x3F800000u - (static_cast<std::uint32_t>(k) << 23));
}

/** Four scaled logarithms of the floats x, clamped to the int32 range's floats. */
template <typename Ops>
typename Ops::Vec lnScaledValues(typename Ops::Vec x, float multiplier)
{
    using Vec = typename Ops::Vec;
    const LnSplit<Ops> split = lnSplit<Ops>(x);
    const Vec one = Ops::set1(1.0f);
    const Vec w = Ops::div(Ops::sub(split.f, one), Ops::add(split.f, one));
    const Vec z = Ops::mul(w, w);
    Vec p = Ops::add(Ops::mul(Ops::set1(0.23762455582618713f), z), Ops::set1(0.2852538228034973f));
    p = Ops::add(Ops::mul(p, z), Ops::set1(0.400005966424942f));
    p = Ops::add(Ops::mul(p, z), Ops::set1(0.6666666269302368f));
    p = Ops::add(Ops::mul(p, z), Ops::set1(2.0f));
    const Vec s = Ops::set1(multiplier);
    const Vec sLn2 = Ops::set1(multiplier * 0.6931471824645996f);
    const Vec y = Ops::add(Ops::mul(p, Ops::mul(w, s)), Ops::mul(Ops::toFloat(split.e), sLn2));
    return Ops::min(Ops::max(y, Ops::set1(-2147483520.0f)), Ops::set1(2147483520.0f));
}

/** The scaled logarithms of n integers; returns the flag word. dst may be src.
    FloatLanes and IntLanes are the build's LanesF32 and LanesS32. */
template <typename Ops, typename FloatLanes, typename IntLanes, typename Source, typename Result>
int lnScaledIntegers(const Source* src, Result* dst, int n, float multiplier)
{
    constexpr long long lowest = sizeof(Result) == 2 ? -32768 : -2147483648ll;
    int flag = 0;
    for (int i = 0; i < n; i += 4)
    {
        const int count = n - i < 4 ? n - i : 4;
        long long in[4] = {1, 1, 1, 1};
        for (int j = 0; j < count; ++j)
        {
            Source v;
            std::memcpy(&v, src + i + j, sizeof v);
            in[j] = v;
        }
        alignas(16) std::int32_t wide[4];
        for (int j = 0; j < 4; ++j)
            wide[j] = static_cast<std::int32_t>(in[j]);
        // int32 to float by the instruction, which rounds as the caller's mode says.
        const typename Ops::Vec y =
            lnScaledValues<Ops>(Ops::toFloat(IntLanes::load(wide)), multiplier);
        alignas(16) int rounded[4];
        FloatLanes::roundToInt32(y, rounded);
        for (int j = 0; j < count; ++j)
        {
            long long r = rounded[j];
            if (in[j] <= 0)
            {
                flag = flag != 0 ? flag : in[j] == 0 ? lnFlagZero : lnFlagNegative;
                r = lowest;
            }
            else if (sizeof(Result) == 2)
                r = r < -32768 ? -32768 : r > 32767 ? 32767 : r;
            const Result out = static_cast<Result>(r);
            std::memcpy(dst + i + j, &out, sizeof out);
        }
    }
    return flag;
}

} // namespace
} // namespace orvale::simd::kernels
