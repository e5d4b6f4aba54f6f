#pragma once

#include "ElementAccess.h"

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

    Clamping against one threshold t (clampToScalar, the SSE4.1 build's):
    mode 1 keeps x only when x < t, any other mode only when x > t, so a NaN
    element becomes t. Single elements up to dst's 16-byte boundary, blocks
    of 8 and 4, then singles.

    Traits: the 4-lane set of Ops128 (loadU, loadA, storeA, storeU, set1,
    max, min).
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
            writeAt(srcDst + i, scalar(readAt(src + i), readAt(srcDst + i)));
    };
    auto vectors = [&](int from, int count)
    {
        for (int j = from; j < from + count; j += 4)
            Ops::storeA(srcDst + j, vector(Ops::loadU(src + j), Ops::loadA(srcDst + j)));
    };
    const int head = fourByteAligned(srcDst) ? elementsToByteBoundary(srcDst, 16) : n + 1;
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

/** dst[i] = src[i] clamped to *threshold by mode (see above); dst may be src. */
template <typename Ops>
void clampToScalar(const float* threshold, const float* src, float* dst, int n, int mode)
{
    using Vec = typename Ops::Vec;
    const float t = *threshold;
    const Vec tv = Ops::set1(t);
    const bool below = mode == 1;
    auto single = [&](int i)
    {
        const float x = readAt(src + i);
        writeAt(dst + i, (below ? x < t : x > t) ? x : t);
    };
    auto vector = [&](int i)
    {
        const Vec x = Ops::loadU(src + i);
        Ops::storeU(dst + i, below ? Ops::min(x, tv) : Ops::max(x, tv));
    };
    int i = 0;
    if (fourByteAligned(dst))
        for (; i < n && elementsToByteBoundary(dst + i, 16) != 0; ++i)
            single(i);
    for (; i + 8 <= n; i += 8)
    {
        vector(i);
        vector(i + 4);
    }
    if (i + 4 <= n)
    {
        vector(i);
        i += 4;
    }
    for (; i < n; ++i)
        single(i);
}

} // namespace
} // namespace orvale::simd::kernels
