#pragma once

#include "ElementAccess.h"

#include <Simd/SimdStatus.h>

/** Three-operand float addition and subtraction, dst[i] = a[i] + b[i] or
    dst[i] = b[i] - a[i] (the second operand minus the first), and the
    checked entries over them, written once for every build.

    One float operation per element, so the path never changes a result.
    - addSubNarrow (the SSE builds, 4 lanes): below 11 elements one at a
      time; otherwise single elements up to dst's 16-byte boundary (none when
      dst is not a multiple of 4 bytes), blocks of eight, the rest singly.
      Beyond 10922 blocks (three arrays of just under 1 MiB) the blocks use
      non-temporal stores so a large result does not push the cache out.
    - addSubWide (the AVX build, 8 lanes): single elements up to dst's
      32-byte boundary (all of them when dst is not a multiple of 4 bytes or
      fewer than eight follow), blocks of eight, the rest singly.
*/
namespace orvale::simd::kernels
{
namespace
{

constexpr int streamingBlocks = 10922;

template <bool subtract>
float addSubOne(float a, float b)
{
    return subtract ? b - a : a + b;
}

template <typename Ops, bool subtract>
typename Ops::Vec addSubVector(typename Ops::Vec a, typename Ops::Vec b)
{
    return subtract ? Ops::sub(b, a) : Ops::add(a, b);
}

template <typename Ops, bool subtract>
void addSubNarrow(const float* a, const float* b, float* dst, int n)
{
    using Vec = typename Ops::Vec;
    auto singles = [&](int from, int to)
    {
        for (int i = from; i < to; ++i)
            writeAt(dst + i, addSubOne<subtract>(readAt(a + i), readAt(b + i)));
    };
    if (n < 11)
    {
        singles(0, n);
        return;
    }
    const bool aligned = fourByteAligned(dst);
    const int head = aligned ? elementsToByteBoundary(dst, 16) : 0;
    singles(0, head);
    const int blocks = (n - head) / 8;
    const bool streaming = aligned && blocks > streamingBlocks;
    for (int k = 0, i = head; k < blocks; ++k, i += 8)
        for (int j = i; j < i + 8; j += 4)
        {
            const Vec r = addSubVector<Ops, subtract>(Ops::loadU(a + j), Ops::loadU(b + j));
            if (streaming)
                Ops::storeStream(dst + j, r);
            else if (aligned)
                Ops::storeA(dst + j, r);
            else
                Ops::storeU(dst + j, r);
        }
    if (streaming)
        Ops::storeFence();
    singles(head + 8 * blocks, n);
}

template <typename Ops, bool subtract>
void addSubWide(const float* a, const float* b, float* dst, int n)
{
    auto singles = [&](int from, int to)
    {
        for (int i = from; i < to; ++i)
            writeAt(dst + i, addSubOne<subtract>(readAt(a + i), readAt(b + i)));
    };
    const int head = fourByteAligned(dst) ? elementsToByteBoundary(dst, 32) : n;
    if (n < head + 8)
    {
        singles(0, n);
        return;
    }
    singles(0, head);
    const int end = n - (n - head) % 8;
    for (int i = head; i < end; i += 8)
        Ops::storeU(dst + i, addSubVector<Ops, subtract>(Ops::loadU(a + i), Ops::loadU(b + i)));
    singles(end, n);
}

/** The three-operand entry: -8 for a null pointer, -6 for n <= 0, else the kernel and 0. */
template <void (*kernel)(const float*, const float*, float*, int)>
int threeOperandEntry(const float* a, const float* b, float* dst, int n)
{
    if (a == nullptr || b == nullptr || dst == nullptr)
        return statusNullPointer;
    if (n <= 0)
        return statusBadLength;
    kernel(a, b, dst, n);
    return statusOk;
}

/** The complex entry over a float entry: n complex values are 2n floats; the
    count is checked first, and 2^30 values or more leave the 32-bit range. */
template <int (*floats)(const float*, const float*, float*, int)>
int complexEntry(const float* a, const float* b, float* dst, int n)
{
    if (n <= 0 || n >= (1 << 30))
        return statusBadLength;
    return floats(a, b, dst, 2 * n);
}

} // namespace
} // namespace orvale::simd::kernels
