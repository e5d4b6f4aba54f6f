#pragma once

#include "FftRealRoutines.h"

#include <cstdint>

/** The FFT library's routines that no entry point reaches, under their
    library names, with C linkage: the complex radix transform on its own, the
    transforms of split data, the SSE4.1 build's four-column transform and
    radix-8 combining pass, the scalar radix-2 stages, and the bit-reversal
    permutations of 4-, 8- and 16-byte elements. Each is a thin wrapper over
    the template its build instantiates (FftRadixKernel.h, FftSplitFormat.h,
    FftPermutations.h, FftRadix2Combine.h). Internal to the FFT library and its
    tests.

    Tables: radix twiddles and bit-reversal table of the length transformed,
    built by the same build (a record of real order m serves 2^(m-1) points).
    Work buffers: 8 bytes a value, 32-byte aligned. Split arrays and
    interleaved sources and destinations take any 4-byte alignment. Nothing
    here checks its arguments.

    Sizes: radix transforms and split radix transforms 8 (eight-lane build:
    128) up to the largest of the build's radix path; split block kernels and
    core transforms 64 (eight-lane build: 128) and up; four-column transforms
    c = 64 and up; permutations by table n >= 8, by list any n (the list is
    read from n = 4 on).
*/
extern "C"
{
// A routine's forward and inverse directions, which take the same arguments.
#define ORV_FFT_DECLARE_DIRECTIONS(forward, inverse, ...)                                          \
    void forward(__VA_ARGS__);                                                                     \
    void inverse(__VA_ARGS__);

// Complex radix transforms and split radix transforms, natural order in and
// out (dst may be src). Their radix twiddles come from the set-up's builder
// (FftRealRoutines.h).
#define ORV_FFT_DECLARE_RADIX(suffix)                                                              \
    void fftRadixForward##suffix(const float* src, float* dst, uint64_t n, const float* twiddles,  \
                                 const int32_t* bitReverse, float* work);                          \
    void fftRadixInverse##suffix(const float* src, float* dst, uint64_t n, const float* twiddles,  \
                                 const int32_t* bitReverse, float* work);                          \
    void fftRadixSplitForward##suffix(const float* srcRe, const float* srcIm, float* dstRe,        \
                                      float* dstIm, int n, const float* twiddles,                  \
                                      const int32_t* bitReverse, float* work);                     \
    void fftRadixSplitInverse##suffix(const float* srcRe, const float* srcIm, float* dstRe,        \
                                      float* dstIm, int n, const float* twiddles,                  \
                                      const int32_t* bitReverse, float* work);

    ORV_FFT_DECLARE_RADIX(Avx)
    ORV_FFT_DECLARE_RADIX(Sse41)
    ORV_FFT_DECLARE_RADIX(Sse3)

    // Split transforms of bit-reversed input, in place to natural order.
    ORV_FFT_DECLARE_DIRECTIONS(fftRadixSplitCoreForwardAvx, fftRadixSplitCoreInverseAvx, float* re,
                               float* im, int n, const float* twiddles, float* work)
    ORV_FFT_DECLARE_DIRECTIONS(fftBlockKernelSplitForwardSse41, fftBlockKernelSplitInverseSse41,
                               float* re, float* im, uint64_t n, const float* twiddles, float* work)
    ORV_FFT_DECLARE_DIRECTIONS(fftBlockKernelSplitForwardSse3, fftBlockKernelSplitInverseSse3,
                               float* re, float* im, uint64_t n, const float* twiddles, float* work)

    /** The c-point transforms of columns 0-3 of the 8c values at src read as c
        rows of eight, as four-value blocks from value e c of dst on (column
        e). The stages run in dst when it is vector-aligned and not src, else
        in work (32c bytes). */
    ORV_FFT_DECLARE_DIRECTIONS(fftFourColumnForwardSse41, fftFourColumnInverseSse41,
                               const float* src, float* dst, uint64_t c, const float* twiddles,
                               const int32_t* bitReverse, float* work)
    /** The same from split rows; buffer (vector-aligned) is the work area and
        the destination. */
    ORV_FFT_DECLARE_DIRECTIONS(fftFourColumnSplitForwardSse41, fftFourColumnSplitInverseSse41,
                               const float* srcRe, const float* srcIm, float* buffer, uint64_t c,
                               const float* twiddles, const int32_t* bitReverse)

    /** The last radix-8 stage of an 8a-point transform over its eight a-point
        sub-transforms at src (four-value blocks, natural order, 16-byte
        aligned), for positions below count (in blocks of four, at least one),
        with the last 14a floats of the radix twiddles of 8a points. The
        source is never written. */
    ORV_FFT_DECLARE_DIRECTIONS(fftRadix8CombineForwardSse41, fftRadix8CombineInverseSse41,
                               const float* src, float* dst, uint64_t a, int64_t count,
                               const float* records)
    ORV_FFT_DECLARE_DIRECTIONS(fftRadix8CombineSplitForwardSse41, fftRadix8CombineSplitInverseSse41,
                               const float* src, float* dstRe, float* dstIm, uint64_t a, int count,
                               const float* records)

    /** Scalar radix-2 stages merging the sub-transforms of subSize values in
        data into one of total values; table: (cos, -sin) of 2 pi t / total,
        t < total/4; unused is not read; slice: values per run (0: all). */
    ORV_FFT_DECLARE_DIRECTIONS(fftRadix2CombineForward, fftRadix2CombineInverse, float* data,
                               int64_t total, int64_t subSize, const float* table, int unused,
                               int64_t slice)
    ORV_FFT_DECLARE_DIRECTIONS(fftRadix2PassForwardAvx, fftRadix2PassInverseAvx, float* data,
                               int64_t total, int64_t subSize, const float* table, int unused,
                               int64_t slice)

    /** Split rows (stride floats apart) to and from four-value blocks. */
    void fftGatherSplitRowsSse41(const float* re, const float* im, float* dst, int64_t stride,
                                 int64_t rows, int rowLength);
    void fftGatherSplitRowsSse3(const float* re, const float* im, float* dst, int64_t stride,
                                int64_t rows, int rowLength);
    void fftScatterSplitRowsSse41(float* re, float* im, const float* src, int64_t stride,
                                  int64_t rows, int rowLength);
    void fftScatterSplitRowsSse3(float* re, float* im, const float* src, int64_t stride,
                                 int64_t rows, int rowLength);

// Bit-reversal permutations: (data, n, table or list) in place,
// (src, dst, n, table or list) copying.
#define ORV_FFT_DECLARE_IN_PLACE(name, T) void name(T* data, int64_t n, const int32_t* table);
#define ORV_FFT_DECLARE_COPY(name, T)                                                              \
    void name(const T* src, T* dst, int64_t n, const int32_t* table);
#define ORV_FFT_DECLARE_SSE_PERMUTATIONS(suffix)                                                   \
    ORV_FFT_DECLARE_IN_PLACE(fftBitReverseInPlaceReal##suffix, float)                              \
    ORV_FFT_DECLARE_COPY(fftBitReverseCopyReal##suffix, float)                                     \
    ORV_FFT_DECLARE_IN_PLACE(fftBitReverseInPlaceDouble##suffix, double)                           \
    ORV_FFT_DECLARE_COPY(fftBitReverseCopyDouble##suffix, double)                                  \
    ORV_FFT_DECLARE_IN_PLACE(fftBitReverseInPlaceComplexDouble##suffix, double)                    \
    ORV_FFT_DECLARE_COPY(fftBitReverseCopyComplexDouble##suffix, double)                           \
    ORV_FFT_DECLARE_IN_PLACE(fftBitReverseBySwapListReal##suffix, float)                           \
    ORV_FFT_DECLARE_IN_PLACE(fftBitReverseBySwapListNarrow##suffix, float)                         \
    ORV_FFT_DECLARE_IN_PLACE(fftBitReverseBySwapListUnaligned##suffix, float)                      \
    ORV_FFT_DECLARE_IN_PLACE(fftBitReverseBySwapListComplexDouble##suffix, double)                 \
    ORV_FFT_DECLARE_COPY(fftBitReverseCopyBySwapListReal##suffix, float)                           \
    ORV_FFT_DECLARE_COPY(fftBitReverseCopyBySwapList##suffix, float)

    ORV_FFT_DECLARE_SSE_PERMUTATIONS(Sse41)
    ORV_FFT_DECLARE_SSE_PERMUTATIONS(Sse3)

    ORV_FFT_DECLARE_IN_PLACE(bitReverseInPlaceF32Avx, float)
    ORV_FFT_DECLARE_COPY(bitReverseCopyF32Avx, float)
    ORV_FFT_DECLARE_IN_PLACE(bitReverseInPlaceC32Avx, float)
    ORV_FFT_DECLARE_COPY(bitReverseCopyC32Avx, float)
    ORV_FFT_DECLARE_IN_PLACE(bitReverseInPlaceF64Avx, double)
    ORV_FFT_DECLARE_COPY(bitReverseCopyF64Avx, double)
    ORV_FFT_DECLARE_IN_PLACE(bitReverseInPlaceC64Avx, double)
    ORV_FFT_DECLARE_COPY(bitReverseCopyC64Avx, double)
    ORV_FFT_DECLARE_IN_PLACE(bitReverseByListInPlaceF32Avx, float)
    ORV_FFT_DECLARE_IN_PLACE(bitReverseByListInPlaceS32Avx, int32_t)
    ORV_FFT_DECLARE_COPY(bitReverseByListCopyS32Avx, int32_t)
    ORV_FFT_DECLARE_IN_PLACE(bitReverseByListInPlaceCS32Avx, int32_t)
    ORV_FFT_DECLARE_COPY(bitReverseByListCopyCS32Avx, int32_t)
    ORV_FFT_DECLARE_IN_PLACE(bitReverseByListInPlaceC32Avx, float)
    ORV_FFT_DECLARE_IN_PLACE(bitReverseByListInPlaceC64Avx, double)
#undef ORV_FFT_DECLARE_DIRECTIONS
}
