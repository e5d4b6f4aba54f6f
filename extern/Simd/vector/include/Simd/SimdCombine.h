#pragma once

/** Two-array element-wise entries of the SIMD builds: the maximum in place
    and the product of packed spectra.

    Each exists once per build (`Avx`, `Sse41`, `Sse3`); the three give the
    same results bit for bit, whatever the alignment. Each returns -8
    (statusNullPointer) when a pointer is null, -6 (statusBadLength) for
    n <= 0, otherwise 0; nothing is written on an error.

    - simdMaxInPlace: srcDst[i] = src[i] > srcDst[i] ? src[i] : srcDst[i],
      so a NaN in either array and equal values (+0.0 against -0.0 too)
      leave srcDst[i] as it was.
    - simdMulPackedSpectra: srcDst *= src, both read as packed spectra of n
      floats: element 0 (and element 1 when n is even: DC and Nyquist) as
      reals, the rest as interleaved complex values multiplied with every
      product rounded to single precision (no fused operations).

    @code
    simdMulPackedSpectraSse41 (filterSpectrum, frameSpectrum, fftSize);
    @endcode
*/
extern "C"
{
    int simdMaxInPlaceAvx(const float* src, float* srcDst, int n);
    int simdMaxInPlaceSse41(const float* src, float* srcDst, int n);
    int simdMaxInPlaceSse3(const float* src, float* srcDst, int n);

    int simdMulPackedSpectraAvx(const float* src, float* srcDst, int n);
    int simdMulPackedSpectraSse41(const float* src, float* srcDst, int n);
    int simdMulPackedSpectraSse3(const float* src, float* srcDst, int n);
}
