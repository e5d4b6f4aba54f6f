#pragma once

#include "FftRealRoutines.h"
#include "FftSplitKernel.h"
#include "FftTableBuilders.h"

#include <Simd/SimdStatus.h>

/** The definitions of the routines in FftRealRoutines.h, for a build's own
    translation unit, whose build traits live in its unnamed namespace. The
    names are spelled out where a build uses the macro, so a search finds
    where each is made; each wrapper only forwards to the build's instance of
    a template. The split steps take the two-level twiddle form from the
    build's first two-level real order on, as the set-up builds it. */
#define ORV_FFT_REAL_ROUTINES(Build, sineTable, radixTwiddles, postTwiddles, preTwiddles,          \
                              postProcess, preProcess)                                             \
    float* sineTable(int order, float* table)                                                      \
    {                                                                                              \
        return orvale::simd::fft::buildSineTable<Build>(order, table);                             \
    }                                                                                              \
    float* radixTwiddles(int c, const float* sines, int tableOrder, float* out)                    \
    {                                                                                              \
        return orvale::simd::fft::buildRadixTwiddles<Build>(c, sines, tableOrder, out);            \
    }                                                                                              \
    float* postTwiddles(int order, const float* sines, int tableOrder, float* out)                 \
    {                                                                                              \
        return orvale::simd::fft::buildSplitTwiddles<Build, true>(order, sines, tableOrder, out);  \
    }                                                                                              \
    float* preTwiddles(int order, const float* sines, int tableOrder, float* out)                  \
    {                                                                                              \
        return orvale::simd::fft::buildSplitTwiddles<Build, false>(order, sines, tableOrder, out); \
    }                                                                                              \
    int postProcess(float* data, int n, int /*direction*/, const float* twiddles)                  \
    {                                                                                              \
        if (n >= 16)                                                                               \
            orvale::simd::fft::splitOrMerge<Build, false>(                                         \
                data, data, n, twiddles, n >= int64_t(1) << (Build::twoLevelFrom - 1));            \
        return statusOk;                                                                           \
    }                                                                                              \
    int preProcess(const float* src, float* dst, int n, int /*direction*/, const float* twiddles)  \
    {                                                                                              \
        if (n >= 16)                                                                               \
            orvale::simd::fft::splitOrMerge<Build, true>(                                          \
                src, dst, n, twiddles, n >= int64_t(1) << (Build::twoLevelFrom - 1));              \
        return statusOk;                                                                           \
    }
