#pragma once

#include "FftBlockKernel.h"
#include "FftBlockedRoutines.h"

/** The block-kernel, permutation and blocked-path routines that both SSE
    builds hold under their own suffix, for a build's own translation unit
    (whose build traits live in its unnamed namespace): one line there defines
    a build's set, so the two sets differ only in names and traits. */
#define ORV_FFT_SSE_BLOCK_ROUTINES(suffix, Build)                                                  \
    namespace orvale::simd::fft                                                                    \
    {                                                                                              \
    void fftBitReverseInPlace##suffix(float* data, int64_t n, const int32_t* bitReverseTable)      \
    {                                                                                              \
        bitReverseInPlace<Build>(data, n, bitReverseTable);                                        \
    }                                                                                              \
    void fftBitReverseCopy##suffix(const float* src, float* dst, int64_t n,                        \
                                   const int32_t* bitReverseTable)                                 \
    {                                                                                              \
        bitReverseCopy<Build>(src, dst, n, bitReverseTable);                                       \
    }                                                                                              \
    void fftBlockKernelForward##suffix(float* data, uint64_t n, const float* twiddles,             \
                                       float* work, int interleaveOutput)                          \
    {                                                                                              \
        blockKernel<Build, false>(data, static_cast<int64_t>(n), twiddles, work,                   \
                                  interleaveOutput == 1);                                          \
    }                                                                                              \
    void fftBlockKernelInverse##suffix(float* data, uint64_t n, const float* twiddles,             \
                                       float* work, int interleaveOutput)                          \
    {                                                                                              \
        blockKernel<Build, true>(data, static_cast<int64_t>(n), twiddles, work,                    \
                                 interleaveOutput == 1);                                           \
    }                                                                                              \
    }                                                                                              \
    void blockedFftSizes##suffix(int c, int* specBytes, int* initBytes, int* workBytes)            \
    {                                                                                              \
        const auto sizes = orvale::simd::fft::blockedSizes<Build>(c);                              \
        *specBytes = sizes.specBytes;                                                              \
        *initBytes = sizes.initBytes;                                                              \
        *workBytes = sizes.workBytes;                                                              \
    }                                                                                              \
    int copyBytes##suffix(const void* src, void* dst, int bytes)                                   \
    {                                                                                              \
        return orvale::simd::fft::copyBytesChecked<Build>(src, dst, bytes);                        \
    }                                                                                              \
    void* copyBytesVector##suffix(const void* src, void* dst, int bytes)                           \
    {                                                                                              \
        orvale::simd::fft::copyBytesVector<Build>(src, dst, bytes);                                \
        return dst;                                                                                \
    }                                                                                              \
    void fftGatherRows##suffix(const float* src, float* dst, int64_t stride, int64_t rows,         \
                               int rowLength)                                                      \
    {                                                                                              \
        orvale::simd::fft::gatherRows<Build>(src, dst, stride, rows, rowLength);                   \
    }                                                                                              \
    void fftScatterRows##suffix(float* dst, const float* src, int64_t stride, int64_t rows,        \
                                int rowLength, int interleave)                                     \
    {                                                                                              \
        orvale::simd::fft::scatterRows<Build>(dst, src, stride, rows, rowLength, interleave == 1); \
    }                                                                                              \
    void fftBitReverseBySwapList##suffix(float* data, int64_t n, const int32_t* swapList)          \
    {                                                                                              \
        orvale::simd::fft::bitReverseBySwapList<Build>(data, n, swapList);                         \
    }
