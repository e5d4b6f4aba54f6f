/*
 * Turns a run-time level number into a template argument and, through macros, defines the free
 * functions that forward to the blocked-transform templates. The two outer macros, one for SSE
 * builds and one for the AVX build, expand the same driver, level-size and column-pass macros and
 * add the set-up functions, whose signatures differ. The set-up functions fill the record and
 * tables that the drivers and level routines later read, so they have to run first. Nothing is
 * kept here between calls: all state lies in the record, tables and work buffer the caller passes,
 * and pointers go on without a check.
 */
#pragma once

#include "FftBlockKernel.h"
#include "FftBlockedKernel.h"
#include "FftBlockedSteps.h"

/** The definitions of the routines in FftBlockedSteps.h, for a build's own
    translation unit, whose build traits live in its unnamed namespace: one
    line there defines a build's set. Each wrapper forwards to the build's
    instance of the template the entry points run, so the named steps give
    the entry points' bits. The AVX build names some routines differently and
    passes its work buffer untyped; its set is the SSE set under those names.
*/
namespace orvale::simd::fft
{
/** The set-up's recursive step at a depth known only at run time. */
template <typename Build>
float* buildBlockedTwiddlesAt(SimdFftSpec* spec, int c, const float* sines, int tableOrder,
                              int level, float* tables)
{
    // The level is a template parameter of buildBlockedTwiddles, so it must be a constant where
    // the template is named; each case therefore instantiates one depth and the switch picks among
    // them. Depth counts downwards from the top: level 0 is the whole transform and level 2 the
    // deepest one instantiated. c is the order of the level being built, not that of the whole
    // transform, so a caller that enters below level 0 passes the smaller order of that level.
    switch (level)
    {
    case 0:
        return buildBlockedTwiddles<Build, 0>(spec, c, sines, tableOrder, tables);
    case 1:
        return buildBlockedTwiddles<Build, 1>(spec, c, sines, tableOrder, tables);
    case 2:
        return buildBlockedTwiddles<Build, 2>(spec, c, sines, tableOrder, tables);
    // A negative level, or one of 3 and above, builds nothing and hands the table pointer back
    // unchanged. A caller that goes on writing at the returned address then continues where it
    // stood, and no error is reported, so an unchanged pointer is the only sign that no table was
    // made.
    default:
        return tables;
    }
}

/** A lower level of the blocked transform at a depth known only at run time;
    the top level is the driver's, which also bit-reverses and interleaves. */
template <typename Build, bool inverse>
void blockedLevelAt(const SimdFftSpec* spec, float* data, int c, int level, float* work)
{
    // Levels run from 0 to kMaxBlockedLevels - 1, so a maximum of three leaves two lower ones, 1
    // and 2, which are the two branches below. Raising the constant stops the build here instead
    // of letting the new level silently do nothing. The switch in buildBlockedTwiddlesAt lists its
    // levels by hand as well, so it needs a new case at the same time.
    static_assert(kMaxBlockedLevels == 3, "one case per lower level");
    // The direction is already fixed by the template argument, so only the depth is chosen at run
    // time. Level 0 matches neither branch and leaves data as it is, because its work cannot be
    // done in place on one row alone: it goes through blockedTransform, which takes a separate
    // source and destination.
    if (level == 1)
        blockedLevel<Build, inverse, 1>(spec, data, c, work);
    else if (level == 2)
        blockedLevel<Build, inverse, 2>(spec, data, c, work);
}
} // namespace orvale::simd::fft

// The unnamed second pointer only keeps the signature equal to the declaration; the template
// receives the other four arguments. That equality matters: the definitions carry no extern "C"
// themselves and take C linkage from the earlier declaration in FftBlockedSteps.h, so a changed
// parameter type would define a C++ overload and leave the C name undefined. For the same reason
// the macro has to be expanded at global scope. radix and inverse become template arguments and
// must be constants. With radix 4, a span of 8 and 2 groups, one call covers 4 * 8 * 2 = 64
// complex values.
#define ORV_FFT_DEFINE_COLUMN_PASS(name, Build, radix, inverse)                                    \
    void name(float* data, float*, int32_t span, int32_t groups, const float* twiddles)            \
    {                                                                                              \
        orvale::simd::fft::columnPass<Build, radix, inverse>(data, span, groups, twiddles);        \
    }

/** Drivers, level routines and the set-up's recursive step; Work is the
    type the build's names take for the work buffer. */
#define ORV_FFT_DEFINE_BLOCKED_STEPS(suffix, Build, Work)                                          \
    void fftBlockedForward##suffix(const SimdFftSpec* spec, const float* src, float* dst, int c,   \
                                   Work* work)                                                     \
    {                                                                                              \
        orvale::simd::fft::blockedTransform<Build, false>(spec, src, dst, c,                       \
                                                          static_cast<float*>(work));              \
    }                                                                                              \
    void fftBlockedInverse##suffix(const SimdFftSpec* spec, const float* src, float* dst, int c,   \
                                   Work* work)                                                     \
    {                                                                                              \
        orvale::simd::fft::blockedTransform<Build, true>(spec, src, dst, c,                        \
                                                         static_cast<float*>(work));               \
    }                                                                                              \
    void fftBlockedForwardLevel##suffix(const SimdFftSpec* spec, float* data, int c, int level,    \
                                        Work* work)                                                \
    {                                                                                              \
        orvale::simd::fft::blockedLevelAt<Build, false>(spec, data, c, level,                      \
                                                        static_cast<float*>(work));                \
    }                                                                                              \
    void fftBlockedInverseLevel##suffix(const SimdFftSpec* spec, float* data, int c, int level,    \
                                        Work* work)                                                \
    {                                                                                              \
        orvale::simd::fft::blockedLevelAt<Build, true>(spec, data, c, level,                       \
                                                       static_cast<float*>(work));                 \
    }

// The whole name is a parameter, not just a suffix, because the AVX build orders the words of this
// name differently. The three results overwrite what the pointers hold and are not added to it;
// since they already include the levels below, adding up the results of several depths would count
// the lower ones twice. All three pointers must be valid, as each is written unconditionally. c is
// a complex order: a real transform of order 20 has c = 19 at its top level.
#define ORV_FFT_DEFINE_LEVEL_SIZES(name, Build)                                                    \
    void name(int c, int level, int* specBytes, int* initBytes, int* workBytes)                    \
    {                                                                                              \
        const auto sizes = orvale::simd::fft::blockedLevelSizes<Build>(c, level);                  \
        *specBytes = sizes.specBytes;                                                              \
        *initBytes = sizes.initBytes;                                                              \
        *workBytes = sizes.workBytes;                                                              \
    }

/** The blocked set of an SSE build. */
#define ORV_FFT_SSE_BLOCKED_STEPS(suffix, Build)                                                   \
    ORV_FFT_DEFINE_BLOCKED_STEPS(suffix, Build, float)                                             \
    float* initBlockedFft##suffix(SimdFftSpec* spec, int c, const float* sineTable,                \
                                  int tableOrder, int32_t* tableMemory, void*)                     \
    {                                                                                              \
        return orvale::simd::fft::initBlocked<Build>(spec, c, sineTable, tableOrder, tableMemory); \
    }                                                                                              \
    float* buildBlockedTwiddles##suffix(SimdFftSpec* spec, int c, const float* sineTable,          \
                                        int tableOrder, int level, float* tableMemory, void*)      \
    {                                                                                              \
        return orvale::simd::fft::buildBlockedTwiddlesAt<Build>(spec, c, sineTable, tableOrder,    \
                                                                level, tableMemory);               \
    }                                                                                              \
    ORV_FFT_DEFINE_LEVEL_SIZES(blockedFftLevelSizes##suffix, Build)                                \
    ORV_FFT_DEFINE_COLUMN_PASS(fftColumnRadix4Forward##suffix, Build, 4, false)                    \
    ORV_FFT_DEFINE_COLUMN_PASS(fftColumnRadix8Forward##suffix, Build, 8, false)                    \
    ORV_FFT_DEFINE_COLUMN_PASS(fftColumnRadix4Inverse##suffix, Build, 4, true)                     \
    ORV_FFT_DEFINE_COLUMN_PASS(fftColumnRadix8Inverse##suffix, Build, 8, true)

/** The blocked set of the AVX build. */
#define ORV_FFT_AVX_BLOCKED_STEPS(Build)                                                           \
    ORV_FFT_DEFINE_BLOCKED_STEPS(Avx, Build, void)                                                 \
    float* initBlockedFftAvx(SimdFftSpec* spec, int k, const float* sines, int sineOrder,          \
                             int32_t* tables, float*)                                              \
    {                                                                                              \
        return orvale::simd::fft::initBlocked<Build>(spec, k, sines, sineOrder, tables);           \
    }                                                                                              \
    float* buildBlockedTwiddlesAvx(SimdFftSpec* spec, int k, const float* sines, int sineOrder,    \
                                   int depth, float* tables)                                       \
    {                                                                                              \
        return orvale::simd::fft::buildBlockedTwiddlesAt<Build>(spec, k, sines, sineOrder, depth,  \
                                                                tables);                           \
    }                                                                                              \
    ORV_FFT_DEFINE_LEVEL_SIZES(blockedFftSizesLevelAvx, Build)                                     \
    ORV_FFT_DEFINE_COLUMN_PASS(radix4ColumnPassForwardAvx, Build, 4, false)                        \
    ORV_FFT_DEFINE_COLUMN_PASS(radix8ColumnPassForwardAvx, Build, 8, false)                        \
    ORV_FFT_DEFINE_COLUMN_PASS(radix4ColumnPassInverseAvx, Build, 4, true)                         \
    ORV_FFT_DEFINE_COLUMN_PASS(radix8ColumnPassInverseAvx, Build, 8, true)                         \
    void fftRadixCoreForwardAvx(float* data, int64_t d, const float* twiddles, float* work,        \
                                int format)                                                        \
    {                                                                                              \
        orvale::simd::fft::blockKernel<Build, false>(data, d, twiddles, work, format == 1);        \
    }                                                                                              \
    void fftRadixCoreInverseAvx(float* data, int64_t d, const float* twiddles, float* work,        \
                                int format)                                                        \
    {                                                                                              \
        orvale::simd::fft::blockKernel<Build, true>(data, d, twiddles, work, format == 1);         \
    }
