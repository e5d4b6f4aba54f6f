#include "ArithmeticExports.h"
#include "ByteRangeKernels.h"
#include "ElementwiseEntries.h"
#include "MagnitudeKernel.h"
#include "OpsSse41.h"

#include <Simd/SimdByteRanges.h>
#include <Simd/SimdElementwise.h>
#include <Simd/SimdMagnitude.h>

// The SSE4.1 build's element-wise entries apart from the borrowed arithmetic
// (ArithmeticSse41Baseline.cpp). The zero fill and the magnitude are the SSE3
// build's 128-bit code compiled for this build; the replace kernels are that
// code with a blend for the select, shared with the AVX build.

using namespace orvale::simd;
using Ops = sse41::Ops;

void* zeroBytesSse41(void* dst, int bytes)
{
    return kernels::zeroBytesSse<sse41::Ops128>(dst, bytes);
}

int simdZeroSse41(float* dst, int n)
{
    return entries::zero<&zeroBytesSse41>(dst, n);
}

int simdReplaceBelowSse41(float* srcDst, int n, float level, float value)
{
    return entries::inPlace<sse41::Ops128Blend>(srcDst, n, kernels::ReplaceBelow{level, value});
}

int simdReplaceAboveSse41(float* srcDst, int n, float level, float value)
{
    return entries::inPlace<sse41::Ops128Blend>(srcDst, n, kernels::ReplaceAbove{level, value});
}

int simdDivInPlaceSse41(const float* src, float* srcDst, int n)
{
    return entries::divide<Ops>(src, srcDst, n);
}

int simdSqrtInPlaceSse41(float* srcDst, int n)
{
    return entries::squareRoot<Ops>(srcDst, n);
}

int simdAbsInPlaceSse41(float* srcDst, int n)
{
    return entries::inPlace<Ops>(srcDst, n, kernels::Abs{});
}

int simdMagnitudeSse41(const float* src, float* dst, int n)
{
    const int status = checkArguments(n, src, dst);
    if (status == statusOk)
        kernels::magnitudeFloat<sse41::Ops128>(src, dst, n);
    return status;
}

// The kernels beneath the entries, under their own names (ArithmeticExports.h).

void addScalarFloatsSse41(float c, float* srcDst, int n)
{
    kernels::inPlace<Ops>(srcDst, n, kernels::AddScalar{c});
}

void mulScalarFloatsSse41(float c, float* srcDst, int n)
{
    kernels::inPlace<Ops>(srcDst, n, kernels::MulScalar{c});
}

void addFloatsSse41(const float* src, float* srcDst, int n)
{
    kernels::inPlace<Ops>(srcDst, n, kernels::AddArray{src});
}

void subFloatsSse41(const float* src, float* srcDst, int n)
{
    kernels::inPlace<Ops>(srcDst, n, kernels::SubArray{src});
}

void mulFloatsSse41(const float* src, float* srcDst, int n)
{
    kernels::inPlace<Ops>(srcDst, n, kernels::MulArray{src});
}

int divFloatsSse41(const float* divisors, const float* dividends, float* dst, int n)
{
    return entries::divideInto<Ops>(divisors, dividends, dst, n);
}

int divFloatsLoopSse41(const float* divisors, const float* dividends, float* dst, int n)
{
    return kernels::divideFloats<Ops>(divisors, dividends, dst, n) ? 1 : 0;
}

int sqrtFloatsSse41(float* srcDst, int n)
{
    return kernels::sqrtFloats<Ops>(srcDst, srcDst, n) ? 1 : 0;
}

int sqrtFloatsLoopSse41(const float* src, float* dst, int n)
{
    return kernels::sqrtFloats<Ops>(src, dst, n) ? 1 : 0;
}

void magnitudeFloatSse41(const float* src, float* dst, int n)
{
    kernels::magnitudeFloat<sse41::Ops128>(src, dst, n);
}
