#pragma once

#include "ThresholdKernel.h"

/** The threshold family's members, one template per operation over a build's
    lane set; the builds' exported names (the rows of ThresholdMembers.inc) are
    thin wrappers over these. Levels and values arrive as element values: the
    wrappers read the pointers of the float members once, and a 16-bit level
    or value is the low half of its 32-bit argument. The clamps take the
    members' mode argument and decode it here, by the element type. */
namespace orvale::simd::family
{
namespace
{
using namespace orvale::simd::kernels;

template <typename L>
using T = typename L::Scalar;

template <typename L>
void replaceBelow(const void* src, void* dst, int n, T<L> level, T<L> value)
{
    thresholdLoop<L>(src, dst, n, ReplaceBelowRule<L>{L::set1(level), L::set1(value)});
}

template <typename L>
void replaceAbove(const void* src, void* dst, int n, T<L> level, T<L> value)
{
    thresholdLoop<L>(src, dst, n, ReplaceAboveRule<L>{L::set1(level), L::set1(value)});
}

template <typename L>
void replaceOutside(const void* src, void* dst, int n, T<L> low, T<L> valueLow, T<L> high,
                    T<L> valueHigh)
{
    thresholdLoop<L>(
        src, dst, n,
        ReplaceOutsideRule<L>{L::set1(low), L::set1(valueLow), L::set1(high), L::set1(valueHigh)});
}

/** The modes of the clamps with a fixed side. */
constexpr int modeBelow = 0;
constexpr int modeAbove = 1;

/** Whether a clamp's mode asks for the upper side: single-precision elements
    take mode 1 alone, the others any nonzero mode. */
constexpr bool isUpper(float /*level*/, int mode)
{
    return mode == 1;
}
template <typename Level>
constexpr bool isUpper(Level /*level*/, int mode)
{
    return mode != 0;
}

template <typename L>
void clamp(T<L> level, const void* src, void* dst, int n, int mode)
{
    thresholdLoop<L>(src, dst, n, ClampRule<L>{L::set1(level), isUpper(level, mode)});
}

template <typename L>
void limitMagnitude(const void* src, void* dst, int n, T<L> level)
{
    thresholdLoop<L>(src, dst, n, LimitMagnitudeRule<L>{L::set1(level), L::set1(negated(level))});
}

template <typename L>
void raiseMagnitude(const void* src, void* dst, int n, T<L> level)
{
    thresholdLoop<L>(src, dst, n, RaiseMagnitudeRule<L>{L::set1(level), L::set1(negated(level))});
}

/** level > 0 assumed as the family documents; L2 is level * level in the
    element's precision, exact for CS16. */
template <typename L>
typename L::Vec squaredLevel(typename L::Part level)
{
    if constexpr (L::isFloat)
        return L::set1(level * level);
    else
        return L::set1(static_cast<int>(level) * static_cast<int>(level));
}

template <typename L>
void complexReplace(const void* src, void* dst, int n, typename L::Part level,
                    const typename L::Part* value, bool above)
{
    thresholdLoop<L>(
        src, dst, n,
        ComplexReplaceRule<L>{squaredLevel<L>(level), L::setComplex(value[0], value[1]), above});
}

template <typename L>
void complexClampC32(float level, const void* src, void* dst, int n, int mode)
{
    const float h = level * 0.5f;
    thresholdLoop<L>(src, dst, n,
                     ComplexClampC32Rule<L>{level, squaredLevel<L>(level), L::set1(h),
                                            L::set1(3.0f), L::set1(h + h), isUpper(level, mode),
                                            !normalFinite(level * level)});
}

template <typename L>
void complexClampC64(double level, const void* src, void* dst, int n, int mode)
{
    thresholdLoop<L>(src, dst, n,
                     ComplexClampC64Rule<L>{level, squaredLevel<L>(level), isUpper(level, mode)});
}

template <typename L>
void complexClampCS16(short level, const void* src, void* dst, int n, int mode)
{
    thresholdLoop<L>(src, dst, n,
                     ComplexClampCS16Rule<L>{level, squaredLevel<L>(level), isUpper(level, mode)});
}

} // namespace
} // namespace orvale::simd::family
