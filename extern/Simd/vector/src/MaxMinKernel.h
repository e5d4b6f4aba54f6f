#pragma once

#include "KernelAlignment.h"

#include <initializer_list>

/** Element-wise maximum and minimum of two float arrays in place, written
    once as 128-bit code for every build.

    srcDst[i] takes src[i] only when the ordered comparison src[i] > srcDst[i]
    (or < for the minimum) holds; otherwise it keeps its value. So a NaN in
    either array, and equal values (+0.0 against -0.0 too), leave srcDst[i]
    as it was; the vector instructions (maxps, minps with srcDst second)
    follow the same rule, so results never depend on alignment.

    Loop: single elements up to srcDst's 16-byte boundary (all of them when
    srcDst is not a multiple of 4 bytes), blocks of 32, then 16, 8, 4, a
    pair and a single element.

    Traits: the 4-lane set of Ops128 (loadU, loadA, storeA, max, min).
*/
namespace orvale::simd::kernels
{
namespace
{

template <typename Ops, bool isMax>
void combineInPlace(const float* src, float* srcDst, int n)
{
    using Vec = typename Ops::Vec;
    auto scalar = [](float s, float d) { return (isMax ? s > d : s < d) ? s : d; };
    auto vector = [](Vec s, Vec d) { return isMax ? Ops::max(s, d) : Ops::min(s, d); };
    auto singles = [&](int from, int to)
    {
        for (int i = from; i < to; ++i)
            srcDst[i] = scalar(src[i], srcDst[i]);
    };
    auto vectors = [&](int from, int count)
    {
        for (int j = from; j < from + count; j += 4)
            Ops::storeA(srcDst + j, vector(Ops::loadU(src + j), Ops::loadA(srcDst + j)));
    };
    const int head = fourByteAligned(srcDst) ? elementsToBoundary(srcDst, 16) : n + 1;
    if (n < head)
    {
        singles(0, n);
        return;
    }
    singles(0, head);
    int i = head;
    for (; i + 32 <= n; i += 32)
        vectors(i, 32);
    for (int block : {16, 8, 4})
        if (i + block <= n)
        {
            vectors(i, block);
            i += block;
        }
    singles(i, n);
}

} // namespace
} // namespace orvale::simd::kernels
