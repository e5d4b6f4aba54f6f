#include "FftBlockedRoutines.h"
#include "FftBlockedStepWrappers.h"
#include "FftClearBytes.h"
#include "FftEntries.h"
#include "FftLibraryWrappers.h"
#include "FftOpsAvx.h"
#include "FftOpsSse.h"
#include "FftRealWrappers.h"
#include "FftSmallKernelWrappers.h"

#include <Simd/SimdByteRanges.h>
#include <Simd/SimdElementwise.h>

// The AVX build of the real FFT: small kernels up to order 7 (complex ones
// of its own style), eight-lane stages in blocks of eight (the
// span-4 stage carries two groups per vector), early stages piece by piece
// for more than 2048 values, two-level split tables from order 19, the
// blocked path from order 20.

namespace orvale::simd::avx
{
namespace
{
struct Tag
{
};

struct Build
{
    using Ops = fft::AvxFftOps<Tag>;
    using Quad = fft::SseFftOps<Tag>;
    static constexpr int firstOrder = 0;
    static constexpr int firstRadixOrder = 8;
    static constexpr int lastSmallComplexOrder = 6;
    using SmallStyle = fft::SmallComplexStyleAvx;
    static constexpr int bitReversedOrder = 0;
    static constexpr int lastOrder = 29;
    static constexpr int twoLevelFrom = 19;
    static constexpr int pieceValues = 2048;
    static constexpr fft::SplitLayout splitLayout = fft::SplitLayout::pairwise;

    /** Radix of the stage after done orders of M = 2^c are complete. Radix 8
        where three orders remain, in the middle of the sizes up to 2048, and
        second for odd c; radix 4 otherwise. */
    static int radixOf(int c, int done, int /*index*/)
    {
        const int remaining = c - done;
        if (remaining == 3 || (done > 2 && remaining > 4 && c <= 11) || (done == 4 && c % 2 == 1))
            return 8;
        return 4;
    }

    /** The status is not needed: the record's factor and sizes are valid. */
    static void scale(float c, float* p, int n) { simdMulScalarAvx(c, p, n); }

    static const SimdFftSmallKernel& smallKernel(int index)
    {
        return fft::simdFftSmallKernelsAvx[index];
    }

    // The set-up's table builders and the split and merge steps.
    static constexpr auto sineTable = buildSineTableAvx;
    static constexpr auto radixTwiddles = buildRadixTwiddlesAvx;
    static constexpr auto postTwiddles = buildRealPostTwiddlesAvx;
    static constexpr auto preTwiddles = buildRealPreTwiddlesAvx;
    static constexpr auto postProcess = fftRealPostProcessAvx;
    static constexpr auto preProcess = fftRealPreProcessAvx;

    // The blocked path of real orders 20 to 29: leaves of up to 2^18 values,
    // 16 rows in chunks of 1024 values up to c = 22, then 256 rows in chunks
    // of 16384; tiles from src directly up to c = 22, else a copy in 64 MiB
    // pieces and tiles in place.
    static constexpr int blockedFrom = 20;
    static constexpr int leafLimit = 18;
    static constexpr int blockTableFrom = 19;
    static constexpr int directGatherLast = 22;
    static constexpr int64_t copyPieceBytes = 67108864;
    // Copies below 32 KiB take the vector library's AVX copy, larger ones
    // the C library's string moves.
    static constexpr int copyStringFrom = 32768;
    static constexpr auto copyVector = copyBytesVectorAvx;
    static int outerOrder(int c) { return c <= 22 ? 4 : 8; }
    static int chunkOrder(int c) { return c <= 22 ? 10 : 14; }
    static void copyBytes(const void* s, void* d, int n) { copyBytesAvx(s, d, n); }
    static void clearBytes(void* p, int n) { clearBytesAvx(p, n); }
};
} // namespace
} // namespace orvale::simd::avx

using AvxBuild = orvale::simd::avx::Build;

ORV_FFT_ENTRIES(AvxBuild, simdFftQuerySizesAvx, simdFftInitAvx, simdFftForwardAvx,
                simdFftInverseAvx)
ORV_FFT_REAL_ROUTINES(AvxBuild, buildSineTableAvx, buildRadixTwiddlesAvx, buildRealPostTwiddlesAvx,
                      buildRealPreTwiddlesAvx, fftRealPostProcessAvx, fftRealPreProcessAvx)

// The small kernels under their names, and the table the entries read them from.

ORV_FFT_SMALL_KERNELS_TO_5(AvxBuild, O, Avx)
ORV_FFT_SMALL_ORDER(Complex, smallComplexRun, AvxBuild, O, 6, Avx)

const std::array<SimdFftSmallKernel, 52> orvale::simd::fft::simdFftSmallKernelsAvx = {
    ORV_FFT_REAL_SLOTS(Forward, O, Avx),
    ORV_FFT_PLAIN(orvale::simd::fft::fftSmallComplexO0),
    ORV_FFT_PLAIN(fftSmallComplexO1Avx),
    ORV_FFT_COMPLEX_SLOTS_2_TO_5(Forward, O, Avx, ORV_FFT_PLAIN, ),
    ORV_FFT_PLAIN(fftSmallComplexForwardO6Avx),
    ORV_FFT_SCALED(fftSmallComplexScaledO0Avx),
    ORV_FFT_SCALED(fftSmallComplexScaledO1Avx),
    ORV_FFT_COMPLEX_SLOTS_2_TO_5(Forward, O, Avx, ORV_FFT_SCALED, Scaled),
    ORV_FFT_SCALED(fftSmallComplexForwardScaledO6Avx),
    ORV_FFT_REAL_SLOTS(Inverse, O, Avx),
    ORV_FFT_PLAIN(orvale::simd::fft::fftSmallComplexO0),
    ORV_FFT_PLAIN(fftSmallComplexO1Avx),
    ORV_FFT_COMPLEX_SLOTS_2_TO_5(Inverse, O, Avx, ORV_FFT_PLAIN, ),
    ORV_FFT_PLAIN(fftSmallComplexInverseO6Avx),
    ORV_FFT_SCALED(fftSmallComplexScaledO0Avx),
    ORV_FFT_SCALED(fftSmallComplexScaledO1Avx),
    ORV_FFT_COMPLEX_SLOTS_2_TO_5(Inverse, O, Avx, ORV_FFT_SCALED, Scaled),
    ORV_FFT_SCALED(fftSmallComplexInverseScaledO6Avx),
};

ORV_FFT_AVX_LIBRARY_ROUTINES(AvxBuild)
ORV_FFT_AVX_BLOCKED_STEPS(AvxBuild)

void blockedFftSizesAvx(int c, int* specBytes, int* initBytes, int* workBytes)
{
    const auto sizes = orvale::simd::fft::blockedSizes<AvxBuild>(c);
    *specBytes = sizes.specBytes;
    *initBytes = sizes.initBytes;
    *workBytes = sizes.workBytes;
}

int copyBytesAvx(const void* src, void* dst, int bytes)
{
    return orvale::simd::fft::copyBytesChecked<AvxBuild>(src, dst, bytes);
}

void gatherBlockColumnsAvx(const float* src, float* dst, int64_t stride, int64_t rows,
                           int rowLength)
{
    orvale::simd::fft::gatherRows<AvxBuild>(src, dst, stride, rows, rowLength);
}

void scatterBlockColumnsAvx(float* dst, const float* src, int64_t stride, int64_t rows,
                            int rowLength, int interleave)
{
    orvale::simd::fft::scatterRows<AvxBuild>(dst, src, stride, rows, rowLength, interleave == 1);
}

void bitReverseTileAvx(float* data, int64_t n, const int32_t* swapList)
{
    orvale::simd::fft::bitReverseBySwapList<AvxBuild>(data, n, swapList);
}
