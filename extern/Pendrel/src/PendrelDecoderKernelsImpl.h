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
        static Vec add (Vec, Vec), mul (Vec, Vec);
        static Vec set1 (float);
        static Vec greater (Vec a, Vec b);           // all ones where a > b
        static Vec select (Vec mask, Vec a, Vec b);  // a where mask is set, else b
        static Vec keepNormal (Vec);                 // 0 where below the smallest normal
        static float sum (Vec);                      // of the lanes
    };
    @endcode

    In the max-product search the targets run across the vector lanes and the values down the loop,
   so every lane follows the plain scan of its own target: the product of the first value, then each
   later product that is strictly larger. The products are the same single-precision multiplications
   as the scan's, so the results are its bits and its indices, ties going to the lowest k.
*/
#include "PendrelDecoderKernels.h"

#include <cstddef>

namespace orvale::decoderkernels
{

template <typename Ops, int blocks>
void maxProductBlocks(const float* values, int numValues, const float* weights, int stride,
                      int firstTarget, float* best, float* index) noexcept
{
    constexpr int w = Ops::width;
    typename Ops::Vec top[blocks];
    typename Ops::Vec at[blocks];
    const typename Ops::Vec first = Ops::set1(values[0]);
    for (int b = 0; b < blocks; ++b)
    {
        top[b] = Ops::mul(first, Ops::loadU(weights + firstTarget + b * w));
        at[b] = Ops::set1(0.0f);
    }
    // The position counts up as a vector; built from k by a broadcast, the
    // compiler takes the select for a per-lane branch.
    const typename Ops::Vec one = Ops::set1(1.0f);
    typename Ops::Vec position = Ops::set1(0.0f);
    for (int k = 1; k < numValues; ++k)
    {
        const typename Ops::Vec value = Ops::set1(values[k]);
        position = Ops::add(position, one);
        const float* row = weights + static_cast<long>(k) * stride + firstTarget;
        for (int b = 0; b < blocks; ++b)
        {
            const typename Ops::Vec product = Ops::mul(value, Ops::loadU(row + b * w));
            const typename Ops::Vec larger = Ops::greater(product, top[b]);
            top[b] = Ops::select(larger, product, top[b]);
            at[b] = Ops::select(larger, position, at[b]);
        }
    }
    for (int b = 0; b < blocks; ++b)
    {
        Ops::storeU(best + firstTarget + b * w, top[b]);
        Ops::storeU(index + firstTarget + b * w, at[b]);
    }
}

/** best[t] and index[t] for every target t < stride; see PendrelDecoderKernels.h.
    index is returned as floats here (exact below 2^24) and converted by the
    caller's wrapper. */
template <typename Ops>
void maxProductColumnsKernel(const float* values, int numValues, const float* weights, int stride,
                             float* best, float* index) noexcept
{
    constexpr int w = Ops::width;
    // Four vectors of targets at a time: four independent chains of compare
    // and select, so each waits less on its own previous step.
    int t = 0;
    for (; t + 4 * w <= stride; t += 4 * w)
        maxProductBlocks<Ops, 4>(values, numValues, weights, stride, t, best, index);
    for (; t < stride; t += w)
        maxProductBlocks<Ops, 1>(values, numValues, weights, stride, t, best, index);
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
