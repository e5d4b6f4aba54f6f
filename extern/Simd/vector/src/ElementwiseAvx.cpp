#include "ArithmeticExports.h"
#include "ElementwiseEntries.h"
#include "MagnitudeKernel.h"
#include "OpsAvx.h"

#include <Simd/SimdByteRanges.h>
#include <Simd/SimdElementwise.h>
#include <Simd/SimdMagnitude.h>

// The AVX build's element-wise entries: 8-lane loops peeled to 32-byte
// boundaries, except the replace-below kernel and the magnitude, which are the
// SSE builds' 128-bit code compiled for AVX (so the magnitudes of all three
// builds are bit-identical).

using namespace orvale::simd;
using Ops = avx::Ops;

int simdZeroAvx(float* dst, int n)
{
    // Up to 2 MiB the plain fill; above it the streaming fill, which falls
    // back to the plain one unless the range also exceeds the largest cache.
    return entries::zero<&zeroBytesStreamingAvx>(dst, n);
}

int simdReplaceBelowAvx(float* srcDst, int n, float level, float value)
{
    return entries::inPlace<avx::Ops128Blend>(srcDst, n, kernels::ReplaceBelow{level, value});
}

int simdReplaceAboveAvx(float* srcDst, int n, float level, float value)
{
    // Lanes at or below the level, NaN among them, are never written.
    return entries::inPlace<Ops>(srcDst, n, kernels::ReplaceAboveMasked{{level, value}, {}});
}

int simdAddScalarAvx(float c, float* srcDst, int n)
{
    return entries::addScalar<Ops>(c, srcDst, n);
}

int simdMulScalarAvx(float c, float* srcDst, int n)
{
    return entries::mulScalar<Ops, &simdZeroAvx>(c, srcDst, n);
}

int simdAddInPlaceAvx(const float* src, float* srcDst, int n)
{
    return entries::inPlaceWithSource<Ops>(src, srcDst, n, kernels::AddArray{src});
}

int simdSubInPlaceAvx(const float* src, float* srcDst, int n)
{
    return entries::inPlaceWithSource<Ops>(src, srcDst, n, kernels::SubArray{src});
}

int simdMulInPlaceAvx(const float* src, float* srcDst, int n)
{
    return entries::inPlaceWithSource<Ops>(src, srcDst, n, kernels::MulArray{src});
}

int simdMultiplyAccumulateAvx(const float* a, const float* b, float* srcDst, int n)
{
    return entries::multiplyAccumulate<Ops>(a, b, srcDst, n);
}

int simdDivInPlaceAvx(const float* src, float* srcDst, int n)
{
    return entries::divide<Ops>(src, srcDst, n);
}

int simdSqrtInPlaceAvx(float* srcDst, int n)
{
    return entries::squareRoot<Ops>(srcDst, n);
}

int simdAbsInPlaceAvx(float* srcDst, int n)
{
    return entries::inPlace<Ops>(srcDst, n, kernels::Abs{});
}

int simdMagnitudeAvx(const float* src, float* dst, int n)
{
    const int status = checkArguments(n, src, dst);
    if (status == statusOk)
        kernels::magnitudeFloat<avx::Ops128>(src, dst, n);
    return status;
}

// The kernels beneath the entries, under their own names (ArithmeticExports.h).

void mulAccFloatsAvx(const float* a, const float* b, float* srcDst, int n)
{
    kernels::inPlace<Ops>(srcDst, n, kernels::MultiplyAccumulate{a, b});
}

void mulAccFloatsLoopAvx(const float* a, const float* b, float* dst, int n, int /*prefetchA*/,
                         int /*prefetchB*/, int /*prefetchDst*/)
{
    kernels::inPlace<Ops>(dst, n, kernels::MultiplyAccumulate{a, b});
}

int divFloatsAvx(const float* divisors, const float* dividends, float* dst, int n)
{
    return entries::divideInto<Ops>(divisors, dividends, dst, n);
}

int divFloatsLoopAvx(const float* divisors, const float* dividends, float* dst, int n)
{
    return kernels::divideFloats<Ops>(divisors, dividends, dst, n) ? 1 : 0;
}

int sqrtFloatsAvx(float* srcDst, int n)
{
    return kernels::sqrtFloats<Ops>(srcDst, srcDst, n) ? 1 : 0;
}

int sqrtFloatsLoopAvx(const float* src, float* dst, int n)
{
    return kernels::sqrtFloats<Ops>(src, dst, n) ? 1 : 0;
}

void magnitudeFloatAvx(const float* src, float* dst, int n)
{
    kernels::magnitudeFloat<avx::Ops128>(src, dst, n);
}
