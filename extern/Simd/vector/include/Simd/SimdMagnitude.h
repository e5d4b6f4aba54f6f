#pragma once

/** Complex magnitude entries of the SIMD builds.

    Input is n interleaved (re, im) float pairs, output n floats. The results
    come from the processor's reciprocal-square-root estimate refined by one
    Newton-Raphson step (relative error below 2^-21), so their last bits can
    differ between processor makers; blocks holding a tiny, zero or NaN sum of
    squares take the exact square root instead, and sums that overflow the
    float range are taken in double precision, so finite magnitudes stay finite.
*/
extern "C"
{
    /** SSE3 build (uses SSE and SSE2 only, runs on every x86-64 processor).
        Returns -8 (statusNullPointer) for a null pointer, -6 (statusBadLength)
        for n <= 0, otherwise 0. */
    int simdMagnitudeSse3(const float* src, float* dst, int n);

    /** The SSE4.1 and AVX builds: the same checks and bit-identical results,
        from the same 128-bit code. */
    int simdMagnitudeSse41(const float* src, float* dst, int n);
    int simdMagnitudeAvx(const float* src, float* dst, int n);
}
