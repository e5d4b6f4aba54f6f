#include "ByteRangeKernels.h"
#include "ElementwiseEntries.h"
#include "OpsSse3.h"

#include <Simd/SimdByteRanges.h>
#include <Simd/SimdElementwise.h>

// The SSE3 build's element-wise entries, which the SSE2 processor level
// installs too. The arithmetic entries that the processor levels
// borrow from the SSE4.1 build exist here as well, over the same kernels.

using namespace orvale::simd;
using Ops = sse3::Ops;

void* zeroBytesSse3(void* dst, int bytes)
{
    return kernels::zeroBytesSse<sse3::Ops128>(dst, bytes);
}

int simdZeroSse3(float* dst, int n)
{
    return entries::zero<&zeroBytesSse3>(dst, n);
}

int simdReplaceBelowSse3(float* srcDst, int n, float level, float value)
{
    return entries::inPlace<sse3::Ops128>(srcDst, n, kernels::ReplaceBelow{level, value});
}

int simdReplaceAboveSse3(float* srcDst, int n, float level, float value)
{
    return entries::inPlace<sse3::Ops128>(srcDst, n, kernels::ReplaceAbove{level, value});
}

int simdAddScalarSse3(float c, float* srcDst, int n)
{
    return entries::addScalar<Ops>(c, srcDst, n);
}

int simdMulScalarSse3(float c, float* srcDst, int n)
{
    return entries::mulScalar<Ops, &simdZeroSse3>(c, srcDst, n);
}

int simdAddInPlaceSse3(const float* src, float* srcDst, int n)
{
    return entries::inPlaceWithSource<Ops>(src, srcDst, n, kernels::AddArray{src});
}

int simdSubInPlaceSse3(const float* src, float* srcDst, int n)
{
    return entries::inPlaceWithSource<Ops>(src, srcDst, n, kernels::SubArray{src});
}

int simdMulInPlaceSse3(const float* src, float* srcDst, int n)
{
    return entries::inPlaceWithSource<Ops>(src, srcDst, n, kernels::MulArray{src});
}

int simdMultiplyAccumulateSse3(const float* a, const float* b, float* srcDst, int n)
{
    return entries::multiplyAccumulate<Ops>(a, b, srcDst, n);
}

int simdDivInPlaceSse3(const float* src, float* srcDst, int n)
{
    return entries::divide<Ops>(src, srcDst, n);
}

int simdSqrtInPlaceSse3(float* srcDst, int n)
{
    return entries::squareRoot<Ops>(srcDst, n);
}

int simdAbsInPlaceSse3(float* srcDst, int n)
{
    return entries::inPlace<Ops>(srcDst, n, kernels::Abs{});
}
