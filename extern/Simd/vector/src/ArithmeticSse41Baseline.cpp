#include "ElementwiseEntries.h"
#include "OpsSse3.h"

#include <Simd/SimdElementwise.h>

// The SSE4.1 build's arithmetic entries that the SSE3 and SSE2 processor
// levels borrow. Compiled with -msse4.1 the compiler's own vectorisation of
// the scalar steps brought in SSE3 instructions (MOVSLDUP), so this file is
// compiled for the x86-64 baseline (its name does not end in Sse41) over the
// SSE2 operations; the disassembly test holds it to SSE2.

using namespace orvale::simd;
using Ops = sse3::Ops128;

int simdAddScalarSse41(float c, float* srcDst, int n)
{
    return entries::addScalar<Ops>(c, srcDst, n);
}

int simdMulScalarSse41(float c, float* srcDst, int n)
{
    return entries::mulScalar<Ops, &simdZeroSse41>(c, srcDst, n);
}

int simdAddInPlaceSse41(const float* src, float* srcDst, int n)
{
    return entries::inPlaceWithSource<Ops>(src, srcDst, n, kernels::AddArray{src});
}

int simdSubInPlaceSse41(const float* src, float* srcDst, int n)
{
    return entries::inPlaceWithSource<Ops>(src, srcDst, n, kernels::SubArray{src});
}

int simdMulInPlaceSse41(const float* src, float* srcDst, int n)
{
    return entries::inPlaceWithSource<Ops>(src, srcDst, n, kernels::MulArray{src});
}

int simdMultiplyAccumulateSse41(const float* a, const float* b, float* srcDst, int n)
{
    return entries::multiplyAccumulate<Ops>(a, b, srcDst, n);
}
