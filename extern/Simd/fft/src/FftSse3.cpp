#include "FftBlockedRoutines.h"
#include "FftBlockedStepWrappers.h"
#include "FftClearBytes.h"
#include "FftEntries.h"
#include "FftLibraryWrappers.h"
#include "FftRealWrappers.h"
#include "FftSmallKernelWrappers.h"
#include "FftSseBlockWrappers.h"
#include "FftSseBuild.h"

#include <Simd/SimdElementwise.h>

// The SSE3 build of the real FFT: small kernels up to
// order 6, four-lane stages with their own plan and split twiddles in
// four-bin blocks from order 7 to 17. Order 17 permutes its data in chunks
// first and runs the block kernel, as the gathering first pass walks 512 KiB
// value by value there. The blocked path serves orders 18 to 29.

namespace orvale::simd::sse3
{
namespace
{
struct Tag
{
};

struct Build : fft::SseBuildBase<Tag>
{
    static constexpr int bitReversedOrder = 17;
    static constexpr int twoLevelFrom = 19;
    static constexpr fft::SplitLayout splitLayout = fft::SplitLayout::quadBlocks;

    /** Radix 8 where three orders remain; the first stage is radix 8 for
        c = 7, 10, 11, 13, 14; later stages are radix 8 while five or more
        orders remain. */
    static int radixOf(int c, int done, int index)
    {
        const int remaining = c - done;
        if (remaining == 3)
            return 8;
        if (index == 0)
            return (c == 7 || c == 10 || c == 11 || c == 13 || c == 14) ? 8 : 4;
        return remaining >= 5 ? 8 : 4;
    }

    /** The status is not needed: the record's factor and sizes are valid. */
    static void scale(float c, float* p, int n) { simdMulScalarSse3(c, p, n); }

    static const SimdFftSmallKernel& smallKernel(int index)
    {
        return fft::simdFftSmallKernelsSse3[index];
    }

    // The set-up's table builders and the split and merge steps.
    static constexpr auto sineTable = buildSineTableSse3;
    static constexpr auto radixTwiddles = buildRadixTwiddlesSse3;
    static constexpr auto postTwiddles = buildRealPostTwiddlesSse3;
    static constexpr auto preTwiddles = buildRealPreTwiddlesSse3;
    static constexpr auto postProcess = fftRealPostProcessSse3;
    static constexpr auto preProcess = fftRealPreProcessSse3;

    // The blocked path of real orders 18 to 29: leaves of up to 2^16 values;
    // the plain table up to c = 19 (copying first from c = 18), tiles from
    // c = 20, always after a copy in 8 MiB pieces.
    static constexpr int blockedFrom = 18;
    static constexpr int leafLimit = 16;
    static constexpr int blockTableFrom = 20;
    static constexpr int directGatherLast = 17;
    static constexpr int64_t copyPieceBytes = 8388608;
    static constexpr int copyStreamingFrom = 524288;
    static constexpr int copyTouchStride = 128;
    static constexpr bool copyCachePerCore = true;
    static int outerOrder(int c) { return c <= 20 ? 4 : c == 21 ? 6 : 8; }
    static int chunkOrder(int c) { return c == 17 ? 9 : c <= 20 ? 10 : c == 21 ? 13 : 15; }
    static void copyBytes(const void* s, void* d, int n) { copyBytesSse3(s, d, n); }
    static constexpr auto copyVector = copyBytesVectorSse3;
    static void clearBytes(void* p, int n) { clearBytesSse3(p, n); }
};
} // namespace
} // namespace orvale::simd::sse3

using Sse3Build = orvale::simd::sse3::Build;

ORV_FFT_ENTRIES(Sse3Build, simdFftQuerySizesSse3, simdFftInitSse3, simdFftForwardSse3,
                simdFftInverseSse3)
ORV_FFT_REAL_ROUTINES(Sse3Build, buildSineTableSse3, buildRadixTwiddlesSse3,
                      buildRealPostTwiddlesSse3, buildRealPreTwiddlesSse3, fftRealPostProcessSse3,
                      fftRealPreProcessSse3)

// The small kernels where this build differs from the SSE4.1 build, under
// their names; the other slots of the table the entries read them from hold
// the SSE4.1 kernels compiled for SSE3, without names of their own.
ORV_FFT_SMALL_ORDER(Real, smallRealBody, Sse3Build, Order, 3, Sse3)
ORV_FFT_SMALL_ORDER(Real, smallRealBody, Sse3Build, Order, 4, Sse3)
ORV_FFT_SMALL_ORDER(Real, smallRealBody, Sse3Build, Order, 5, Sse3)
ORV_FFT_SMALL_ORDER(Complex, smallComplexRun, Sse3Build, Order, 2, Sse3)
ORV_FFT_SMALL_ORDER(Complex, smallComplexRun, Sse3Build, Order, 3, Sse3)
ORV_FFT_SMALL_ORDER(Complex, smallComplexRun, Sse3Build, Order, 4, Sse3)
ORV_FFT_SMALL_ORDER(Complex, smallComplexRun, Sse3Build, Order, 5, Sse3)

// One direction's half, from slot base on.
#define ORV_FFT_SSE3_SLOTS(Dir, base)                                                              \
    ORV_FFT_PLAIN(orvale::simd::fft::fftSmallRealO0),                                              \
        orvale::simd::fft::smallKernelSlot<Sse3Build, base + 1>(),                                 \
        orvale::simd::fft::smallKernelSlot<Sse3Build, base + 2>(),                                 \
        ORV_FFT_PLAIN(fftSmallReal##Dir##Order3Sse3),                                              \
        ORV_FFT_PLAIN(fftSmallReal##Dir##Order4Sse3),                                              \
        ORV_FFT_PLAIN(fftSmallReal##Dir##Order5Sse3),                                              \
        orvale::simd::fft::smallKernelSlot<Sse3Build, base + 6>(),                                 \
        orvale::simd::fft::smallKernelSlot<Sse3Build, base + 7>(),                                 \
        orvale::simd::fft::smallKernelSlot<Sse3Build, base + 8>(),                                 \
        ORV_FFT_SCALED(fftSmallReal##Dir##ScaledOrder3Sse3),                                       \
        ORV_FFT_SCALED(fftSmallReal##Dir##ScaledOrder4Sse3),                                       \
        ORV_FFT_SCALED(fftSmallReal##Dir##ScaledOrder5Sse3),                                       \
        ORV_FFT_PLAIN(orvale::simd::fft::fftSmallComplexO0),                                       \
        orvale::simd::fft::smallKernelSlot<Sse3Build, base + 13>(),                                \
        ORV_FFT_COMPLEX_SLOTS_2_TO_5(Dir, Order, Sse3, ORV_FFT_PLAIN, ),                           \
        orvale::simd::fft::smallKernelSlot<Sse3Build, base + 18>(),                                \
        orvale::simd::fft::smallKernelSlot<Sse3Build, base + 19>(),                                \
        ORV_FFT_COMPLEX_SLOTS_2_TO_5(Dir, Order, Sse3, ORV_FFT_SCALED, Scaled)

const std::array<SimdFftSmallKernel, 48> orvale::simd::fft::simdFftSmallKernelsSse3 = {
    ORV_FFT_SSE3_SLOTS(Forward, 0),
    ORV_FFT_SSE3_SLOTS(Inverse, 24),
};
#undef ORV_FFT_SSE3_SLOTS

ORV_FFT_SSE_BLOCK_ROUTINES(Sse3, Sse3Build)
ORV_FFT_SSE_BLOCKED_STEPS(Sse3, Sse3Build)

ORV_FFT_SSE_LIBRARY_ROUTINES(Sse3, Sse3Build)
