#include "KernelExports.h"
#include "OpsSse3.h"
#include "ReductionEntries.h"

#include <Simd/SimdCombine.h>
#include <Simd/SimdExpLnPhase.h>
#include <Simd/SimdReductions.h>

// The Sse3 build's reductions, searches, exponential, logarithm and phase:
// the shared entries instantiated with this build's operations.

namespace
{
using E =
    orvale::simd::kernels::Entries<orvale::simd::sse3::Ops128, orvale::simd::sse3::Ops, false>;
}

int simdMeanSse3(const float* src, int n, float* out, int hint)
{
    return E::mean(src, n, out, hint);
}
int simdStdDevSse3(const float* src, int n, float* out, int hint)
{
    return E::stdDev(src, n, out, hint);
}
int simdMaxWithIndexSse3(const float* src, int n, float* outMax, int* outIndex)
{
    return E::withIndex<true>(src, n, outMax, outIndex);
}
int simdMinWithIndexSse3(const float* src, int n, float* outMin, int* outIndex)
{
    return E::withIndex<false>(src, n, outMin, outIndex);
}
int maxValueSse3(const float* src, int n, float* out)
{
    return E::value<true>(src, n, out);
}
int minValueSse3(const float* src, int n, float* out)
{
    return E::value<false>(src, n, out);
}
int simdDotSse3(const float* a, const float* b, int n, float* out)
{
    return E::dot(a, b, n, out);
}
int simdL2NormSse3(const float* src, int n, float* out)
{
    return E::l2Norm(src, n, out);
}
int simdExpInPlaceSse3(float* srcDst, int n)
{
    return E::expInPlace(srcDst, n);
}
int simdLnInPlaceSse3(float* srcDst, int n)
{
    return E::lnInPlace(srcDst, n);
}
int simdPhaseSse3(const float* src, float* dst, int n)
{
    return E::phase(src, dst, n);
}
void phaseSplitF32Sse3(const float* re, const float* im, float* dst, long long n)
{
    orvale::simd::kernels::phaseSplit<orvale::simd::sse3::Ops128>(re, im, dst, n);
}
int simdMaxInPlaceSse3(const float* src, float* srcDst, int n)
{
    return E::maxInPlace(src, srcDst, n);
}
int simdMulPackedSpectraSse3(const float* src, float* srcDst, int n)
{
    return E::mulPackedSpectra(src, srcDst, n);
}
void complexMulC32Sse3(const float* a, const float* b, float* dst, int n)
{
    orvale::simd::kernels::complexMultiply<orvale::simd::sse3::Ops128>(a, b, dst, n);
}
void complexMulInPlaceC32Sse3(const float* src, float* srcDst, int n)
{
    orvale::simd::kernels::complexMultiply<orvale::simd::sse3::Ops128>(src, srcDst, srcDst, n);
}
void minInPlaceF32Sse3(const float* src, float* srcDst, int n)
{
    orvale::simd::kernels::combineInPlace<orvale::simd::sse3::Ops128, false>(src, srcDst, n);
}
int lnF32Sse3(const float* src, float* dst, int n, void* scratch)
{
    return orvale::simd::kernels::lnFloatsOutOfPlace<orvale::simd::sse3::Ops128>(src, dst, n,
                                                                                 scratch);
}
