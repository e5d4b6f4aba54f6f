#pragma once

#include "LaneSums.h"
#include "NormKernel.h"

#include <cstdint>

/** The float dot product and sum of squares, written once as 128-bit code
    for every build (the AVX, SSE4.1 and SSE3 results agree bit for bit).

    Every product and every addition is rounded to single precision (no fused
    multiply-add), so the order in which products reach the partial sums
    decides the last bits; it is fixed as follows.

    Dot product:
    - n <= 15: two running sums E (even elements) and O (odd elements), an
      odd last product added to O; the result is O + E.
    - n >= 16: sixteen partial sums, accumulators V0..V3 of four lanes. When
      the arrays are not both 16-byte aligned, the roles of a and b may swap
      so that b is 4-byte aligned, and single products go to V0 lane 0 until
      b reaches a 16-byte boundary (all of them when it never does). Then
      blocks of 16: element 4k+j of a block to Vk lane j. The remaining pairs
      go to V0 lanes 0 and 1, a last single to V0 lane 0. W = (V0 + V1) +
      (V2 + V3) per lane; the result is (W1 + W3) + (W0 + W2).

    Sum of squares: accumulators A and B of four lanes. A head of h = 1..3
    elements up to the 16-byte boundary (only when n > h): two to A lanes 0
    and 1 when h >= 2, then one to A lane 0 when h is odd. Blocks of 8: the
    first four to A, the last four to B. Tail: four to A, then two to A lanes
    0 and 1, then one to A lane 0. C = A + B; the result is (C1 + C3) + (C0 + C2).

    Traits: the 4-lane set of Ops128 (loadU, set1, zero, add, mul, storeU).
*/
namespace orvale::simd::kernels
{
namespace
{

template <typename Ops>
float combineSixteen(typename Ops::Vec v0, typename Ops::Vec v1, typename Ops::Vec v2,
                     typename Ops::Vec v3)
{
    const typename Ops::Vec w = Ops::add(Ops::add(v0, v1), Ops::add(v2, v3));
    return (lane<Ops>(w, 1) + lane<Ops>(w, 3)) + (lane<Ops>(w, 0) + lane<Ops>(w, 2));
}

template <typename Ops>
float dotFloat(const float* a, const float* b, long long n)
{
    using Vec = typename Ops::Vec;
    if (n <= 15)
    {
        float even = 0.0f, odd = 0.0f;
        long long i = 0;
        for (; i + 1 < n; i += 2)
        {
            even = even + a[i] * b[i];
            odd = odd + a[i + 1] * b[i + 1];
        }
        if (i < n)
            odd = odd + a[i] * b[i];
        return odd + even;
    }

    auto address = [](const float* p) { return reinterpret_cast<std::uintptr_t>(p); };
    Vec v0 = Ops::zero(), v1 = v0, v2 = v0, v3 = v0;
    float headSum = 0.0f; // V0 lane 0 while the head runs
    if (((address(a) | address(b)) & 15) != 0)
    {
        if ((address(b) & 3) != 0 && (address(a) & 3) == 0)
        {
            const float* t = a;
            a = b;
            b = t;
        }
        while (n > 0 && (address(b) & 15) != 0)
        {
            headSum = headSum + *a++ * *b++;
            --n;
        }
    }
    v0 = Ops::add(v0, addFirstLanes<Ops>(Ops::zero(), &headSum, 1));
    for (; n >= 16; n -= 16, a += 16, b += 16)
    {
        v0 = Ops::add(v0, Ops::mul(Ops::loadU(a), Ops::loadU(b)));
        v1 = Ops::add(v1, Ops::mul(Ops::loadU(a + 4), Ops::loadU(b + 4)));
        v2 = Ops::add(v2, Ops::mul(Ops::loadU(a + 8), Ops::loadU(b + 8)));
        v3 = Ops::add(v3, Ops::mul(Ops::loadU(a + 12), Ops::loadU(b + 12)));
    }
    for (; n >= 2; n -= 2, a += 2, b += 2)
    {
        const float pair[2] = {a[0] * b[0], a[1] * b[1]};
        v0 = addFirstLanes<Ops>(v0, pair, 2);
    }
    if (n == 1)
    {
        const float single = a[0] * b[0];
        v0 = addFirstLanes<Ops>(v0, &single, 1);
    }
    return combineSixteen<Ops>(v0, v1, v2, v3);
}

/** The sum of squares of the norm family (NormKernel.h), in the order above. */
template <typename Ops>
float sumSquaresFloat(const float* x, long long n)
{
    return normFloat<Ops, NormKind::sumSquares>(x, nullptr, n);
}

} // namespace
} // namespace orvale::simd::kernels
