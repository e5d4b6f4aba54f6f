#include "FftEntries.h"
#include "FftLibraryWrappers.h"
#include "FftOpsAvx.h"
#include "FftOpsSse.h"

#include <Simd/SimdElementwise.h>

// The AVX build of the real FFT: small kernels up to order 7 (complex ones
// of its own style), eight-lane stages in blocks of eight (the
// span-4 stage carries two groups per vector), early stages piece by piece
// for more than 2048 values, two-level split tables from order 19.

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
    static constexpr int lastOrder = 19;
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
};
} // namespace
} // namespace orvale::simd::avx

using AvxBuild = orvale::simd::avx::Build;

const std::array<SimdFftSmallKernel, 52> orvale::simd::fft::simdFftSmallKernelsAvx =
    orvale::simd::fft::smallKernelTable<AvxBuild>();

int simdFftQuerySizesAvx(int order, int flag, int hint, int* specBytes, int* initBytes,
                         int* workBytes)
{
    return orvale::simd::fft::querySizes<AvxBuild>(order, flag, hint, specBytes, initBytes,
                                                   workBytes);
}

int simdFftInitAvx(SimdFftSpec** spec, int order, int flag, int hint, void* specMem, void* initBuf)
{
    return orvale::simd::fft::initRecord<AvxBuild>(spec, order, flag, hint, specMem, initBuf);
}

int simdFftForwardAvx(const float* src, float* dst, const SimdFftSpec* spec, void* work)
{
    return orvale::simd::fft::forwardTransform<AvxBuild>(src, dst, spec, work);
}

int simdFftInverseAvx(const float* src, float* dst, const SimdFftSpec* spec, void* work)
{
    return orvale::simd::fft::inverseTransform<AvxBuild>(src, dst, spec, work);
}

ORV_FFT_AVX_LIBRARY_ROUTINES(AvxBuild)
