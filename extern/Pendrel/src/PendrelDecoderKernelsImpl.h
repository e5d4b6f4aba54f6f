#pragma once

/** The decoder's per-frame kernels, written once for every instruction set.

    Each build instantiates the kernels with a traits struct of its own, defined in an anonymous
   namespace of its own translation unit, so that no instantiation compiled for a wider instruction
   set can reach a caller running on a processor without it. The traits supply float vectors:

    @code
    struct Ops
    {
        using Vec = ...;
        static constexpr int width = ...;            // floats per vector, 4 or 8
        static Vec loadU (const float*);
        static void storeU (float*, Vec);
        static Vec add (Vec, Vec), mul (Vec, Vec), min (Vec, Vec), max (Vec, Vec);
        static Vec set1 (float);
        static Vec greater (Vec a, Vec b);           // all ones where a > b
        static Vec greaterOrEqual (Vec a, Vec b);    // all ones where a >= b
        static Vec select (Vec mask, Vec a, Vec b);  // a where mask is set, else b
        static unsigned maskBits (Vec mask);         // lane j's mask as bit j
        static Vec keepNormal (Vec);                 // 0 where below the smallest normal
        static float sum (Vec);                      // of the lanes
        static float minLane (Vec);                  // smallest lane
    };
    @endcode

    In the max-product search the targets run across the vector lanes, eight
    to a block, and the candidates down the loop; every lane keeps the
    largest product and the first k giving it, and the products are the same
    single-precision multiplications as the plain scan's, so the results are
    its bits and its indices, ties going to the lowest k.
*/
#include "PendrelDecoderKernels.h"

#include <cstddef>

namespace orvale::decoderkernels
{

/** The largest and the first k giving it, per lane, for `blocks` blocks of
    eight targets side by side. */
template <typename Ops, int blocks>
struct BlockBest
{
    static constexpr int vectors = blocks * maxProductBlock / Ops::width;
    typename Ops::Vec top[vectors];
    typename Ops::Vec at[vectors];

    /** Every product below 0, so the first candidate taken replaces it. */
    BlockBest()
    {
        for (int v = 0; v < vectors; ++v)
        {
            top[v] = Ops::set1(-1.0f);
            at[v] = Ops::set1(0.0f);
        }
    }

    /** Candidates come in rising k: a product replaces only a strictly larger one. */
    void take(const float* values, const float* weights, int stride, int firstTarget, int k)
    {
        const typename Ops::Vec value = Ops::set1(values[k]);
        const typename Ops::Vec position = Ops::set1(static_cast<float>(k));
        const float* row = weights + static_cast<long>(k) * stride + firstTarget;
        for (int v = 0; v < vectors; ++v)
        {
            const typename Ops::Vec product = Ops::mul(value, Ops::loadU(row + v * Ops::width));
            const typename Ops::Vec larger = Ops::greater(product, top[v]);
            top[v] = Ops::select(larger, product, top[v]);
            at[v] = Ops::select(larger, position, at[v]);
        }
    }
};

/** The smallest of one block's (8 targets') lanes. */
template <typename Ops>
float smallestOfBlock(const typename Ops::Vec* lanes)
{
    typename Ops::Vec m = lanes[0];
    for (int v = 1; v < maxProductBlock / Ops::width; ++v)
        m = Ops::min(m, lanes[v]);
    return Ops::minLane(m);
}

/** The candidates k0 .. k0 + count - 1 (count <= 8) whose bound reaches
    floor, as bits. */
template <typename Ops>
unsigned reachingCandidates(const float* values, const float* bounds, int k0, int count,
                            float floor)
{
    if (count < maxProductBlock)
    {
        unsigned bits = 0;
        for (int j = 0; j < count; ++j)
            if (values[k0 + j] * bounds[k0 + j] >= floor)
                bits |= 1u << j;
        return bits;
    }
    unsigned bits = 0;
    const typename Ops::Vec limit = Ops::set1(floor);
    for (int v = 0; v < maxProductBlock / Ops::width; ++v)
    {
        const int k = k0 + v * Ops::width;
        const typename Ops::Vec bound = Ops::mul(Ops::loadU(values + k), Ops::loadU(bounds + k));
        bits |= Ops::maskBits(Ops::greaterOrEqual(bound, limit)) << (v * Ops::width);
    }
    return bits;
}

/** The floor of each of `blocks` blocks from firstTarget on: the smallest
    over the block's targets of the largest product among a few likely
    candidates (the largest value, and the values at the block's own place,
    which in the decoder are the block's own tempi). Every target's final
    best is at least its lane's product here, so a candidate whose bound
    stays below the floor cannot be any target's best. */
template <typename Ops, int blocks>
void blockFloors(const float* values, int numValues, const float* weights, int stride,
                 int firstTarget, int largest, float* floors)
{
    constexpr int w = Ops::width;
    constexpr int perBlock = maxProductBlock / w;
    for (int b = 0; b < blocks; ++b)
    {
        const int t0 = firstTarget + b * maxProductBlock;
        typename Ops::Vec seen[perBlock];
        const typename Ops::Vec first = Ops::set1(values[largest]);
        for (int v = 0; v < perBlock; ++v)
            seen[v] = Ops::mul(
                first, Ops::loadU(weights + static_cast<long>(largest) * stride + t0 + v * w));
        for (int k = t0; k < numValues && k < t0 + maxProductBlock; ++k)
        {
            const typename Ops::Vec value = Ops::set1(values[k]);
            for (int v = 0; v < perBlock; ++v)
                seen[v] = Ops::max(
                    seen[v], Ops::mul(value, Ops::loadU(weights + static_cast<long>(k) * stride +
                                                        t0 + v * w)));
        }
        floors[b] = smallestOfBlock<Ops>(seen);
    }
}

/** The search over `blocks` blocks from firstTarget on: in rising k, every
    candidate that reaches the floor of any of the blocks is taken for all
    of them (a product below a block's floor changes nothing there), so the
    blocks' updates run side by side. */
template <typename Ops, int blocks>
void maxProductBlocks(const float* values, int numValues, const float* weights, int stride,
                      const float* bounds, int firstTarget, int largest, float* best,
                      float* index) noexcept
{
    constexpr int w = Ops::width;
    const int boundStride = maxProductBoundStride(numValues);
    float floors[blocks];
    blockFloors<Ops, blocks>(values, numValues, weights, stride, firstTarget, largest, floors);
    const float* blockBounds =
        bounds + static_cast<long>(firstTarget / maxProductBlock) * boundStride;

    BlockBest<Ops, blocks> result;
    for (int k0 = 0; k0 < numValues; k0 += maxProductBlock)
    {
        const int count = numValues - k0 < maxProductBlock ? numValues - k0 : maxProductBlock;
        unsigned candidates = 0;
        for (int b = 0; b < blocks; ++b)
            candidates |= reachingCandidates<Ops>(values, blockBounds + b * boundStride, k0, count,
                                                  floors[b]);
        while (candidates != 0)
        {
            const int j = __builtin_ctz(candidates);
            candidates &= candidates - 1;
            result.take(values, weights, stride, firstTarget, k0 + j);
        }
    }
    for (int v = 0; v < BlockBest<Ops, blocks>::vectors; ++v)
    {
        Ops::storeU(best + firstTarget + v * w, result.top[v]);
        Ops::storeU(index + firstTarget + v * w, result.at[v]);
    }
}

/** best[t] and index[t] for every target t < stride; see PendrelDecoderKernels.h.
    index is returned as floats here (exact below 2^24) and converted by the
    caller's wrapper.

    A candidate k can only be the best of a target in a block if values[k]
    times the largest weight of its row in the block reaches the block's
    floor (blockFloors): with numbers that are not negative a rounded product
    never exceeds the rounded product with a larger weight. In the decoder
    most candidates fail that test, eight are tested at a time, and the rest
    are searched as the plain scan does, in rising k. */
template <typename Ops>
void maxProductColumnsKernel(const float* values, int numValues, const float* weights, int stride,
                             const float* bounds, float* best, float* index) noexcept
{
    int largest = 0;
    for (int k = 1; k < numValues; ++k)
        if (values[k] > values[largest])
            largest = k;
    // Two blocks at a time: two independent chains of compare and select,
    // while a candidate wanted by one block costs the other little.
    int t = 0;
    for (; t + 2 * maxProductBlock <= stride; t += 2 * maxProductBlock)
        maxProductBlocks<Ops, 2>(values, numValues, weights, stride, bounds, t, largest, best,
                                 index);
    for (; t < stride; t += maxProductBlock)
        maxProductBlocks<Ops, 1>(values, numValues, weights, stride, bounds, t, largest, best,
                                 index);
}

/** to[j] = from[j] x factor, values below the smallest normal float set to 0,
    for j < n; returns their sum (in the order of two running vector sums,
    then the lanes, then the scalar tail). */
template <typename Ops>
float scaleFlushSumKernel(const float* from, float factor, float* to, std::size_t n) noexcept
{
    constexpr std::size_t w = Ops::width;
    const typename Ops::Vec f = Ops::set1(factor);
    typename Ops::Vec sum0 = Ops::set1(0.0f);
    typename Ops::Vec sum1 = Ops::set1(0.0f);
    std::size_t j = 0;
    for (; j + 2 * w <= n; j += 2 * w)
    {
        const typename Ops::Vec a = Ops::keepNormal(Ops::mul(Ops::loadU(from + j), f));
        const typename Ops::Vec b = Ops::keepNormal(Ops::mul(Ops::loadU(from + j + w), f));
        Ops::storeU(to + j, a);
        Ops::storeU(to + j + w, b);
        sum0 = Ops::add(sum0, a);
        sum1 = Ops::add(sum1, b);
    }
    float total = Ops::sum(Ops::add(sum0, sum1));
    for (; j < n; ++j)
    {
        const float v = from[j] * factor;
        to[j] = v < smallestNormalScore ? 0.0f : v;
        total += to[j];
    }
    return total;
}

} // namespace orvale::decoderkernels
