#pragma once

#include <cstddef>

/** The decoder's per-frame kernels, each in a build for 4-float vectors (SSE2,
    the x86-64 baseline) and one for 8-float vectors (AVX), chosen once at run
    time; every build gives the same results as the plain reference beside it. */
namespace orvale
{

/** What stride must be a multiple of: the search takes targets in blocks of eight. */
constexpr int maxProductBlock = 8;

/** Entries per block row of the bounds: numValues rounded up to a whole block. */
constexpr int maxProductBoundStride(int numValues) noexcept
{
    return (numValues + maxProductBlock - 1) / maxProductBlock * maxProductBlock;
}

/** The Viterbi step of states with many predecessors, for a group of states
    that share their predecessors (all downbeats of one bar length, all beats
    of one beat of the bar): for every target t, the largest of
    values[k] x weights[k * stride + t] over k < numValues, and the first k
    that gives it.

    Each target's choice is the one of a plain scan that keeps its best
    product and replaces it only by a strictly larger one, so ties go to the
    lowest k; the products are the same single-precision multiplications, so
    the results are bit for bit the scan's, in every build. Values and
    weights must be finite and not negative (the decoder's scores and
    weights always are); numValues must be at least 1.

    The weights are laid out target-minor: row k holds value k's weight for
    every target, in stride floats, where stride is a multiple of
    maxProductBlock. Targets past the group's own in a row are padding
    (their results are computed and ignored). bounds holds, for every block
    of eight targets, a row of maxProductBoundStride(numValues) floats: the
    largest weight of each row k within the block; layOutMaxProductBounds
    fills it (and the padding). The search uses them to skip the candidates
    that cannot win anywhere in a block, which in the decoder are most of
    them. best and index receive stride entries; index holds k as a float
    (exact, the groups are far below 2^24 values).

    @code
    const MaxProductColumns search = chooseMaxProductColumns(); // once
    layOutMaxProductBounds (weights, numValues, numTargets, stride, bounds); // once
    search (scores, numScores, weights, stride, bounds, best, index);
    @endcode
*/
using MaxProductColumns = void (*)(const float* values, int numValues, const float* weights,
                                   int stride, const float* bounds, float* best,
                                   float* index) noexcept;

/** Copies the last real target's weights into the padding targets (so that
    a padded block's smallest product is a real one) and writes the bounds:
    (stride / maxProductBlock) rows of maxProductBoundStride(numValues)
    floats, the entries past numValues 0. */
void layOutMaxProductBounds(float* weights, int numValues, int numTargets, int stride,
                            float* bounds) noexcept;

/** The fastest build this processor runs: AVX where the processor and the
    system support it, SSE2 (the x86-64 baseline) otherwise. */
MaxProductColumns chooseMaxProductColumns() noexcept;

/** The build with 4-float vectors. */
void maxProductColumnsSse2(const float* values, int numValues, const float* weights, int stride,
                           const float* bounds, float* best, float* index) noexcept;
/** The build with 8-float vectors; only for processors with AVX. */
void maxProductColumnsAvx(const float* values, int numValues, const float* weights, int stride,
                          const float* bounds, float* best, float* index) noexcept;

/** The plain scan over values[k] x weights[k] of one target, the reference
    for both builds: the largest product in best, the first k giving it
    returned. */
int firstMaxProductScan(const float* values, const float* weights, int n, float& best) noexcept;

/** Smallest normal float: the decoder sets every score below it to 0, since
    such a state is out of the running and subnormal numbers cost some
    processors a hundred cycles an operation. */
constexpr float smallestNormalScore = 1.17549435e-38f;

/** The step of the states with a single predecessor: to[j] = from[j] x factor
    for j < n, where a result below the smallest normal float becomes 0 (such a
    state is out of the running, and subnormal numbers cost some processors a
    hundred cycles an operation); returns the sum of the results. Every build
    writes the same values; the sum may differ in its last bits with the order
    of the additions. from and to must not overlap. */
using ScaleFlushSum = float (*)(const float* from, float factor, float* to, std::size_t n) noexcept;

/** The fastest build of scaleFlushSum for this processor. */
ScaleFlushSum chooseScaleFlushSum() noexcept;
float scaleFlushSumSse2(const float* from, float factor, float* to, std::size_t n) noexcept;
float scaleFlushSumAvx(const float* from, float factor, float* to, std::size_t n) noexcept;
/** The reference: one value after the other, one running sum. */
float scaleFlushSumScan(const float* from, float factor, float* to, std::size_t n) noexcept;

} // namespace orvale
