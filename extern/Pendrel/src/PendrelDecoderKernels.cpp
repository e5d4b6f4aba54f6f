/*
 * Holds the scalar reference scans, the SSE2 instantiations of the shared kernel templates, and
 * the run-time choice between SSE2 and AVX. layOutMaxProductBounds must run on a weight table
 * before the column search reads it, because the search skips candidates by those bounds.
 */
#include "PendrelDecoderKernels.h"
#include "PendrelDecoderKernelsImpl.h"
#include "PendrelFloatOpsSse2.h"

#include "VectorFft/CpuFeatures.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>

namespace orvale
{

int firstMaxProductScan(const float* values, const float* weights, int n, float& best) noexcept
{
    // The first product seeds the result, so n must be at least 1.
    float top = values[0] * weights[0];
    int at = 0;
    for (int k = 1; k < n; ++k)
    {
        const float candidate = values[k] * weights[k];
        if (candidate > top)
        {
            top = candidate;
            at = k;
        }
    }
    best = top;
    return at;
}

namespace
{

using Sse2Ops = PendrelFloatOpsSse2;

} // namespace

void maxProductColumnsSse2(const float* values, int numValues, const float* weights, int stride,
                           const float* bounds, float* best, float* index) noexcept
{
    decoderkernels::maxProductColumnsKernel<Sse2Ops>(values, numValues, weights, stride, bounds,
                                                     best, index);
}

void layOutMaxProductBounds(float* weights, int numValues, int numTargets, int stride,
                            float* bounds) noexcept
{
    const auto at = [stride](int k, int t)
    {
        return static_cast<std::size_t>(k) * static_cast<std::size_t>(stride) +
               static_cast<std::size_t>(t);
    };
    // With 11 targets and a stride of 16, columns 11 to 15 repeat column 10. Zeros there would
    // pull the block's floor down to 0, and no candidate could be skipped. This must precede the
    // bounds, which read the padded columns.
    for (int k = 0; k < numValues; ++k)
        for (int t = numTargets; t < stride; ++t)
            weights[at(k, t)] = numTargets > 0 ? weights[at(k, numTargets - 1)] : 0.0f;
    const int boundStride = maxProductBoundStride(numValues);
    for (int b = 0; b < stride / maxProductBlock; ++b)
    {
        float* row = bounds + static_cast<std::size_t>(b) * static_cast<std::size_t>(boundStride);
        for (int k = 0; k < boundStride; ++k)
        {
            // Entries from numValues on stay 0: 10 values give a row of 16, of which the last 6
            // are zero.
            float largest = 0.0f;
            for (int j = 0; k < numValues && j < maxProductBlock; ++j)
                largest = std::max(largest, weights[at(k, b * maxProductBlock + j)]);
            row[k] = largest;
        }
    }
}

float scaleFlushSumSse2(const float* from, float factor, float* to, std::size_t n) noexcept
{
    return decoderkernels::scaleFlushSumKernel<Sse2Ops>(from, factor, to, n);
}

float scaleFlushSumScan(const float* from, float factor, float* to, std::size_t n) noexcept
{
    float total = 0.0f;
    for (std::size_t j = 0; j < n; ++j)
    {
        const float v = from[j] * factor;
        to[j] = v < smallestNormalScore ? 0.0f : v;
        // Adds the stored value, not v, so the total matches what was written to the output.
        total += to[j];
    }
    return total;
}

ScaleFlushSum chooseScaleFlushSum() noexcept
{
    // The AVX build is returned only after the processor check, since its instructions would fault
    // on a processor without them.
    return simdAvxUsable() == 1 ? scaleFlushSumAvx : scaleFlushSumSse2;
}

MaxProductColumns chooseMaxProductColumns() noexcept
{
    return simdAvxUsable() == 1 ? maxProductColumnsAvx : maxProductColumnsSse2;
}

} // namespace orvale
