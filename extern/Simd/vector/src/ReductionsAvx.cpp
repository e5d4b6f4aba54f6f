#include "ArithmeticExports.h"
#include "KernelExports.h"
#include "OpsAvx.h"
#include "ReductionEntries.h"

#include <Simd/SimdCombine.h>
#include <Simd/SimdExpLnPhase.h>
#include <Simd/SimdReductions.h>

// The Avx build's reductions, searches, exponential, logarithm and phase:
// the shared entries instantiated with this build's operations.

namespace
{
using E = orvale::simd::kernels::Entries<orvale::simd::avx::Ops128, orvale::simd::avx::Ops, true>;
}

int simdMeanAvx(const float* src, int n, float* out, int hint)
{
    return E::mean(src, n, out, hint);
}
int simdStdDevAvx(const float* src, int n, float* out, int hint)
{
    return E::stdDev(src, n, out, hint);
}
int simdMaxWithIndexAvx(const float* src, int n, float* outMax, int* outIndex)
{
    return E::withIndex<true>(src, n, outMax, outIndex);
}
int simdMinWithIndexAvx(const float* src, int n, float* outMin, int* outIndex)
{
    return E::withIndex<false>(src, n, outMin, outIndex);
}
int maxValueAvx(const float* src, int n, float* out)
{
    return E::value<true>(src, n, out);
}
int minValueAvx(const float* src, int n, float* out)
{
    return E::value<false>(src, n, out);
}
int simdDotAvx(const float* a, const float* b, int n, float* out)
{
    return E::dot(a, b, n, out);
}
int simdL2NormAvx(const float* src, int n, float* out)
{
    return E::l2Norm(src, n, out);
}
int simdExpInPlaceAvx(float* srcDst, int n)
{
    return E::expInPlace(srcDst, n);
}
int simdLnInPlaceAvx(float* srcDst, int n)
{
    return E::lnInPlace(srcDst, n);
}
int simdPhaseAvx(const float* src, float* dst, int n)
{
    return E::phase(src, dst, n);
}
void phaseSplitF32Avx(const float* re, const float* im, float* dst, long long n)
{
    orvale::simd::kernels::phaseSplit<orvale::simd::avx::Ops128>(re, im, dst, n);
}
int simdMaxInPlaceAvx(const float* src, float* srcDst, int n)
{
    return E::maxInPlace(src, srcDst, n);
}
int simdMulPackedSpectraAvx(const float* src, float* srcDst, int n)
{
    return E::mulPackedSpectra(src, srcDst, n);
}
void complexMulC32Avx(const float* a, const float* b, float* dst, int n)
{
    orvale::simd::kernels::complexMultiply<orvale::simd::avx::Ops128>(a, b, dst, n);
}
void complexMulInPlaceC32Avx(const float* src, float* srcDst, int n)
{
    orvale::simd::kernels::complexMultiply<orvale::simd::avx::Ops128>(src, srcDst, srcDst, n);
}
void minInPlaceF32Avx(const float* src, float* srcDst, int n)
{
    orvale::simd::kernels::combineInPlace<orvale::simd::avx::Ops128, false>(src, srcDst, n);
}
void sumSquaresFloatAvx(const float* src, int n, float* out)
{
    *out = orvale::simd::kernels::normFloat<orvale::simd::avx::Ops128,
                                            orvale::simd::kernels::NormKind::sumSquares>(
        src, nullptr, n);
}
void normInfFloatAvx(const float* src, int n, float* out)
{
    *out = orvale::simd::kernels::normFloat<orvale::simd::avx::Ops128,
                                            orvale::simd::kernels::NormKind::inf>(src, nullptr, n);
}
void normL1FloatAvx(const float* src, int n, float* out)
{
    *out = orvale::simd::kernels::normFloat<orvale::simd::avx::Ops128,
                                            orvale::simd::kernels::NormKind::l1>(src, nullptr, n);
}
void normInfDiffFloatAvx(const float* a, const float* b, int n, float* out)
{
    *out = orvale::simd::kernels::normFloat<orvale::simd::avx::Ops128,
                                            orvale::simd::kernels::NormKind::inf>(a, b, n);
}
void normL1DiffFloatAvx(const float* a, const float* b, int n, float* out)
{
    *out = orvale::simd::kernels::normFloat<orvale::simd::avx::Ops128,
                                            orvale::simd::kernels::NormKind::l1>(a, b, n);
}
void sumSquaresDiffFloatAvx(const float* a, const float* b, int n, float* out)
{
    *out = orvale::simd::kernels::normFloat<orvale::simd::avx::Ops128,
                                            orvale::simd::kernels::NormKind::sumSquares>(a, b, n);
}
void maxIndexKernelAvx(const float* src, int n, float* outMax, int* outIndex)
{
    orvale::simd::kernels::searchLanes<orvale::simd::avx::Ops, true>(src, n, outMax, outIndex);
}
void minIndexKernelAvx(const float* src, int n, float* outMin, int* outIndex)
{
    orvale::simd::kernels::searchLanes<orvale::simd::avx::Ops, false>(src, n, outMin, outIndex);
}
