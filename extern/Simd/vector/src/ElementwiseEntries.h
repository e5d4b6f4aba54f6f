#pragma once

#include "AddSubKernel.h"
#include "ByteRangeKernels.h"
#include "DivideKernel.h"
#include "ElementwiseKernels.h"
#include "EntryChecks.h"
#include "MagnitudeKernel.h"
#include "SqrtKernel.h"

/** The element-wise entries' steps after their checks, written once; each
    build's translation unit exports them under the names of
    ElementwiseMembers.inc with its own operations (ElementwiseSse3.cpp and its
    siblings). */
namespace orvale::simd::entries
{
// Internal linkage: one copy per build's translation unit.
namespace
{

/** A build's choices for the rows of ElementwiseMembers.inc: its natural
    width, its 4-lane set, the 4-lane set the replace kernels select with, and
    whether it is the 8-lane AVX build. */
template <typename NaturalOps, typename NarrowOps, typename SelectOps, bool isWide>
struct Build
{
    using Ops = NaturalOps;
    using Narrow = NarrowOps;
    using Select = SelectOps;
    static constexpr bool wide = isWide;
};

using ZeroFill = void* (*)(void*, int);

template <ZeroFill zeroBytes>
int zero(float* dst, int n)
{
    const int status = checkArguments(n, dst);
    if (status != statusOk)
        return status;
    if (n > maxZeroCount)
        return statusBadLength;
    zeroBytes(dst, 4 * n);
    return statusOk;
}

template <typename Ops, typename Op>
int inPlace(float* srcDst, int n, const Op& op)
{
    const int status = checkArguments(n, srcDst);
    if (status == statusOk)
        kernels::inPlace<Ops>(srcDst, n, op);
    return status;
}

template <typename Ops, typename Op>
int inPlaceWithSource(const float* src, float* srcDst, int n, const Op& op)
{
    const int status = checkArguments(n, src, srcDst);
    if (status == statusOk)
        kernels::inPlace<Ops>(srcDst, n, op);
    return status;
}

/** B::wide: the AVX build stores only the lanes that change, so lanes at or
    below the level, NaN among them, are never written. */
template <typename B>
int replaceAbove(float* srcDst, int n, float level, float value)
{
    if constexpr (B::wide)
        return entries::inPlace<typename B::Ops>(srcDst, n,
                                                 kernels::ReplaceAboveMasked{{level, value}, {}});
    else
        return entries::inPlace<typename B::Select>(srcDst, n, kernels::ReplaceAbove{level, value});
}

template <typename Ops>
int addScalar(float c, float* srcDst, int n)
{
    const int status = checkArguments(n, srcDst);
    if (status != statusOk || c == 0.0f)
        return status;
    kernels::inPlace<Ops>(srcDst, n, kernels::AddScalar{c});
    return statusOk;
}

/** c == 1 is tested before c == 0, and a NaN c passes both. */
template <typename Ops, int (*zeroEntry)(float*, int)>
int mulScalar(float c, float* srcDst, int n)
{
    const int status = checkArguments(n, srcDst);
    if (status != statusOk || c == 1.0f)
        return status;
    if (c == 0.0f)
        return zeroEntry(srcDst, n);
    kernels::inPlace<Ops>(srcDst, n, kernels::MulScalar{c});
    return statusOk;
}

/** The build's own loop (forwarder nullptr), or its kernel's forwarder
    (void (*)(a, b, srcDst, n)) where it has one. */
template <typename Ops, auto forwarder = nullptr>
int multiplyAccumulate(const float* a, const float* b, float* srcDst, int n)
{
    const int status = checkArguments(n, a, b, srcDst);
    if (status != statusOk)
        return status;
    if constexpr (kernels::isNone<forwarder>)
        kernels::inPlace<Ops>(srcDst, n, kernels::MultiplyAccumulate{a, b});
    else
        forwarder(a, b, srcDst, n);
    return statusOk;
}

/** Prefetching, 256 bytes ahead in each array, pays only when the three
    arrays together outgrow 32 KiB (12 n compared as a 32-bit product). */
template <void (*kernel)(const float*, const float*, float*, int, int, int, int)>
void multiplyAccumulateForwarder(const float* a, const float* b, float* srcDst, int n)
{
    const int bytes = static_cast<int>(12u * static_cast<unsigned>(n));
    const int distance = bytes > 32768 ? 256 : 0;
    kernel(a, b, srcDst, n, distance, distance, distance);
}

using DivideKernel = int (*)(const float*, const float*, float*, int);

/** The checked division over the build's kernel: -8, -6, then 6 when a
    divisor was zero, else 0. */
template <DivideKernel kernel>
int divideInto(const float* divisors, const float* dividends, float* dst, int n)
{
    const int status = checkArguments(n, divisors, dividends, dst);
    if (status != statusOk)
        return status;
    return kernel(divisors, dividends, dst, n) != 0 ? warnDivideByZero : statusOk;
}

/** The division entry over the build's checked division. */
template <DivideKernel checkedDivision>
int divide(const float* src, float* srcDst, int n)
{
    const int status = checkArguments(n, src, srcDst);
    if (status != statusOk)
        return status;
    return checkedDivision(src, srcDst, srcDst, n);
}

/** The square-root entry over the build's kernel, one array as both. */
template <int (*kernel)(const float*, float*, int)>
int squareRoot(float* srcDst, int n)
{
    const int status = checkArguments(n, srcDst);
    if (status != statusOk)
        return status;
    return kernel(srcDst, srcDst, n) != 0 ? warnSqrtNegative : statusOk;
}

template <typename Narrow>
int magnitude(const float* src, float* dst, int n)
{
    const int status = checkArguments(n, src, dst);
    if (status == statusOk)
        kernels::magnitudeFloat<Narrow>(src, dst, n);
    return status;
}

/** The AVX build's three-operand loop is its own 8-lane one; the SSE builds
    share the 4-lane one. */
template <typename B, bool subtract>
void addSub(const float* a, const float* b, float* dst, int n)
{
    if constexpr (B::wide)
        kernels::addSubWide<typename B::Ops, subtract>(a, b, dst, n);
    else
        kernels::addSubNarrow<typename B::Narrow, subtract>(a, b, dst, n);
}

} // namespace
} // namespace orvale::simd::entries
