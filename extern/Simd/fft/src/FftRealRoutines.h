#pragma once

#include <cstdint>

/** The routines every build's set-up and real-transform entries call, under
    their library names, with C linkage: the table builders and the split and
    merge steps around the half-size complex transform. Each is a thin wrapper
    over the template its build instantiates (FftTableBuilders.h,
    FftSplitKernel.h, FftRealWrappers.h), and each build's traits name its own
    set, so the entries run exactly these functions. Internal to the FFT
    library and its tests.

    Table builders write at the address they are given and return the end of
    what they reserved rounded up to 32 bytes, where the next table starts:
    - buildSineTable: the quarter-wave table of the order (N/4 + 1 floats of
      sin(2 pi t / N)); above order 10 computed in double precision, up to 10
      copied from the static table of order 10 with 1.0 as its last entry;
    - buildRadixTwiddles: the stage twiddles of 2^c complex points, 8 * 2^c
      bytes reserved, nothing for c <= 3;
    - buildRealPostTwiddles, buildRealPreTwiddles: the split (forward) and
      merge (inverse) twiddles of real order m in the build's layout, read out
      of a quarter-wave table of tableOrder >= m. Orders below 4 hold bins
      0 .. N/4 - 1 as plain pairs.

    Split and merge steps of a real transform of N = 2n samples, n a power of
    two of at least 16 (a smaller n changes nothing); slot 0 (DC and Nyquist) is the entries'
   business, and direction is not read (the entries pass 1 and -1). Both return statusOk:
    - fftRealPostProcess: Z[1 .. n-1] of the half-size transform to the
      PackedSpectrum's bins 1 .. n-1, in place;
    - fftRealPreProcess: bins 1 .. n-1 of a PackedSpectrum to 2 Z[1 .. n-1]
      in dst, which may be src.
    No alignment is needed; the twiddles are the record's (32-byte aligned).
*/
extern "C"
{
#define ORV_FFT_DECLARE_REAL_ROUTINES(suffix)                                                      \
    float* buildSineTable##suffix(int order, float* table);                                        \
    float* buildRadixTwiddles##suffix(int c, const float* sines, int tableOrder, float* out);      \
    float* buildRealPostTwiddles##suffix(int order, const float* sines, int tableOrder,            \
                                         float* out);                                              \
    float* buildRealPreTwiddles##suffix(int order, const float* sines, int tableOrder,             \
                                        float* out);                                               \
    int fftRealPostProcess##suffix(float* data, int n, int direction, const float* twiddles);      \
    int fftRealPreProcess##suffix(const float* src, float* dst, int n, int direction,              \
                                  const float* twiddles);

    ORV_FFT_DECLARE_REAL_ROUTINES(Avx)
    ORV_FFT_DECLARE_REAL_ROUTINES(Sse41)
    ORV_FFT_DECLARE_REAL_ROUTINES(Sse3)
#undef ORV_FFT_DECLARE_REAL_ROUTINES
}
