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

// The SSE4.1 build of the real FFT: the same four-lane code as the SSE3 build with its own stage
// plan (radix 4 until the remaining order is a multiple of 3, then radix 8), orders 7 to 18, the
// same small kernels below and the blocked path from order 19.

namespace orvale::simd::sse41
{
namespace
{
struct Tag
{
};

struct Build : fft::SseBuildBase<Tag>
{
    static constexpr int bitReversedOrder = 0;
    static constexpr int twoLevelFrom = 21;
    static constexpr fft::SplitLayout splitLayout = fft::SplitLayout::pairwise;

    static int radixOf(int c, int done, int /*index*/) { return (c - done) % 3 != 0 ? 4 : 8; }

    /** The status is not needed: the record's factor and sizes are valid. */
    static void scale(float c, float* p, int n) { simdMulScalarSse41(c, p, n); }

    static const SimdFftSmallKernel& smallKernel(int index)
    {
        return fft::simdFftSmallKernelsSse41[index];
    }

    // The set-up's table builders and the split and merge steps.
    static constexpr auto sineTable = buildSineTableSse41;
    static constexpr auto radixTwiddles = buildRadixTwiddlesSse41;
    static constexpr auto postTwiddles = buildRealPostTwiddlesSse41;
    static constexpr auto preTwiddles = buildRealPreTwiddlesSse41;
    static constexpr auto postProcess = fftRealPostProcessSse41;
    static constexpr auto preProcess = fftRealPreProcessSse41;

    // The blocked path of real orders 19 to 29: leaves of up to 2^17 values,
    // 16 rows in chunks of 1024 values up to c = 19, then 256 rows in chunks
    // of 16384; the plain table at c = 18, tiles from c = 19, from src
    // directly up to c = 22, else after a copy in 64 MiB pieces.
    static constexpr int blockedFrom = 19;
    static constexpr int leafLimit = 17;
    static constexpr int blockTableFrom = 19;
    static constexpr int directGatherLast = 22;
    static constexpr int64_t copyPieceBytes = 67108864;
    static constexpr int copyStreamingFrom = 1048576;
    static constexpr int copyTouchStride = 64;
    static constexpr bool copyCachePerCore = false;
    static int outerOrder(int c) { return c <= 19 ? 4 : 8; }
    static int chunkOrder(int c) { return c <= 19 ? 10 : 14; }
    static void copyBytes(const void* s, void* d, int n) { copyBytesSse41(s, d, n); }
    static constexpr auto copyVector = copyBytesVectorSse41;
    static void clearBytes(void* p, int n) { clearBytesSse41(p, n); }
};
} // namespace
} // namespace orvale::simd::sse41

using Sse41Build = orvale::simd::sse41::Build;

ORV_FFT_ENTRIES(Sse41Build, simdFftQuerySizesSse41, simdFftInitSse41, simdFftForwardSse41,
                simdFftInverseSse41)
ORV_FFT_REAL_ROUTINES(Sse41Build, buildSineTableSse41, buildRadixTwiddlesSse41,
                      buildRealPostTwiddlesSse41, buildRealPreTwiddlesSse41,
                      fftRealPostProcessSse41, fftRealPreProcessSse41)

// The small kernels under their names, and the table the entries read them from.

ORV_FFT_SMALL_KERNELS_TO_5(Sse41Build, Order, Sse41)

const std::array<SimdFftSmallKernel, 48> orvale::simd::fft::simdFftSmallKernelsSse41 = {
    ORV_FFT_REAL_SLOTS(Forward, Order, Sse41),
    ORV_FFT_PLAIN(orvale::simd::fft::fftSmallComplexO0),
    ORV_FFT_PLAIN(fftSmallComplexOrder1Sse41),
    ORV_FFT_COMPLEX_SLOTS_2_TO_5(Forward, Order, Sse41, ORV_FFT_PLAIN, ),
    ORV_FFT_SCALED(fftSmallComplexScaledOrder0Sse41),
    ORV_FFT_SCALED(fftSmallComplexScaledOrder1Sse41),
    ORV_FFT_COMPLEX_SLOTS_2_TO_5(Forward, Order, Sse41, ORV_FFT_SCALED, Scaled),
    ORV_FFT_REAL_SLOTS(Inverse, Order, Sse41),
    ORV_FFT_PLAIN(orvale::simd::fft::fftSmallComplexO0),
    ORV_FFT_PLAIN(fftSmallComplexOrder1Sse41),
    ORV_FFT_COMPLEX_SLOTS_2_TO_5(Inverse, Order, Sse41, ORV_FFT_PLAIN, ),
    ORV_FFT_SCALED(fftSmallComplexScaledOrder0Sse41),
    ORV_FFT_SCALED(fftSmallComplexScaledOrder1Sse41),
    ORV_FFT_COMPLEX_SLOTS_2_TO_5(Inverse, Order, Sse41, ORV_FFT_SCALED, Scaled),
};

ORV_FFT_SSE_BLOCK_ROUTINES(Sse41, Sse41Build)
ORV_FFT_SSE_BLOCKED_STEPS(Sse41, Sse41Build)

ORV_FFT_SSE_LIBRARY_ROUTINES(Sse41, Sse41Build)
ORV_FFT_SSE41_LIBRARY_ROUTINES(Sse41Build)
