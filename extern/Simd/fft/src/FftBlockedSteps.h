#pragma once

#include "FftRecord.h"

#include <cstdint>

/** The blocked transform of the largest orders under its library names, step
    by step, with C linkage: each build's set-up and its recursive step, the
    drivers, the level routines that a lower level runs on one row, the
    column passes that combine the rows and, in the AVX build, the leaf
    transform. Each is a thin wrapper over the template its build instantiates
    (FftBlockedKernel.h, FftBlockKernel.h); the entry points reach the same
    templates directly. Internal to the FFT library and its tests.

    c (k in the AVX build) is the complex order, 2^c interleaved complex
    values; level 0 is the top of a blocked transform, each lower level one
    row of the level above. Records, sine tables and work buffers are those of
    the entry points: the work buffer holds the record's workBytes, 32-byte
    aligned. Nothing here checks its arguments.
*/
extern "C"
{
// A routine's forward and inverse directions, which take the same arguments.
#define ORV_FFT_DECLARE_DIRECTIONS(forward, inverse, ...)                                          \
    void forward(__VA_ARGS__);                                                                     \
    void inverse(__VA_ARGS__);

    /** Sets up the blocked path of complex order c in the record: the
        bit-reversal table at tables (record + 136), the leaf twiddles and
        every level's twiddle table from the sine table of order tableOrder;
        sets radixTwiddles, levelTwiddles and workBytes. Returns the 32-byte
        aligned end of the top level's table. The last argument is never
        read. */
    float* initBlockedFftAvx(SimdFftSpec* spec, int k, const float* sines, int sineOrder,
                             int32_t* tables, float* sineTableEnd);
    float* initBlockedFftSse41(SimdFftSpec* spec, int c, const float* sineTable, int tableOrder,
                               int32_t* tableMemory, void* initBuffer);
    float* initBlockedFftSse3(SimdFftSpec* spec, int c, const float* sineTable, int tableOrder,
                              int32_t* tableMemory, void* initBuffer);

    /** The set-up's recursive step for the level of order c at depth level:
        the leaf twiddles at tables (or the lower levels, from there on), then
        this level's table behind them. Returns that table's start plus 2^(c+2)
        bytes. The last argument of the SSE members is never read. */
    float* buildBlockedTwiddlesAvx(SimdFftSpec* spec, int k, const float* sines, int sineOrder,
                                   int depth, float* tables);
    float* buildBlockedTwiddlesSse41(SimdFftSpec* spec, int c, const float* sineTable,
                                     int tableOrder, int level, float* tableMemory,
                                     void* initBuffer);
    float* buildBlockedTwiddlesSse3(SimdFftSpec* spec, int c, const float* sineTable,
                                    int tableOrder, int level, float* tableMemory,
                                    void* initBuffer);

    /** The share of the level of order c at depth level and of everything
        below it: leaf twiddles and level tables, leaf and chunk work. */
    void blockedFftSizesLevelAvx(int k, int depth, int* specBytes, int* initBytes, int* workBytes);
    void blockedFftLevelSizesSse41(int c, int level, int* specBytes, int* initBytes,
                                   int* workBytes);
    void blockedFftLevelSizesSse3(int c, int level, int* specBytes, int* initBytes, int* workBytes);

    /** dst = the unnormalised DFT of the 2^c values at src (which may be dst),
        forward (e^-) or inverse (e^+), scaled by the record's factor when its
        flag for the direction is set. */
    ORV_FFT_DECLARE_DIRECTIONS(fftBlockedForwardAvx, fftBlockedInverseAvx, const SimdFftSpec* spec,
                               const float* src, float* dst, int k, void* work)
    ORV_FFT_DECLARE_DIRECTIONS(fftBlockedForwardSse41, fftBlockedInverseSse41,
                               const SimdFftSpec* spec, const float* src, float* dst, int c,
                               float* work)
    ORV_FFT_DECLARE_DIRECTIONS(fftBlockedForwardSse3, fftBlockedInverseSse3,
                               const SimdFftSpec* spec, const float* src, float* dst, int c,
                               float* work)

    /** A lower level (1 or 2; any other level does nothing) in place on the
        2^c bit-reversed values at data: its rows, then its column passes,
        leaving the DFT in block-split groups of the build's width (eight
        values in the AVX build, four in the SSE builds) for the level above. */
    ORV_FFT_DECLARE_DIRECTIONS(fftBlockedForwardLevelAvx, fftBlockedInverseLevelAvx,
                               const SimdFftSpec* spec, float* data, int k, int depth, void* work)
    ORV_FFT_DECLARE_DIRECTIONS(fftBlockedForwardLevelSse41, fftBlockedInverseLevelSse41,
                               const SimdFftSpec* spec, float* data, int c, int level, float* work)
    ORV_FFT_DECLARE_DIRECTIONS(fftBlockedForwardLevelSse3, fftBlockedInverseLevelSse3,
                               const SimdFftSpec* spec, float* data, int c, int level, float* work)

    /** One column pass in place on groups of R sub-blocks of span values
        (block-split, 32-byte aligned in the AVX build, 16-byte in the SSE
        builds): sub-block s holds the partial transform rev(s); sub-block q
        receives X_q. Every group reads the same twiddles: for each block of
        the build's width, the R - 1 twiddles of its columns as real parts
        then imaginary parts, the inverse conjugating them. A radix-4 pass
        with one group is the last of a chunk: its table holds T1 and T2 of
        the first half of the columns only. second is not read; groups
        below 1 do nothing. */
#define ORV_FFT_DECLARE_COLUMN_PASS(name)                                                          \
    void name(float* data, float* second, int32_t span, int32_t groups, const float* twiddles);

    ORV_FFT_DECLARE_COLUMN_PASS(radix4ColumnPassForwardAvx)
    ORV_FFT_DECLARE_COLUMN_PASS(radix8ColumnPassForwardAvx)
    ORV_FFT_DECLARE_COLUMN_PASS(radix4ColumnPassInverseAvx)
    ORV_FFT_DECLARE_COLUMN_PASS(radix8ColumnPassInverseAvx)
    ORV_FFT_DECLARE_COLUMN_PASS(fftColumnRadix4ForwardSse41)
    ORV_FFT_DECLARE_COLUMN_PASS(fftColumnRadix8ForwardSse41)
    ORV_FFT_DECLARE_COLUMN_PASS(fftColumnRadix4InverseSse41)
    ORV_FFT_DECLARE_COLUMN_PASS(fftColumnRadix8InverseSse41)
    ORV_FFT_DECLARE_COLUMN_PASS(fftColumnRadix4ForwardSse3)
    ORV_FFT_DECLARE_COLUMN_PASS(fftColumnRadix8ForwardSse3)
    ORV_FFT_DECLARE_COLUMN_PASS(fftColumnRadix4InverseSse3)
    ORV_FFT_DECLARE_COLUMN_PASS(fftColumnRadix8InverseSse3)
#undef ORV_FFT_DECLARE_COLUMN_PASS

    /** The AVX build's leaf transform: the d bit-reversed values at data to
        their DFT in natural order, in place, as interleaved pairs (format 1)
        or block-split groups of eight (any other format); work (8d bytes,
        32-byte aligned) serves data that is not 32-byte aligned. */
    ORV_FFT_DECLARE_DIRECTIONS(fftRadixCoreForwardAvx, fftRadixCoreInverseAvx, float* data,
                               int64_t d, const float* twiddles, float* work, int format)
#undef ORV_FFT_DECLARE_DIRECTIONS
}
