#pragma once

/** Exponential, logarithm and phase entries of the SIMD builds.

    Each exists once per build (`Avx`, `Sse41`, `Sse3`); the three builds
    give the same results bit for bit. Each returns -8 (statusNullPointer)
    for a null pointer, -6 (statusBadLength) for n <= 0, otherwise 0 or the
    warning named below; nothing is written on an error.

    - simdExpInPlace: x = e^x within 4e-7 relative (a refined reciprocal
      estimate, so the last bits can differ between processor makers);
      x <= -87.3365 gives +0.0, results never subnormal; overflow gives
      +infinity; a positive NaN gives the default NaN. The caller's exception
      flags are left as found.
    - simdLnInPlace: x = ln(x) for positive finite x (subnormals included)
      within 2.5 ulp of the true logarithm, and within 5 ulp (3e-7 relative)
      for x in [sqrt(2)/2, sqrt(2)), where the fitted polynomial alone makes
      the result. +0.0 gives -infinity, a set
      sign bit (-0.0 too) the NaN 0xFFC00000; the first chunk of 256 values
      that meets either decides the warning: 7 (warnLnZero) when its first
      such value was +0.0, 8 (warnLnNegative) when it was negative.
    - simdPhase: dst[k] = atan2(im, re) of the interleaved complex value k,
      within 1e-6 rad; zeros, infinities and NaN take the usual atan2 values
      except that (+inf, finite) gives +0.0 and (+-0, +-0) gives +0.0. The
      caller's exception flags are left as found. dst may equal src.
*/
extern "C"
{
    int simdExpInPlaceAvx(float* srcDst, int n);
    int simdExpInPlaceSse41(float* srcDst, int n);
    int simdExpInPlaceSse3(float* srcDst, int n);

    int simdLnInPlaceAvx(float* srcDst, int n);
    int simdLnInPlaceSse41(float* srcDst, int n);
    int simdLnInPlaceSse3(float* srcDst, int n);

    int simdPhaseAvx(const float* src, float* dst, int n);
    int simdPhaseSse41(const float* src, float* dst, int n);
    int simdPhaseSse3(const float* src, float* dst, int n);
}
