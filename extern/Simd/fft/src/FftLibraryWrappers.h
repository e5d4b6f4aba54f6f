/*
 * Macros that expand to the bodies of the library routines: a build passes its traits type, and
 * each body fixes the direction as a bool template argument (false forward, true inverse) and
 * passes the pointers on. The bodies carry no linkage of their own; they take C linkage from the
 * earlier declarations, so a set must be expanded at global scope with parameter types that match
 * exactly, or the definition becomes a separate C++ overload. The shared SSE set pastes a suffix
 * into its names, while the SSE4.1 and AVX extras have fixed names and can be expanded only once
 * in a program.
 */
#pragma once

#include "FftLibraryRoutines.h"
#include "FftPermutations.h"
#include "FftRadix2Combine.h"
#include "FftSplitFormat.h"
#include "FftTableBuilders.h"

/** The definitions of the routines in FftLibraryRoutines.h, for a build's own
    translation unit, whose build traits live in its unnamed namespace: one
    line there instantiates a build's whole set. Each wrapper only forwards to
    the build's instance of a template, so the sets of the three builds differ
    in their names and their traits, never in their code.
*/

#define ORV_FFT_DEFINE_PERMUTATION(name, T, Build, bytes, method)                                  \
    void name(T* data, int64_t n, const int32_t* table)                                            \
    {                                                                                              \
        orvale::simd::fft::method<Build, bytes>(data, data, n, table);                             \
    }
/* The copying form hands the method separate source and destination, where the in-place form
   passes one pointer as both. The element size comes from bytes, not from T, which only types the
   pointers: with float and 8 an element is a pair of floats, so n = 16 covers 32 floats, or 128
   bytes, on each side. The method chosen also decides how the last argument is read, as a plain
   bit-reversal table or as a swap list. Both are const int32_t pointers, so the compiler cannot
   catch a caller that passes one for the other. */
#define ORV_FFT_DEFINE_PERMUTATION_COPY(name, T, Build, bytes, method)                             \
    void name(const T* src, T* dst, int64_t n, const int32_t* table)                               \
    {                                                                                              \
        orvale::simd::fft::method<Build, bytes>(src, dst, n, table);                               \
    }

/** The complex and split radix transforms. */
#define ORV_FFT_RADIX_ROUTINES(suffix, Build)                                                      \
    void fftRadixForward##suffix(const float* src, float* dst, uint64_t n, const float* tw,        \
                                 const int32_t* br, float* work)                                   \
    {                                                                                              \
        orvale::simd::fft::radixTransform<Build, false>(src, dst, int64_t(n), tw, br, work);       \
    }                                                                                              \
    void fftRadixInverse##suffix(const float* src, float* dst, uint64_t n, const float* tw,        \
                                 const int32_t* br, float* work)                                   \
    {                                                                                              \
        orvale::simd::fft::radixTransform<Build, true>(src, dst, int64_t(n), tw, br, work);        \
    }                                                                                              \
    void fftRadixSplitForward##suffix(const float* srcRe, const float* srcIm, float* dstRe,        \
                                      float* dstIm, int n, const float* tw, const int32_t* br,     \
                                      float* work)                                                 \
    {                                                                                              \
        orvale::simd::fft::splitRadixTransform<Build, false>(srcRe, srcIm, dstRe, dstIm, n, tw,    \
                                                             br, work);                            \
    }                                                                                              \
    void fftRadixSplitInverse##suffix(const float* srcRe, const float* srcIm, float* dstRe,        \
                                      float* dstIm, int n, const float* tw, const int32_t* br,     \
                                      float* work)                                                 \
    {                                                                                              \
        orvale::simd::fft::splitRadixTransform<Build, true>(srcRe, srcIm, dstRe, dstIm, n, tw, br, \
                                                            work);                                 \
    }

/** The routines both SSE builds hold under the same names. */
#define ORV_FFT_SSE_LIBRARY_ROUTINES(suffix, Build)                                                \
    ORV_FFT_RADIX_ROUTINES(suffix, Build)                                                          \
    void fftBlockKernelSplitForward##suffix(float* re, float* im, uint64_t n, const float* tw,     \
                                            float* work)                                           \
    {                                                                                              \
        orvale::simd::fft::splitBlockKernel<Build, false>(re, im, int64_t(n), tw, work);           \
    }                                                                                              \
    void fftBlockKernelSplitInverse##suffix(float* re, float* im, uint64_t n, const float* tw,     \
                                            float* work)                                           \
    {                                                                                              \
        orvale::simd::fft::splitBlockKernel<Build, true>(re, im, int64_t(n), tw, work);            \
    }                                                                                              \
    void fftGatherSplitRows##suffix(const float* re, const float* im, float* dst, int64_t stride,  \
                                    int64_t rows, int rowLength)                                   \
    {                                                                                              \
        orvale::simd::fft::gatherSplitRows<Build>(re, im, dst, stride, rows, rowLength);           \
    }                                                                                              \
    void fftScatterSplitRows##suffix(float* re, float* im, const float* src, int64_t stride,       \
                                     int64_t rows, int rowLength)                                  \
    {                                                                                              \
        orvale::simd::fft::scatterSplitRows<Build>(re, im, src, stride, rows, rowLength);          \
    }                                                                                              \
    ORV_FFT_DEFINE_PERMUTATION(fftBitReverseInPlaceReal##suffix, float, Build, 4,                  \
                               bitReverseByTableOf)                                                \
    ORV_FFT_DEFINE_PERMUTATION_COPY(fftBitReverseCopyReal##suffix, float, Build, 4,                \
                                    bitReverseByTableOf)                                           \
    ORV_FFT_DEFINE_PERMUTATION(fftBitReverseInPlaceDouble##suffix, double, Build, 8,               \
                               bitReverseByTableOf)                                                \
    ORV_FFT_DEFINE_PERMUTATION_COPY(fftBitReverseCopyDouble##suffix, double, Build, 8,             \
                                    bitReverseByTableOf)                                           \
    ORV_FFT_DEFINE_PERMUTATION(fftBitReverseInPlaceComplexDouble##suffix, double, Build, 16,       \
                               bitReverseByTableOf)                                                \
    ORV_FFT_DEFINE_PERMUTATION_COPY(fftBitReverseCopyComplexDouble##suffix, double, Build, 16,     \
                                    bitReverseByTableOf)                                           \
    ORV_FFT_DEFINE_PERMUTATION(fftBitReverseBySwapListReal##suffix, float, Build, 4,               \
                               bitReverseByListOf)                                                 \
    ORV_FFT_DEFINE_PERMUTATION(fftBitReverseBySwapListNarrow##suffix, float, Build, 8,             \
                               bitReverseByListOf)                                                 \
    ORV_FFT_DEFINE_PERMUTATION(fftBitReverseBySwapListUnaligned##suffix, float, Build, 8,          \
                               bitReverseByListOf)                                                 \
    ORV_FFT_DEFINE_PERMUTATION(fftBitReverseBySwapListComplexDouble##suffix, double, Build, 16,    \
                               bitReverseByListOf)                                                 \
    ORV_FFT_DEFINE_PERMUTATION_COPY(fftBitReverseCopyBySwapListReal##suffix, float, Build, 4,      \
                                    bitReverseByListOf)                                            \
    ORV_FFT_DEFINE_PERMUTATION_COPY(fftBitReverseCopyBySwapList##suffix, float, Build, 8,          \
                                    bitReverseByListOf)

/** The SSE4.1 build's own: the four-column transform, the radix-8 combining
    pass and the scalar radix-2 stages that the SSE3 build shares. */
#define ORV_FFT_SSE41_LIBRARY_ROUTINES(Build)                                                      \
    void fftFourColumnForwardSse41(const float* src, float* dst, uint64_t c, const float* tw,      \
                                   const int32_t* br, float* work)                                 \
    {                                                                                              \
        orvale::simd::fft::fourColumnInterleaved<Build, false>(src, dst, int64_t(c), tw, br,       \
                                                               work);                              \
    }                                                                                              \
    void fftFourColumnInverseSse41(const float* src, float* dst, uint64_t c, const float* tw,      \
                                   const int32_t* br, float* work)                                 \
    {                                                                                              \
        orvale::simd::fft::fourColumnInterleaved<Build, true>(src, dst, int64_t(c), tw, br, work); \
    }                                                                                              \
    void fftFourColumnSplitForwardSse41(const float* srcRe, const float* srcIm, float* buffer,     \
                                        uint64_t c, const float* tw, const int32_t* br)            \
    {                                                                                              \
        orvale::simd::fft::fourColumnTransform<Build, false>(                                      \
            orvale::simd::fft::SplitSource{srcRe, srcIm}, buffer, buffer, int64_t(c), tw, br);     \
    }                                                                                              \
    void fftFourColumnSplitInverseSse41(const float* srcRe, const float* srcIm, float* buffer,     \
                                        uint64_t c, const float* tw, const int32_t* br)            \
    {                                                                                              \
        orvale::simd::fft::fourColumnTransform<Build, true>(                                       \
            orvale::simd::fft::SplitSource{srcRe, srcIm}, buffer, buffer, int64_t(c), tw, br);     \
    }                                                                                              \
    void fftRadix8CombineForwardSse41(const float* src, float* dst, uint64_t a, int64_t count,     \
                                      const float* records)                                        \
    {                                                                                              \
        orvale::simd::fft::radix8CombineInterleaved<Build, false>(src, dst, int64_t(a), count,     \
                                                                  records);                        \
    }                                                                                              \
    void fftRadix8CombineInverseSse41(const float* src, float* dst, uint64_t a, int64_t count,     \
                                      const float* records)                                        \
    {                                                                                              \
        orvale::simd::fft::radix8CombineInterleaved<Build, true>(src, dst, int64_t(a), count,      \
                                                                 records);                         \
    }                                                                                              \
    void fftRadix8CombineSplitForwardSse41(const float* src, float* dstRe, float* dstIm,           \
                                           uint64_t a, int count, const float* records)            \
    {                                                                                              \
        orvale::simd::fft::radix8CombineSplit<Build, false>(src, dstRe, dstIm, int64_t(a), count,  \
                                                            records);                              \
    }                                                                                              \
    void fftRadix8CombineSplitInverseSse41(const float* src, float* dstRe, float* dstIm,           \
                                           uint64_t a, int count, const float* records)            \
    {                                                                                              \
        orvale::simd::fft::radix8CombineSplit<Build, true>(src, dstRe, dstIm, int64_t(a), count,   \
                                                           records);                               \
    }                                                                                              \
    void fftRadix2CombineForward(float* data, int64_t total, int64_t subSize, const float* table,  \
                                 int, int64_t slice)                                               \
    {                                                                                              \
        orvale::simd::fft::radix2Combine<Build, false>(data, total, subSize, table, slice);        \
    }                                                                                              \
    void fftRadix2CombineInverse(float* data, int64_t total, int64_t subSize, const float* table,  \
                                 int, int64_t slice)                                               \
    {                                                                                              \
        orvale::simd::fft::radix2Combine<Build, true>(data, total, subSize, table, slice);         \
    }

/** The AVX build's set under its own names. */
#define ORV_FFT_AVX_LIBRARY_ROUTINES(Build)                                                        \
    ORV_FFT_RADIX_ROUTINES(Avx, Build)                                                             \
    void fftRadixSplitCoreForwardAvx(float* re, float* im, int n, const float* tw, float* work)    \
    {                                                                                              \
        orvale::simd::fft::splitBlockKernel<Build, false>(re, im, n, tw, work);                    \
    }                                                                                              \
    void fftRadixSplitCoreInverseAvx(float* re, float* im, int n, const float* tw, float* work)    \
    {                                                                                              \
        orvale::simd::fft::splitBlockKernel<Build, true>(re, im, n, tw, work);                     \
    }                                                                                              \
    void fftRadix2PassForwardAvx(float* data, int64_t total, int64_t subSize, const float* table,  \
                                 int, int64_t slice)                                               \
    {                                                                                              \
        orvale::simd::fft::radix2Combine<Build, false>(data, total, subSize, table, slice);        \
    }                                                                                              \
    void fftRadix2PassInverseAvx(float* data, int64_t total, int64_t subSize, const float* table,  \
                                 int, int64_t slice)                                               \
    {                                                                                              \
        orvale::simd::fft::radix2Combine<Build, true>(data, total, subSize, table, slice);         \
    }                                                                                              \
    ORV_FFT_DEFINE_PERMUTATION(bitReverseInPlaceF32Avx, float, Build, 4, bitReverseByTableOf)      \
    ORV_FFT_DEFINE_PERMUTATION_COPY(bitReverseCopyF32Avx, float, Build, 4, bitReverseByTableOf)    \
    ORV_FFT_DEFINE_PERMUTATION(bitReverseInPlaceC32Avx, float, Build, 8, bitReverseByTableOf)      \
    ORV_FFT_DEFINE_PERMUTATION_COPY(bitReverseCopyC32Avx, float, Build, 8, bitReverseByTableOf)    \
    ORV_FFT_DEFINE_PERMUTATION(bitReverseInPlaceF64Avx, double, Build, 8, bitReverseByTableOf)     \
    ORV_FFT_DEFINE_PERMUTATION_COPY(bitReverseCopyF64Avx, double, Build, 8, bitReverseByTableOf)   \
    ORV_FFT_DEFINE_PERMUTATION(bitReverseInPlaceC64Avx, double, Build, 16, bitReverseByTableOf)    \
    ORV_FFT_DEFINE_PERMUTATION_COPY(bitReverseCopyC64Avx, double, Build, 16, bitReverseByTableOf)  \
    ORV_FFT_DEFINE_PERMUTATION(bitReverseByListInPlaceF32Avx, float, Build, 4, bitReverseByListOf) \
    ORV_FFT_DEFINE_PERMUTATION(bitReverseByListInPlaceS32Avx, int32_t, Build, 4,                   \
                               bitReverseByListOf)                                                 \
    ORV_FFT_DEFINE_PERMUTATION_COPY(bitReverseByListCopyS32Avx, int32_t, Build, 4,                 \
                                    bitReverseByListOf)                                            \
    ORV_FFT_DEFINE_PERMUTATION(bitReverseByListInPlaceCS32Avx, int32_t, Build, 8,                  \
                               bitReverseByListOf)                                                 \
    ORV_FFT_DEFINE_PERMUTATION_COPY(bitReverseByListCopyCS32Avx, int32_t, Build, 8,                \
                                    bitReverseByListOf)                                            \
    ORV_FFT_DEFINE_PERMUTATION(bitReverseByListInPlaceC32Avx, float, Build, 8, bitReverseByListOf) \
    ORV_FFT_DEFINE_PERMUTATION(bitReverseByListInPlaceC64Avx, double, Build, 16, bitReverseByListOf)
