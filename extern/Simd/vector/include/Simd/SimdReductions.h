#pragma once

/** Reductions and searches of the SIMD builds: mean, standard deviation,
    largest and smallest value with the index of its first occurrence, dot
    product and L2 norm.

    Every entry exists once per build, the name ending in the build: `Avx`,
    `Sse41`, or `Sse3` (which uses SSE and SSE2 only). Each returns a
    SimdStatus: -8 (statusNullPointer) when a required pointer is null (tested
    first, in argument order), -6 (statusBadLength) when n <= 0 (n < 2 for the
    standard deviation), otherwise 0. Nothing is written on an error.

    @code
    float peak; int at;
    simdMaxWithIndexSse41 (frame, n, &peak, &at);
    @endcode

    Results:
    - mean: the sum rounded to single precision, divided by n in double,
      rounded again; hint 1 asks for the fast sum (single-precision partial
      sums inside long blocks), any other hint for the precise sum (every
      element in double). The order of additions is fixed per build; the
      AVX mean may differ from the SSE means in its last bit.
    - standard deviation (divisor n - 1): accurate to single precision also
      for data with a large mean, for either hint; NaN when an element is
      infinite or NaN.
    - searches: the value and first index that a sequential scan with strict
      comparisons gives: ties report the first index, NaN elements are passed
      over, and a NaN at element 0 is reported with index 0. With a null
      index pointer only the value is written (of two equal zeros either
      sign may come back).
    - dot product and L2 norm: single-precision products and sums in a fixed
      order that every build shares; the L2 norm is the correctly rounded
      square root of the sum of squares.
*/
extern "C"
{
    int simdMeanAvx(const float* src, int n, float* out, int hint);
    int simdMeanSse41(const float* src, int n, float* out, int hint);
    int simdMeanSse3(const float* src, int n, float* out, int hint);

    int simdStdDevAvx(const float* src, int n, float* out, int hint);
    int simdStdDevSse41(const float* src, int n, float* out, int hint);
    int simdStdDevSse3(const float* src, int n, float* out, int hint);

    int simdMaxWithIndexAvx(const float* src, int n, float* outMax, int* outIndex);
    int simdMaxWithIndexSse41(const float* src, int n, float* outMax, int* outIndex);
    int simdMaxWithIndexSse3(const float* src, int n, float* outMax, int* outIndex);
    int simdMinWithIndexAvx(const float* src, int n, float* outMin, int* outIndex);
    int simdMinWithIndexSse41(const float* src, int n, float* outMin, int* outIndex);
    int simdMinWithIndexSse3(const float* src, int n, float* outMin, int* outIndex);

    /** The value-only searches behind a null index pointer. */
    int maxValueAvx(const float* src, int n, float* out);
    int maxValueSse41(const float* src, int n, float* out);
    int maxValueSse3(const float* src, int n, float* out);
    int minValueAvx(const float* src, int n, float* out);
    int minValueSse41(const float* src, int n, float* out);
    int minValueSse3(const float* src, int n, float* out);

    int simdDotAvx(const float* a, const float* b, int n, float* out);
    int simdDotSse41(const float* a, const float* b, int n, float* out);
    int simdDotSse3(const float* a, const float* b, int n, float* out);

    int simdL2NormAvx(const float* src, int n, float* out);
    int simdL2NormSse41(const float* src, int n, float* out);
    int simdL2NormSse3(const float* src, int n, float* out);
}
