#pragma once

#include "FftOpsSse.h"
#include "FftSmallComplex.h"

/** The traits the two SSE builds of the FFT share: four-lane operations for
    the stages and the quad passes, the same small kernels up to order 6, no
    piecewise early stages and no string copy. A build's own struct derives
    from this with its own tag, adding its plan and thresholds. */
namespace orvale::simd::fft
{
template <typename Tag>
struct SseBuildBase
{
    using Ops = SseFftOps<Tag>;
    using Quad = Ops;
    using SmallStyle = SmallComplexStyleSse;
    static constexpr int firstOrder = 0;
    static constexpr int firstRadixOrder = 7;
    static constexpr int lastSmallComplexOrder = 5;
    static constexpr int lastOrder = 29;
    static constexpr int pieceValues = 0;
    static constexpr int copyStringFrom = 0;
};
} // namespace orvale::simd::fft
