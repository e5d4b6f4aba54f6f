#pragma once

#include "ElementAccess.h"
#include "ElementwiseLoop.h"

#include <Simd/SimdStatus.h>

/** Three-operand float addition and subtraction, dst[i] = a[i] + b[i] or
    dst[i] = b[i] - a[i] (the second operand minus the first), and the
    checked entries over them, written once for every build.

    One float operation per element, so the path never changes a result.
    Both run the element loop (ElementwiseLoop.h), its head and tail through
    the same vector rule as the body.
    - addSubNarrow (the SSE builds, 4 lanes): whole vectors from dst's
      16-byte boundary, two per turn, aligned stores when dst is a multiple
      of 4 bytes. Beyond 10922 blocks of eight (three arrays of just under
      1 MiB) they use non-temporal stores so a large result does not push
      the cache out.
    - addSubWide (the AVX build, 8 lanes): whole vectors from dst's 32-byte
      boundary, unaligned stores.
*/
namespace orvale::simd::kernels
{
namespace
{

constexpr int streamingBlocks = 10922;

/** dst = a + b or b - a over the element loop, `unroll` vectors per turn. */
template <typename Ops, bool subtract, int unroll>
void addSubLoop(const float* a, const float* b, float* dst, int n, int head, Stores stores)
{
    elementwiseLoop<FloatLanes<Ops>, unroll, Stores::streaming>(
        n, head, stores,
        [&](const auto& at)
        {
            const typename Ops::Vec x = at.read(a), y = at.read(b);
            at.write(dst, subtract ? Ops::sub(y, x) : Ops::add(x, y));
        });
}

template <typename Ops, bool subtract>
void addSubNarrow(const float* a, const float* b, float* dst, int n)
{
    const bool aligned = fourByteAligned(dst);
    const int head = headOf<FloatLanes<Ops>>(dst, 16);
    const bool streaming = aligned && (n - head) / 8 > streamingBlocks;
    addSubLoop<Ops, subtract, 2>(a, b, dst, n, head,
                                 streaming ? Stores::streaming
                                 : aligned ? Stores::aligned
                                           : Stores::unaligned);
    if (streaming)
        Ops::storeFence();
}

template <typename Ops, bool subtract>
void addSubWide(const float* a, const float* b, float* dst, int n)
{
    addSubLoop<Ops, subtract, 1>(a, b, dst, n, headOf<FloatLanes<Ops>>(dst, 32), Stores::unaligned);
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
