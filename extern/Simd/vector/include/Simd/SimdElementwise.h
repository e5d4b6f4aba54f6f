#pragma once

/** Element-wise float entries of the SIMD builds.

    Every operation exists once per build: names ending `Avx` need AVX,
    `Sse41` SSE4.1, `Sse3` only SSE2 (the x86-64 baseline; the SSE2 and SSE3
    processor levels install this build). The add, subtract, multiply,
    scalar-add, scalar-multiply and multiply-accumulate entries of the SSE4.1
    build use nothing beyond SSE2 either, so the lower levels may borrow them.

    Every entry tests its pointers first, in argument order (-8,
    statusNullPointer), then the count (-6, statusBadLength for n <= 0), and
    touches nothing on error. Otherwise it processes all n elements and
    returns 0 or the warning named below. Arrays may start at any address,
    odd ones included; results do not depend on it.

    @code
    float gains[512];
    if (simdMulScalarAvx (0.5f, gains, 512) != statusOk) { ... }
    @endcode

    Results are one IEEE single-precision operation per element except:
    - division: the reciprocal estimate with a second-order correction, within
      2 ulp for normal operands and quotients; zero, subnormal, huge (2^126
      and above) and non-finite divisors, infinite dividends and quotients
      outside the normal range take the exact IEEE division. A zero divisor
      gives warnDivideByZero (6).
    - square root: the reciprocal-square-root estimate with one Newton-Raphson
      step (relative error below 2^-21) in whole blocks of ordinary values, the
      exact root elsewhere; a negative value gives NaN and warnSqrtNegative
      (3). The caller's MXCSR control bits and invalid-operation and
      divide-by-zero flags are left as they were.
    Estimate results can differ in their last bits between processor makers.
*/
extern "C"
{
    // Zero: dst[i] = +0.0. n above 536,870,911 (4n bytes beyond a 32-bit
    // count) returns -6 and writes nothing.
    int simdZeroAvx(float* dst, int n);
    int simdZeroSse41(float* dst, int n);
    int simdZeroSse3(float* dst, int n);

    // Every x < level, and every NaN, becomes value.
    int simdReplaceBelowAvx(float* srcDst, int n, float level, float value);
    int simdReplaceBelowSse41(float* srcDst, int n, float level, float value);
    int simdReplaceBelowSse3(float* srcDst, int n, float level, float value);

    // Every x > level becomes value; NaN stays.
    int simdReplaceAboveAvx(float* srcDst, int n, float level, float value);
    int simdReplaceAboveSse41(float* srcDst, int n, float level, float value);
    int simdReplaceAboveSse3(float* srcDst, int n, float level, float value);

    // x += c; c of either zero returns at once without writing.
    int simdAddScalarAvx(float c, float* srcDst, int n);
    int simdAddScalarSse41(float c, float* srcDst, int n);
    int simdAddScalarSse3(float c, float* srcDst, int n);

    // x *= c; c == 1 returns at once; c of either zero stores +0.0 everywhere.
    int simdMulScalarAvx(float c, float* srcDst, int n);
    int simdMulScalarSse41(float c, float* srcDst, int n);
    int simdMulScalarSse3(float c, float* srcDst, int n);

    // srcDst[i] += src[i], -= src[i], *= src[i].
    int simdAddInPlaceAvx(const float* src, float* srcDst, int n);
    int simdAddInPlaceSse41(const float* src, float* srcDst, int n);
    int simdAddInPlaceSse3(const float* src, float* srcDst, int n);
    int simdSubInPlaceAvx(const float* src, float* srcDst, int n);
    int simdSubInPlaceSse41(const float* src, float* srcDst, int n);
    int simdSubInPlaceSse3(const float* src, float* srcDst, int n);
    int simdMulInPlaceAvx(const float* src, float* srcDst, int n);
    int simdMulInPlaceSse41(const float* src, float* srcDst, int n);
    int simdMulInPlaceSse3(const float* src, float* srcDst, int n);

    // srcDst[i] += a[i] * b[i], the product rounded before the addition.
    int simdMultiplyAccumulateAvx(const float* a, const float* b, float* srcDst, int n);
    int simdMultiplyAccumulateSse41(const float* a, const float* b, float* srcDst, int n);
    int simdMultiplyAccumulateSse3(const float* a, const float* b, float* srcDst, int n);

    // srcDst[i] /= src[i]; 6 when a divisor was zero.
    int simdDivInPlaceAvx(const float* src, float* srcDst, int n);
    int simdDivInPlaceSse41(const float* src, float* srcDst, int n);
    int simdDivInPlaceSse3(const float* src, float* srcDst, int n);

    // x = sqrt(x); 3 when a value was negative.
    int simdSqrtInPlaceAvx(float* srcDst, int n);
    int simdSqrtInPlaceSse41(float* srcDst, int n);
    int simdSqrtInPlaceSse3(float* srcDst, int n);

    // The sign bit cleared: NaN keeps its payload, -0.0 becomes +0.0.
    int simdAbsInPlaceAvx(float* srcDst, int n);
    int simdAbsInPlaceSse41(float* srcDst, int n);
    int simdAbsInPlaceSse3(float* srcDst, int n);
}
