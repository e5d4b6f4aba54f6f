#pragma once

/** The SIMD builds of the power-of-two real FFT (AVX, SSE4.1 and SSE3).

    Every build offers the same four entries with C linkage, named with the
    build's suffix. A transform of N = 2^order floats runs against a record
    that the set-up builds inside memory the caller owns; nothing is allocated
    at set-up, and a transform allocates only when the caller passes no work
    buffer.

    The forward transform writes the PackedSpectrum of its N input floats:
    X(0), X(N/2), then Re X(k), Im X(k) for k = 1 .. N/2-1, with
    X(k) = sum over n of x(n) e^(-2 pi i k n / N). The unscaled inverse reads a
    PackedSpectrum and writes N times the signal. Source and destination need
    no alignment and may be the same array; they must not otherwise overlap.

    Every build serves orders 0 to 29: straight-line kernels up to order 7 in
    AVX and 6 in the SSE builds, the radix path above, and the blocked path of
    the largest orders from AVX 20, SSE4.1 19 and SSE3 18. Order 30 is
    answered with statusBadFftOrder. Orders 0 to 4 need no init or work
    buffer, orders up to the radix path no work buffer.

    @code
    int specBytes, initBytes, workBytes;
    simdFftQuerySizesAvx (12, fftScaleNone, 1, &specBytes, &initBytes, &workBytes);
    // allocate the three blocks (any alignment; sizes include the slack)
    SimdFftSpec* spec = nullptr;
    if (simdFftInitAvx (&spec, 12, fftScaleNone, 1, specMem, initMem) == statusOk)
        simdFftForwardAvx (signal, spectrum, spec, workMem);
    @endcode

    All entries return a SimdStatus (Simd/SimdStatus.h). Checks run before
    anything is written:
    - query: -15 order outside 0..30, -8 a null out pointer, -16 a flag other
      than 1, 2, 4, 8, -15 order 30;
    - set-up: -8 null spec pointer, -15 order outside 0..29, -8 null spec
      memory, -16 bad flag, -8 null init buffer above order 10. *spec is written
      only on success, and a record whose set-up failed never carries the
      identity word, so transforms refuse it with -17;
    - forward and inverse: -8 null spec, -17 not a finished record, -8 null src
      or dst, -9 no work buffer given and none could be allocated.
*/

/** The set-up record; callers hold it only by pointer. */
struct SimdFftSpec;

/** Scaling flag of the query and the set-up. */
enum SimdFftScaling : int
{
    fftScaleForward = 1,  ///< forward multiplied by 1/N, inverse unscaled
    fftScaleInverse = 2,  ///< inverse multiplied by 1/N, forward unscaled
    fftScaleSqrtBoth = 4, ///< both directions multiplied by 1/sqrt(N)
    fftScaleNone = 8,     ///< no scaling in either direction
};

extern "C"
{
    /** Bytes of spec memory, init buffer and work buffer for this order. */
    int simdFftQuerySizesAvx(int order, int flag, int hint, int* specBytes, int* initBytes,
                             int* workBytes);
    /** Builds the record inside specMem; initBuf is needed above order 10 only. */
    int simdFftInitAvx(SimdFftSpec** spec, int order, int flag, int hint, void* specMem,
                       void* initBuf);
    /** N real floats of src to the PackedSpectrum in dst. */
    int simdFftForwardAvx(const float* src, float* dst, const SimdFftSpec* spec, void* work);
    /** The PackedSpectrum in src to N times the signal in dst; src is only read. */
    int simdFftInverseAvx(const float* src, float* dst, const SimdFftSpec* spec, void* work);

    int simdFftQuerySizesSse41(int order, int flag, int hint, int* specBytes, int* initBytes,
                               int* workBytes);
    int simdFftInitSse41(SimdFftSpec** spec, int order, int flag, int hint, void* specMem,
                         void* initBuf);
    int simdFftForwardSse41(const float* src, float* dst, const SimdFftSpec* spec, void* work);
    int simdFftInverseSse41(const float* src, float* dst, const SimdFftSpec* spec, void* work);

    int simdFftQuerySizesSse3(int order, int flag, int hint, int* specBytes, int* initBytes,
                              int* workBytes);
    int simdFftInitSse3(SimdFftSpec** spec, int order, int flag, int hint, void* specMem,
                        void* initBuf);
    int simdFftForwardSse3(const float* src, float* dst, const SimdFftSpec* spec, void* work);
    int simdFftInverseSse3(const float* src, float* dst, const SimdFftSpec* spec, void* work);
}
