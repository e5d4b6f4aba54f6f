#pragma once

#include <cstdint>

/** Kernels of the SIMD builds that no entry calls, exported for the tests
    and for callers that check their own arguments. They check nothing:
    pointers are valid, counts at least 1, arrays either the same or
    disjoint.

    - phaseSplitF32*: dst[i] = atan2(im[i], re[i]), exactly as the
      interleaved phase entries compute it; dst may be re or im.
    - phaseC32Sse3, phaseC32Sse3Alt, magnitudeC32Sse3Alt: the kernels of
      simdPhaseSse3, simdPhaseSse3Alt and simdMagnitudeSse3Alt (n interleaved
      complex floats to n floats); the alternate build's equal the SSE3
      build's bit for bit.
    - complexMulC32*: dst[k] = a[k] b[k] for n interleaved complex values;
      complexMulInPlaceC32*: srcDst[k] = src[k] srcDst[k] (the product
      behind simdMulPackedSpectra*).
    - minInPlaceF32*: srcDst[i] = src[i] < srcDst[i] ? src[i] : srcDst[i].
    - clampToScalar*Sse41: x = x < t ? x : t in mode 1 (values above t
      become t), x = x > t ? x : t in any other mode; NaN becomes t.
    - the float norms: sum of squares, L1 and infinity norm of src, or of
      b - a for the Diff forms; one fixed order shared by every build
      (NormKernel.h), so the three builds agree bit for bit.
    - the double and 16-bit norms (NormWideKernel.h): the SSE3 build's
      names below, the SSE4.1 and AVX builds' in NormWideMembers.inc
      (normInfDoubleSse41, sumSquaresDiffInt16Avx, ...); normInfInt16* also
      returns its result.
    - the SSE3 build's double-precision and integer dot products
      (DotFamilyKernel.h, DotIntegerKernel.h): complex arrays interleaved,
      complex results written real first; the scaled kernels multiply the
      sum by *scale before rounding to int32.
    - lnF32Sse3 and lnFloatsSse41: dst[i] = ln(src[i]) as simdLnInPlace*
      computes it; scratch of 4n bytes, 16-byte aligned; returns the flag
      word (0, 2 for a first +0.0, 4 for a first negative value). dst may
      be src.
*/
extern "C"
{
    void phaseSplitF32Avx(const float* re, const float* im, float* dst, long long n);
    void phaseSplitF32Sse41(const float* re, const float* im, float* dst, long long n);
    void phaseSplitF32Sse3(const float* re, const float* im, float* dst, long long n);
    void phaseSplitF32Sse3Alt(const float* re, const float* im, float* dst, long long n);
    void phaseC32Sse3(const float* src, float* dst, int n);
    void phaseC32Sse3Alt(const float* src, float* dst, int n);
    void magnitudeC32Sse3Alt(const float* src, float* dst, int n);

    void complexMulC32Avx(const float* a, const float* b, float* dst, int n);
    void complexMulC32Sse41(const float* a, const float* b, float* dst, int n);
    void complexMulC32Sse3(const float* a, const float* b, float* dst, int n);
    void complexMulInPlaceC32Avx(const float* src, float* srcDst, int n);
    void complexMulInPlaceC32Sse41(const float* src, float* srcDst, int n);
    void complexMulInPlaceC32Sse3(const float* src, float* srcDst, int n);

    void minInPlaceF32Avx(const float* src, float* srcDst, int n);
    void minInPlaceF32Sse41(const float* src, float* srcDst, int n);
    void minInPlaceF32Sse3(const float* src, float* srcDst, int n);

    void sumSquaresFloatAvx(const float* src, int n, float* out);
    void normInfFloatAvx(const float* src, int n, float* out);
    void normL1FloatAvx(const float* src, int n, float* out);
    void normInfDiffFloatAvx(const float* a, const float* b, int n, float* out);
    void normL1DiffFloatAvx(const float* a, const float* b, int n, float* out);
    void sumSquaresDiffFloatAvx(const float* a, const float* b, int n, float* out);

    void sumSquaresFloatSse41(const float* src, int n, float* out);
    void normInfFloatSse41(const float* src, int n, float* out);
    void normL1FloatSse41(const float* src, int n, float* out);
    void normInfDiffFloatSse41(const float* a, const float* b, int n, float* out);
    void normL1DiffFloatSse41(const float* a, const float* b, int n, float* out);
    void sumSquaresDiffFloatSse41(const float* a, const float* b, int n, float* out);

    void sumSquaresF32Sse3(const float* src, int n, float* out);
    void infNormF32Sse3(const float* src, int n, float* out);
    void l1NormF32Sse3(const float* src, int n, float* out);
    void infNormDiffF32Sse3(const float* a, const float* b, int n, float* out);
    void l1NormDiffF32Sse3(const float* a, const float* b, int n, float* out);
    void sumSquaresDiffF32Sse3(const float* a, const float* b, int n, float* out);

    void clampToScalarInPlaceSse41(const float* threshold, float* srcDst, int n, int mode);
    void clampToScalarSse41(const float* threshold, const float* src, float* dst, int n, int mode);

    void sumSquaresF64Sse3(const double* src, int n, double* out);
    void infNormF64Sse3(const double* src, int n, double* out);
    void l1NormF64Sse3(const double* src, int n, double* out);
    void sumSquaresDiffF64Sse3(const double* a, const double* b, int n, double* out);
    void infNormDiffF64Sse3(const double* a, const double* b, int n, double* out);
    void l1NormDiffF64Sse3(const double* a, const double* b, int n, double* out);
    void infNormS16Sse3(const std::int16_t* src, int n, std::uint32_t* out);
    void l1NormS16Sse3(const std::int16_t* src, int n, std::uint32_t* out);
    void sumSquaresS16Sse3(const std::int16_t* src, int n, std::int64_t* out);
    void infNormDiffS16Sse3(const std::int16_t* a, const std::int16_t* b, int n,
                            std::uint64_t* out);
    void l1NormDiffS16Sse3(const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out);
    void sumSquaresDiffS16Sse3(const std::int16_t* a, const std::int16_t* b, int n,
                               std::int64_t* out);

    void dotF32ToF64Sse3(const float* a, const float* b, int n, double* out);
    void dotF32C32ToC64Sse3(const float* a, const float* b, int n, double* out);
    void dotC32ToC64Sse3(const float* a, const float* b, int n, double* out);
    void dotF64Sse3(const double* a, const double* b, int n, double* out);
    void dotF64C64Sse3(const double* a, const double* b, int n, double* out);
    void dotC64Sse3(const double* a, const double* b, int n, double* out);

    void dotScaledS32Sse3(const std::int32_t* a, const std::int32_t* b, int n, std::int32_t* out,
                          const double* scale);
    void dotScaledS32CS32Sse3(const std::int32_t* a, const std::int32_t* b, int n,
                              std::int32_t* out, const double* scale);
    void dotScaledCS32Sse3(const std::int32_t* a, const std::int32_t* b, int n, std::int32_t* out,
                           const double* scale);
    void dotScaledS16S32Sse3(const std::int16_t* a, const std::int32_t* b, int n, std::int32_t* out,
                             const double* scale);
    void dotS16ToS64Sse3(const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out);
    void dotS16ToS64NoPeelSse3(const std::int16_t* a, const std::int16_t* b, int n,
                               std::int64_t* out);
    void dotS16CS16ToCS64Sse3(const std::int16_t* a, const std::int16_t* b, int n,
                              std::int64_t* out);
    void dotCS16ToCS64Sse3(const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out);

#define ORV_NORM(type, name, params, body)                                                         \
    type name##Sse41 params;                                                                       \
    type name##Avx params;
#include "NormWideMembers.inc"
#undef ORV_NORM

    int lnF32Sse3(const float* src, float* dst, int n, void* scratch);
    int lnFloatsSse41(const float* src, float* dst, int n, void* scratch);
}
