#pragma once

/** Kernels of the SIMD builds that no entry calls, exported for the tests
    and for callers that check their own arguments. They check nothing:
    pointers are valid, counts at least 1, arrays either the same or
    disjoint.

    - phaseSplitF32*: dst[i] = atan2(im[i], re[i]), exactly as the
      interleaved phase entries compute it; dst may be re or im.
    - complexMulC32*: dst[k] = a[k] b[k] for n interleaved complex values;
      complexMulInPlaceC32*: srcDst[k] = src[k] srcDst[k] (the product
      behind simdMulPackedSpectra*).
    - minInPlaceF32*: srcDst[i] = src[i] < srcDst[i] ? src[i] : srcDst[i].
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

    void complexMulC32Avx(const float* a, const float* b, float* dst, int n);
    void complexMulC32Sse41(const float* a, const float* b, float* dst, int n);
    void complexMulC32Sse3(const float* a, const float* b, float* dst, int n);
    void complexMulInPlaceC32Avx(const float* src, float* srcDst, int n);
    void complexMulInPlaceC32Sse41(const float* src, float* srcDst, int n);
    void complexMulInPlaceC32Sse3(const float* src, float* srcDst, int n);

    void minInPlaceF32Avx(const float* src, float* srcDst, int n);
    void minInPlaceF32Sse41(const float* src, float* srcDst, int n);
    void minInPlaceF32Sse3(const float* src, float* srcDst, int n);

    int lnF32Sse3(const float* src, float* dst, int n, void* scratch);
    int lnFloatsSse41(const float* src, float* dst, int n, void* scratch);
}
