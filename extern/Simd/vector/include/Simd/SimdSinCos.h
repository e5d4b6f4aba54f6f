#pragma once

/** Sine and cosine of a float array, one entry per SIMD build.

    sinOut[i] = sin(x[i]) and cosOut[i] = cos(x[i]) for i < n; the outputs
    must not overlap x. Results are within one unit in the last place of the
    exact values for every finite float (arguments up to 10000 by short
    polynomials, larger ones by an exact reduction). The SSE builds agree with
    each other bit for bit; the AVX build uses another fast path (so its
    cosine of 1.0 is 0.540302336 where the SSE builds give 0.540302277, and
    its sine of -0.0 is +0.0).

    Status: 0; 19 (warnInfiniteArgument) when an element was +-infinity (both
    outputs then NaN 0xFFC00000, the invalid-operation flag raised); a NaN
    element gives NaN outputs without a warning. Errors, nothing written:
    the SSE builds test cosOut, sinOut, x for null (-8, statusNullPointer)
    and then n <= 0 (-6, statusBadLength); the AVX build tests n first.

    Control register: the SSE builds compute with round-to-nearest and
    without flush-to-zero or denormals-are-zero, switching the caller's
    modes off for the call and back on afterwards; the exception flags
    raised during the call stay raised. The AVX build runs under the
    caller's modes.

    @code
    int status = simdSinCosSse41 (angles, sines, cosines, n);
    @endcode
*/
extern "C"
{
    int simdSinCosAvx(const float* x, float* sinOut, float* cosOut, int n);
    int simdSinCosSse41(const float* x, float* sinOut, float* cosOut, int n);
    int simdSinCosSse3(const float* x, float* sinOut, float* cosOut, int n);
}
