#pragma once

#include "DivideKernel.h"
#include "ElementwiseKernels.h"
#include "EntryChecks.h"
#include "SqrtKernel.h"

/** The element-wise entries' steps after their checks, written once; each
    build's translation unit exports them under its own names with its own
    Ops (see ElementwiseSse3.cpp and its siblings). */
namespace orvale::simd::entries
{
// Internal linkage: one copy per build's translation unit.
namespace
{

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

template <typename Ops>
int multiplyAccumulate(const float* a, const float* b, float* srcDst, int n)
{
    const int status = checkArguments(n, a, b, srcDst);
    if (status == statusOk)
        kernels::inPlace<Ops>(srcDst, n, kernels::MultiplyAccumulate{a, b});
    return status;
}

template <typename Ops>
int divideInto(const float* divisors, const float* dividends, float* dst, int n)
{
    const int status = checkArguments(n, divisors, dividends, dst);
    if (status != statusOk)
        return status;
    return kernels::divideFloats<Ops>(divisors, dividends, dst, n) ? warnDivideByZero : statusOk;
}

template <typename Ops>
int divide(const float* src, float* srcDst, int n)
{
    return divideInto<Ops>(src, srcDst, srcDst, n);
}

template <typename Ops>
int squareRoot(float* srcDst, int n)
{
    const int status = checkArguments(n, srcDst);
    if (status != statusOk)
        return status;
    return kernels::sqrtFloats<Ops>(srcDst, srcDst, n) ? warnSqrtNegative : statusOk;
}

} // namespace
} // namespace orvale::simd::entries
