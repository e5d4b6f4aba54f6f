#pragma once

#include "ElementwiseLoop.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

/** The threshold family: every member is one loop (thresholdLoop) over one
    rule, for one lane set of Lanes128.inc (F32, F64, S16, S32, C32, C64,
    CS16). Nothing in the system calls these but the float replace kernels;
    they are the library's interface.

    The loop (ElementwiseLoop.h) hands the rule whole 16-byte vectors; the
    elements before the destination's 16-byte boundary and after the last
    whole vector go through the same rule each alone in a vector, so every
    element gets the same bits at any count, alignment or position, and no
    access reaches past element n - 1. When src and dst are the same array,
    a vector is stored only if one of its elements changed.

    Rules (x the element; comparisons strict and ordered, so an element
    equal to a level keeps its value):
    - replace below: value where x < level (NaN too), else x;
    - replace above: value where x > level, else x (NaN stays);
    - replace outside: valueLow where not low <= x (NaN too), valueHigh
      where x > high, else x; with low > high both patterns are or-ed;
    - clamp: above keeps x where x < level, below where x > level, else the
      level's own bits (so NaN and equal elements become the level);
    - limit magnitude: x limited to [-level, level], -level = 0 - level in
      the element type (two's complement for integers); NaN gives level;
    - raise magnitude: |x| below level becomes level with the sign of x.
      Floats: sign bit of x with max(|x|, level), the sign mask taken as
      (0 - level) ^ level, so a NaN keeps its sign and takes level. Integers:
      x >= 0 gives max(x, level), x < 0 gives min(x, -level); zero becomes
      +level; a level of zero or below leaves x.
    - complex replace: m = re*re + im*im in the element's precision (exact
      and unsigned for CS16), L2 = level * level; below replaces m < L2,
      above replaces every m not <= L2 (NaN too).
    - complex clamp: above scales elements with m > L2 down to magnitude
      level, below scales elements with m < L2 (and NaN m) up to it; zero
      elements below become (level, im), and (level, 0) for CS16. Elements
      that are not selected keep their bits. A float element whose m
      underflows, overflows or is subnormal is scaled through its magnitude
      taken without overflow, keeping its direction, instead of giving
      infinity, NaN or a turned element.
*/
namespace orvale::simd::kernels
{
namespace
{

template <typename Lanes, typename Rule>
void thresholdLoop(const void* src, void* dst, int n, const Rule& rule)
{
    using Vec = typename Lanes::Vec;
    const bool inPlace = src == dst;
    elementwiseLoop<Lanes, 2, Stores::unaligned>(n, headOf<Lanes>(dst, 16), Stores::unaligned,
                                                 [&](const auto& at)
                                                 {
                                                     const Vec x = at.read(src);
                                                     const Vec r = rule(x);
                                                     if (!inPlace || !Lanes::sameBits(r, x))
                                                         at.write(dst, r);
                                                 });
}

template <typename Lanes>
struct ReplaceBelowRule
{
    using Vec = typename Lanes::Vec;
    Vec level, value;
    Vec operator()(Vec x) const { return Lanes::select(Lanes::lessEqual(level, x), x, value); }
};

template <typename Lanes>
struct ReplaceAboveRule
{
    using Vec = typename Lanes::Vec;
    Vec level, value;
    Vec operator()(Vec x) const { return Lanes::select(Lanes::less(level, x), value, x); }
};

template <typename Lanes>
struct ReplaceOutsideRule
{
    using Vec = typename Lanes::Vec;
    Vec low, valueLow, high, valueHigh;
    Vec operator()(Vec x) const
    {
        const Vec lowSide = Lanes::notBits(Lanes::lessEqual(low, x));
        const Vec highSide = Lanes::less(high, x);
        const Vec kept = Lanes::andNotBits(Lanes::orBits(lowSide, highSide), x);
        return Lanes::orBits(kept, Lanes::orBits(Lanes::andBits(lowSide, valueLow),
                                                 Lanes::andBits(highSide, valueHigh)));
    }
};

template <typename Lanes>
struct ClampRule
{
    using Vec = typename Lanes::Vec;
    Vec level;
    bool above;
    Vec operator()(Vec x) const
    {
        const Vec keep = above ? Lanes::less(x, level) : Lanes::less(level, x);
        return Lanes::select(keep, x, level);
    }
};

template <typename Lanes>
struct LimitMagnitudeRule
{
    using Vec = typename Lanes::Vec;
    Vec level, negLevel;
    Vec operator()(Vec x) const
    {
        const Vec y = Lanes::select(Lanes::less(x, level), x, level);
        return Lanes::select(Lanes::less(negLevel, y), y, negLevel);
    }
};

template <typename Lanes>
struct RaiseMagnitudeRule
{
    using Vec = typename Lanes::Vec;
    Vec level, negLevel;
    Vec operator()(Vec x) const
    {
        if constexpr (Lanes::isFloat)
        {
            const Vec sign = Lanes::xorBits(negLevel, level);
            return Lanes::orBits(Lanes::andBits(x, sign),
                                 Lanes::max(Lanes::andNotBits(sign, x), level));
        }
        else
        {
            const Vec raised = Lanes::max(x, level);
            const Vec lowered = Lanes::select(Lanes::less(x, negLevel), x, negLevel);
            return Lanes::select(Lanes::less(x, Lanes::zero()), lowered, raised);
        }
    }
};

/** 0 - level in the element type (wrapping for integers). */
template <typename T>
T negated(T level)
{
    if constexpr (sizeof(T) <= 4 && static_cast<T>(0.5) == 0)
        return static_cast<T>(0u - static_cast<unsigned>(level));
    else
        return static_cast<T>(0) - level;
}

/** Squared magnitude against squared level: below selects m < L2, above m
    not <= L2 (NaN too); CS16 compares exactly as unsigned numbers. */
template <typename Lanes>
typename Lanes::Vec magnitudeSelect(typename Lanes::Vec m, typename Lanes::Vec l2, bool above)
{
    if constexpr (Lanes::isFloat)
        return above ? Lanes::notBits(Lanes::lessEqual(m, l2)) : Lanes::less(m, l2);
    else
        return above ? Lanes::lessUnsigned(l2, m) : Lanes::lessUnsigned(m, l2);
}

/** The float clamps' selection: below takes a NaN m too (the element becomes
    NaN), above does not. */
template <typename Lanes>
typename Lanes::Vec clampSelect(typename Lanes::Vec m, typename Lanes::Vec l2, bool above)
{
    return above ? Lanes::less(l2, m) : Lanes::notBits(Lanes::lessEqual(l2, m));
}

template <typename Lanes>
struct ComplexReplaceRule
{
    using Vec = typename Lanes::Vec;
    Vec l2, value;
    bool above;
    Vec operator()(Vec x) const
    {
        return Lanes::select(magnitudeSelect<Lanes>(Lanes::squaredMagnitude(x), l2, above), value,
                             x);
    }
};

/** (re, im) scaled to magnitude level where the squared magnitude m or the
    squared level leaves the normal range of T: through the magnitude
    itself, taken without overflow, so no finite element becomes infinite or
    NaN. */
template <typename T>
void scaleByMagnitude(T& re, T& im, T level)
{
    const double r = static_cast<double>(re), i = static_cast<double>(im);
    const double h = sizeof(T) == 4 ? std::sqrt(r * r + i * i) : std::hypot(r, i);
    re = static_cast<T>(r / h * level);
    im = static_cast<T>(i / h * level);
}

template <typename T>
bool normalFinite(T x)
{
    return x >= std::numeric_limits<T>::min() && x <= std::numeric_limits<T>::max();
}

/** Complex float clamp: a reciprocal square-root estimate of m with one
    Newton step, f = (r * h) * (3 - (m * r) * r), h = level / 2, for the
    selected lanes only; the others keep their bits. Selected elements whose m
    or whose level's square (exactOnly) is not a normal float take the exact
    scaling: the estimate gives infinity or NaN there. */
template <typename Lanes>
struct ComplexClampC32Rule
{
    using Vec = typename Lanes::Vec;
    float level;
    Vec l2, half, three, levelReal;
    bool above, exactOnly;
    Vec operator()(Vec x) const
    {
        const Vec m = Lanes::squaredMagnitude(x);
        Vec selected = clampSelect<Lanes>(m, l2, above);
        if (!Lanes::any(selected))
            return x;
        Vec base = x;
        if (!above)
        {
            // Zero elements only: a nonzero element whose m underflows keeps
            // its direction through the exact scaling below.
            const Vec zero = Lanes::andBits(selected, Lanes::bothPartsZero(x));
            selected = Lanes::andNotBits(zero, selected);
            // A select, not an added zero: that would turn an imaginary -0.0 into +0.0.
            base = Lanes::select(Lanes::realLanes(zero), Lanes::add(x, levelReal), x);
        }
        const Vec r = Lanes::rsqrtEstimate(m);
        const Vec t = Lanes::multiply(Lanes::multiply(m, r), r);
        const Vec f = Lanes::multiply(Lanes::multiply(r, half), Lanes::sub(three, t));
        Vec result = Lanes::select(selected, Lanes::multiply(x, f), base);
        // Lanes whose m the estimate cannot take (subnormal, infinite, NaN).
        alignas(16) float parts[4], squares[4];
        Lanes::store(squares, m);
        alignas(16) std::int32_t chosen[4];
        std::memcpy(chosen, &selected, sizeof chosen);
        bool exact = false;
        for (int k = 0; k < 4; k += 2)
            exact = exact || (chosen[k] != 0 && (exactOnly || !normalFinite(squares[k])));
        if (!exact)
            return result;
        Lanes::store(parts, result);
        alignas(16) float original[4];
        Lanes::store(original, x);
        for (int k = 0; k < 4; k += 2)
            if (chosen[k] != 0 && (exactOnly || !normalFinite(squares[k])))
            {
                parts[k] = original[k];
                parts[k + 1] = original[k + 1];
                scaleByMagnitude(parts[k], parts[k + 1], level);
            }
        return Lanes::load(parts);
    }
};

/** Complex double clamp: f = sqrt(L2 / m) for the selected element. */
template <typename Lanes>
struct ComplexClampC64Rule
{
    using Vec = typename Lanes::Vec;
    double level;
    Vec l2;
    bool above;
    Vec operator()(Vec x) const
    {
        const Vec m = Lanes::squaredMagnitude(x);
        if (!Lanes::any(clampSelect<Lanes>(m, l2, above)))
            return x;
        alignas(16) double z[2], squares[2], levels[2];
        Lanes::store(z, x);
        Lanes::store(squares, m);
        Lanes::store(levels, l2);
        if (!above && z[0] == 0.0 && z[1] == 0.0)
            z[0] = level;
        else if (normalFinite(squares[0]) && normalFinite(levels[0]))
        {
            const double f = std::sqrt(levels[0] / squares[0]);
            z[0] *= f;
            z[1] *= f;
        }
        else
            scaleByMagnitude(z[0], z[1], level);
        return Lanes::load(z);
    }
};

/** Complex 16-bit clamp: each part x of a selected element becomes
    sign(x) * min(trunc(|x| * sqrt(L2 / m) + bias), 32767) in double
    precision; the bias rounds parts scaled down towards zero and parts scaled
    up away from it, but lets a product within about 4e-11 of a whole number
    give that number. */
template <typename Lanes>
struct ComplexClampCS16Rule
{
    using Vec = typename Lanes::Vec;
    short level;
    Vec l2;
    bool above;
    Vec operator()(Vec x) const
    {
        const Vec m = Lanes::squaredMagnitude(x);
        const Vec selected = magnitudeSelect<Lanes>(m, l2, above);
        if (!Lanes::any(selected))
            return x;
        alignas(16) std::int16_t z[8];
        alignas(16) std::uint32_t squares[4], chosen[4];
        Lanes::store(z, x);
        Lanes::store(squares, m);
        Lanes::store(chosen, selected);
        const double levelSquared = static_cast<double>(level) * level;
        const double bias = above ? 1.25e-11 : 0.9999999999582077;
        for (int k = 0; k < 4; ++k)
        {
            if (chosen[k] == 0)
                continue;
            if (!above && squares[k] == 0)
            {
                z[2 * k] = level;
                z[2 * k + 1] = 0;
                continue;
            }
            const double f = std::sqrt(levelSquared / static_cast<double>(squares[k]));
            for (int p = 2 * k; p < 2 * k + 2; ++p)
            {
                const double magnitude =
                    std::trunc(std::fabs(static_cast<double>(z[p])) * f + bias);
                const int clipped = magnitude < 32767.0 ? static_cast<int>(magnitude) : 32767;
                z[p] = static_cast<std::int16_t>(z[p] < 0 ? -clipped : clipped);
            }
        }
        return Lanes::load(z);
    }
};

} // namespace
} // namespace orvale::simd::kernels
