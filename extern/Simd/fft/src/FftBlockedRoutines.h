#pragma once

#include <cstdint>

/** The routines of the blocked path that are reachable on their own, under
    their library names, with C linkage: each build's size share, byte copy,
    row gather and scatter and tile permutation. Each is a thin wrapper over
    the template its build instantiates (FftBlockedKernel.h,
    FftMoveKernels.h). Internal to the FFT library and its tests.

    Counts are complex values except the copies' bytes. Nothing here checks
    its arguments except the copies.
*/
extern "C"
{
    /** The blocked path's spec, init and work bytes of complex order c. */
    void blockedFftSizesAvx(int c, int* specBytes, int* initBytes, int* workBytes);
    void blockedFftSizesSse41(int c, int* specBytes, int* initBytes, int* workBytes);
    void blockedFftSizesSse3(int c, int* specBytes, int* initBytes, int* workBytes);

    /** statusNullPointer, statusBadLength (bytes < 1) or the copy and statusOk;
        never reads or writes outside the two ranges. */
    int copyBytesAvx(const void* src, void* dst, int bytes);
    int copyBytesSse41(const void* src, void* dst, int bytes);
    int copyBytesSse3(const void* src, void* dst, int bytes);

    /** The SSE builds' unchecked vector copies beneath copyBytes: exactly
        bytes bytes (none for a count below 1), streamed past the cache when
        at least half of it is copied; returns dst. */
    void* copyBytesVectorSse41(const void* src, void* dst, int bytes);
    void* copyBytesVectorSse3(const void* src, void* dst, int bytes);

    /** rows x rowLength values from rows stride apart into the contiguous,
        32-byte aligned dst; rowLength a multiple of 16. */
    void gatherBlockColumnsAvx(const float* src, float* dst, int64_t stride, int64_t rows,
                               int rowLength);
    void fftGatherRowsSse41(const float* src, float* dst, int64_t stride, int64_t rows,
                            int rowLength);
    void fftGatherRowsSse3(const float* src, float* dst, int64_t stride, int64_t rows,
                           int rowLength);

    /** The reverse; interleave 1 turns block-split groups (8 values in the
        AVX build, 4 in the SSE builds) into interleaved pairs. */
    void scatterBlockColumnsAvx(float* dst, const float* src, int64_t stride, int64_t rows,
                                int rowLength, int interleave);
    void fftScatterRowsSse41(float* dst, const float* src, int64_t stride, int64_t rows,
                             int rowLength, int interleave);
    void fftScatterRowsSse3(float* dst, const float* src, int64_t stride, int64_t rows,
                            int rowLength, int interleave);

    /** In-place bit reversal of n = 2^K values by the swap list of order K,
        at any 4-byte alignment. */
    void bitReverseTileAvx(float* data, int64_t n, const int32_t* swapList);
    void fftBitReverseBySwapListSse41(float* data, int64_t n, const int32_t* swapList);
    void fftBitReverseBySwapListSse3(float* data, int64_t n, const int32_t* swapList);
}
