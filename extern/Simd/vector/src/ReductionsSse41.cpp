#include "KernelExports.h"
#include "OpsSse41.h"
#include "ReductionEntries.h"

#include <Simd/SimdCombine.h>
#include <Simd/SimdExpLnPhase.h>
#include <Simd/SimdReductions.h>

// The Sse41 build's reductions, searches, exponential, logarithm and phase:
// the shared entries instantiated with this build's operations.

namespace
{
using E =
    orvale::simd::kernels::Entries<orvale::simd::sse41::Ops128, orvale::simd::sse41::Ops, false>;
}

int simdMeanSse41(const float* src, int n, float* out, int hint)
{
    return E::mean(src, n, out, hint);
}
int simdStdDevSse41(const float* src, int n, float* out, int hint)
{
    return E::stdDev(src, n, out, hint);
}
int simdMaxWithIndexSse41(const float* src, int n, float* outMax, int* outIndex)
{
    return E::withIndex<true>(src, n, outMax, outIndex);
}
int simdMinWithIndexSse41(const float* src, int n, float* outMin, int* outIndex)
{
    return E::withIndex<false>(src, n, outMin, outIndex);
}
int maxValueSse41(const float* src, int n, float* out)
{
    return E::value<true>(src, n, out);
}
int minValueSse41(const float* src, int n, float* out)
{
    return E::value<false>(src, n, out);
}
int simdDotSse41(const float* a, const float* b, int n, float* out)
{
    return E::dot(a, b, n, out);
}
int simdL2NormSse41(const float* src, int n, float* out)
{
    return E::l2Norm(src, n, out);
}
int simdExpInPlaceSse41(float* srcDst, int n)
{
    return E::expInPlace(srcDst, n);
}
int simdLnInPlaceSse41(float* srcDst, int n)
{
    return E::lnInPlace(srcDst, n);
}
int simdPhaseSse41(const float* src, float* dst, int n)
{
    return E::phase(src, dst, n);
}
void phaseSplitF32Sse41(const float* re, const float* im, float* dst, long long n)
{
    orvale::simd::kernels::phaseSplit<orvale::simd::sse41::Ops128>(re, im, dst, n);
}
int simdMaxInPlaceSse41(const float* src, float* srcDst, int n)
{
    return E::maxInPlace(src, srcDst, n);
}
int simdMulPackedSpectraSse41(const float* src, float* srcDst, int n)
{
    return E::mulPackedSpectra(src, srcDst, n);
}
void complexMulC32Sse41(const float* a, const float* b, float* dst, int n)
{
    orvale::simd::kernels::complexMultiply<orvale::simd::sse41::Ops128>(a, b, dst, n);
}
void complexMulInPlaceC32Sse41(const float* src, float* srcDst, int n)
{
    orvale::simd::kernels::complexMultiply<orvale::simd::sse41::Ops128>(src, srcDst, srcDst, n);
}
void minInPlaceF32Sse41(const float* src, float* srcDst, int n)
{
    orvale::simd::kernels::combineInPlace<orvale::simd::sse41::Ops128, false>(src, srcDst, n);
}
int lnFloatsSse41(const float* src, float* dst, int n, void* scratch)
{
    return orvale::simd::kernels::lnFloatsOutOfPlace<orvale::simd::sse41::Ops128>(src, dst, n,
                                                                                  scratch);
}
void sumSquaresFloatSse41(const float* src, int n, float* out)
{
    *out = orvale::simd::kernels::normFloat<orvale::simd::sse41::Ops128,
                                            orvale::simd::kernels::NormKind::sumSquares>(
        src, nullptr, n);
}
void normInfFloatSse41(const float* src, int n, float* out)
{
    *out = orvale::simd::kernels::normFloat<orvale::simd::sse41::Ops128,
                                            orvale::simd::kernels::NormKind::inf>(src, nullptr, n);
}
void normL1FloatSse41(const float* src, int n, float* out)
{
    *out = orvale::simd::kernels::normFloat<orvale::simd::sse41::Ops128,
                                            orvale::simd::kernels::NormKind::l1>(src, nullptr, n);
}
void normInfDiffFloatSse41(const float* a, const float* b, int n, float* out)
{
    *out = orvale::simd::kernels::normFloat<orvale::simd::sse41::Ops128,
                                            orvale::simd::kernels::NormKind::inf>(a, b, n);
}
void normL1DiffFloatSse41(const float* a, const float* b, int n, float* out)
{
    *out = orvale::simd::kernels::normFloat<orvale::simd::sse41::Ops128,
                                            orvale::simd::kernels::NormKind::l1>(a, b, n);
}
void sumSquaresDiffFloatSse41(const float* a, const float* b, int n, float* out)
{
    *out = orvale::simd::kernels::normFloat<orvale::simd::sse41::Ops128,
                                            orvale::simd::kernels::NormKind::sumSquares>(a, b, n);
}
void clampToScalarInPlaceSse41(const float* threshold, float* srcDst, int n, int mode)
{
    orvale::simd::kernels::clampToScalar<orvale::simd::sse41::Ops128>(threshold, srcDst, srcDst, n,
                                                                      mode);
}
void clampToScalarSse41(const float* threshold, const float* src, float* dst, int n, int mode)
{
    orvale::simd::kernels::clampToScalar<orvale::simd::sse41::Ops128>(threshold, src, dst, n, mode);
}
