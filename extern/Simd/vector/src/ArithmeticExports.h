#pragma once

/** The element-wise arithmetic, magnitude and long-search kernels behind the
    SSE4.1 and AVX entries, under their own names for callers that check their
    own arguments. Each is the very kernel its entry runs (ElementwiseKernels.h,
    DivideKernel.h, SqrtKernel.h, MagnitudeKernel.h, SearchKernel.h), so a
    kernel and its entry never disagree. Unless stated they check nothing:
    n >= 1 and valid pointers.

    - addScalarFloats, mulScalarFloats: srcDst[i] = srcDst[i] + c, * c.
    - addFloats, subFloats, mulFloats: srcDst[i] = srcDst[i] op src[i].
    - mulAccFloats, mulAccFloatsLoop: dst[i] = a[i] * b[i] + dst[i], the
      product rounded before the addition; the prefetch distances of the loop
      only ever changed speed and are accepted for its callers' sake.
    - divFloats: dst[i] = dividends[i] / divisors[i]; tests its pointers (-8)
      and count (-6) again and returns 6 when a divisor was zero, else 0.
      divFloatsLoop: the same without the tests, returning 1 or 0.
    - sqrtFloats (in place) and sqrtFloatsLoop: square roots; non-zero when
      an element was below zero (it becomes NaN).
    - absFloats: dst[i] = src[i] with the sign bit cleared; dst may be src.
    - magnitudeFloat: dst[k] = |(re, im)_k| of interleaved pairs, as the
      magnitude entries compute it.
    - maxIndexKernelAvx, minIndexKernelAvx: the first extremum's value and
      index, as the AVX search entries compute them for long arrays. */
extern "C"
{
    void addScalarFloatsSse41(float c, float* srcDst, int n);
    void mulScalarFloatsSse41(float c, float* srcDst, int n);
    void addFloatsSse41(const float* src, float* srcDst, int n);
    void subFloatsSse41(const float* src, float* srcDst, int n);
    void mulFloatsSse41(const float* src, float* srcDst, int n);

    void mulAccFloatsAvx(const float* a, const float* b, float* srcDst, int n);
    void mulAccFloatsLoopAvx(const float* a, const float* b, float* dst, int n, int prefetchA,
                             int prefetchB, int prefetchDst);

    int divFloatsAvx(const float* divisors, const float* dividends, float* dst, int n);
    int divFloatsSse41(const float* divisors, const float* dividends, float* dst, int n);
    int divFloatsLoopAvx(const float* divisors, const float* dividends, float* dst, int n);
    int divFloatsLoopSse41(const float* divisors, const float* dividends, float* dst, int n);

    int sqrtFloatsAvx(float* srcDst, int n);
    int sqrtFloatsSse41(float* srcDst, int n);
    int sqrtFloatsLoopAvx(const float* src, float* dst, int n);
    int sqrtFloatsLoopSse41(const float* src, float* dst, int n);

    void absFloatsSse41(const float* src, float* dst, int n);

    void magnitudeFloatAvx(const float* src, float* dst, int n);
    void magnitudeFloatSse41(const float* src, float* dst, int n);

    void maxIndexKernelAvx(const float* src, int n, float* outMax, int* outIndex);
    void minIndexKernelAvx(const float* src, int n, float* outMin, int* outIndex);
}
