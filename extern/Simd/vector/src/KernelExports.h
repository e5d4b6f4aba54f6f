#pragma once

#include "EntryDeclarations.h"

#include <cstdint>

/** Kernels of the SIMD builds exported under their own names, for the
    tests and for callers that check their own arguments: those that no
    entry calls, and those beneath the entries (each entry calls its build's
    kernel after its checks). They check nothing:
    pointers are valid, counts at least 1, arrays either the same or
    disjoint. The members lists declare them (EntryDeclarations.h); this
    header tells what the reductions list's kernels compute.

    - phaseSplitF32Sse3 (64-bit count), phaseSplitSse41, phaseSplitAvx:
      dst[i] = atan2(im[i], re[i]), exactly as the interleaved phase
      entries compute it; dst may be re or im.
    - phaseInterleavedSse41, phaseInterleavedAvx: the kernels of
      simdPhaseSse41 and simdPhaseAvx.
    - meanSse41, meanAvx, stdDevSse41, stdDevAvx (and the SSE3 build's
      meanF32Sse3, stdDevF32Sse3): the kernels of simdMean* and simdStdDev*.
    - dotSse41, dotAvx (and dotF32Sse3), maxInPlaceSse41, maxInPlaceAvx (and
      maxInPlaceF32Sse3), expFloatsSse41, expFloatsAvx (and expF32Sse3): the
      kernels of simdDot*, simdMaxInPlace* and simdExpInPlace*.
    - phaseC32Sse3, phaseC32Sse3Alt, magnitudeC32Sse3Alt: the kernels of
      simdPhaseSse3, simdPhaseSse3Alt and simdMagnitudeSse3Alt (n interleaved
      complex floats to n floats); the alternate build's equal the SSE3
      build's bit for bit.
    - complexMulC32Sse3, complexMulSse41, complexMulAvx: dst[k] = a[k] b[k]
      for n interleaved complex values; complexMulInPlaceC32Sse3,
      complexMulInPlaceSse41, complexMulInPlaceAvx: srcDst[k] = src[k]
      srcDst[k] (the product behind simdMulPackedSpectra*).
    - minInPlaceF32Sse3, minInPlaceSse41, minInPlaceAvx:
      srcDst[i] = src[i] < srcDst[i] ? src[i] : srcDst[i].
    - clampToScalar*Sse41: x = x < t ? x : t in mode 1 (values above t
      become t), x = x > t ? x : t in any other mode; NaN becomes t.
    - the float norms: sum of squares, L1 and infinity norm of src, or of
      b - a for the Diff forms; one fixed order shared by every build
      (NormKernel.h), so the three builds agree bit for bit.
    - the double and 16-bit norms (NormWideKernel.h); normInfInt16* also
      returns its result.
    - the SSE3 build's double-precision and integer dot products
      (DotFamilyKernel.h, DotIntegerKernel.h): complex arrays interleaved,
      complex results written real first; the scaled kernels multiply the
      sum by *scale before rounding to int32.
    - lnF32Sse3 and lnFloatsSse41: dst[i] = ln(src[i]) as simdLnInPlace*
      computes it; scratch of 4n bytes, 16-byte aligned; returns the flag
      word (0, 2 for a first +0.0, 4 for a first negative value). dst may
      be src.
    - maxIndexKernelAvx, minIndexKernelAvx: the first extremum's value and
      index, as the AVX search entries compute them for long arrays.
*/
