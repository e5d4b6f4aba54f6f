// The decoder's kernels in 8-float vectors; this file alone is compiled for AVX,
// and the decoder calls it only where the processor and the system support AVX.

#include "PendrelDecoderKernels.h"
#include "PendrelDecoderKernelsImpl.h"
#include "PendrelFloatOpsAvx.h"

#include <immintrin.h>

namespace orvale
{

namespace
{

using AvxOps = PendrelFloatOpsAvx;

} // namespace

void maxProductColumnsAvx(const float* values, int numValues, const float* weights, int stride,
                          const float* bounds, float* best, float* index) noexcept
{
    decoderkernels::maxProductColumnsKernel<AvxOps>(values, numValues, weights, stride, bounds,
                                                    best, index);
}

float scaleFlushSumAvx(const float* from, float factor, float* to, std::size_t n) noexcept
{
    return decoderkernels::scaleFlushSumKernel<AvxOps>(from, factor, to, n);
}

} // namespace orvale
