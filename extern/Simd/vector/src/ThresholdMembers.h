#pragma once

#include "ThresholdKernel.h"

/** The threshold family's members, one template per operation over a build's
    lane set; the builds' exported names (ThresholdSse3.cpp, the list in
    ThresholdMembers.inc) are thin wrappers over these. Levels and values
    arrive as element values: the wrappers read the pointers of the float
    members once, and take a 16-bit level or value from the low half of its
    32-bit argument. */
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

template <typename L>
void clamp(T<L> level, const void* src, void* dst, int n, bool above)
{
    thresholdLoop<L>(src, dst, n, ClampRule<L>{L::set1(level), above});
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
void complexClampC32(float level, const void* src, void* dst, int n, bool above)
{
    const float h = level * 0.5f;
    thresholdLoop<L>(src, dst, n,
                     ComplexClampC32Rule<L>{level, squaredLevel<L>(level), L::set1(h),
                                            L::set1(3.0f), L::set1(h + h), above,
                                            !normalFinite(level * level)});
}

template <typename L>
void complexClampC64(double level, const void* src, void* dst, int n, bool above)
{
    thresholdLoop<L>(src, dst, n, ComplexClampC64Rule<L>{level, squaredLevel<L>(level), above});
}

template <typename L>
void complexClampCS16(short level, const void* src, void* dst, int n, bool above)
{
    thresholdLoop<L>(src, dst, n, ComplexClampCS16Rule<L>{level, squaredLevel<L>(level), above});
}

} // namespace
} // namespace orvale::simd::family
