#pragma once

#include <cstdint>
#include <cstring>

/** The SSE3 build's float-accumulating complex dot products, over the
    4-lane set Ops128 (duplicateEven, duplicateOdd, mul, add, loadU,
    storeU, zero). Products are plain, never conjugated; every product and
    addition is rounded to float, so the dealing below fixes every bit.
    An accumulator holds two complex slots: lanes 0-1 slot 0, lanes 2-3
    slot 1.

    - dotF32C32 (a real, b complex): accumulators X and Y. When b is 8- but
      not 16-byte aligned the first element goes to X slot 0. Then pairs of
      neighbours (first to slot 0, second to slot 1), a[i] (br, bi) each:
      blocks of 12 elements whose six pairs go to X, Y, X, Y, X, Y when b is
      16-byte aligned and a 4-byte aligned, else blocks of 6 whose three
      pairs go to X, Y, X. The rest, one at a time, to X slot 0. T = X + Y;
      the result is T slot 0 + T slot 1.
    - dotC32 (both complex): P collects (ar br, ar bi), Q (ai br, ai bi).
      When neither array is 16-byte aligned but one is 8-byte aligned, the
      first element goes to slot 0 alone. Then pairs, first to slot 0 and
      second to slot 1; a last single to slot 0. Per slot real =
      P.rr - Q.ii, imaginary = P.ri + Q.ir; the result is slot 0 + slot 1.
*/
namespace orvale::simd::kernels
{
namespace
{

inline bool addressAligned(const void* p, std::uintptr_t bytes)
{
    return (reinterpret_cast<std::uintptr_t>(p) & (bytes - 1)) == 0;
}

/** count (1 or 2) complex values from p into the first slots, zeros after. */
template <typename Ops>
typename Ops::Vec loadComplex(const float* p, int count)
{
    alignas(16) float v[4] = {0, 0, 0, 0};
    std::memcpy(v, p, sizeof(float) * 2 * static_cast<size_t>(count));
    return Ops::loadU(v);
}

/** count (1 or 2) reals from p, each repeated for the two parts of its slot. */
template <typename Ops>
typename Ops::Vec loadRealPairs(const float* p, int count)
{
    float x[2] = {0, 0};
    std::memcpy(x, p, sizeof(float) * static_cast<size_t>(count));
    alignas(16) float v[4] = {x[0], x[0], x[1], x[1]};
    return Ops::loadU(v);
}

template <typename Ops>
void slotSum(typename Ops::Vec t, float* out)
{
    alignas(16) float lanes[4];
    Ops::storeU(lanes, t);
    out[0] = lanes[0] + lanes[2];
    out[1] = lanes[1] + lanes[3];
}

template <typename Ops>
void dotRealComplexFloat(const float* a, const float* b, int n, float* out)
{
    using Vec = typename Ops::Vec;
    Vec x = Ops::zero(), y = Ops::zero();
    auto addPair = [&](Vec& acc, int i, int count)
    {
        acc = Ops::add(
            acc, Ops::mul(loadRealPairs<Ops>(a + i, count), loadComplex<Ops>(b + 2 * i, count)));
    };
    int i = 0;
    if (n > 0 && addressAligned(b, 8) && !addressAligned(b, 16))
        addPair(x, i++, 1);
    const bool twelve = addressAligned(b + 2 * i, 16) && addressAligned(a + i, 4);
    const int block = twelve ? 12 : 6;
    for (; n - i >= block; i += block)
        for (int p = 0; p < block / 2; ++p)
            addPair(p % 2 == 0 ? x : y, i + 2 * p, 2);
    for (; i < n; ++i)
        addPair(x, i, 1);
    slotSum<Ops>(Ops::add(x, y), out);
}

template <typename Ops>
void dotComplexFloat(const float* a, const float* b, int n, float* out)
{
    using Vec = typename Ops::Vec;
    Vec p = Ops::zero(), q = Ops::zero();
    auto add = [&](int i, int count)
    {
        const Vec va = loadComplex<Ops>(a + 2 * i, count);
        const Vec vb = loadComplex<Ops>(b + 2 * i, count);
        p = Ops::add(p, Ops::mul(Ops::duplicateEven(va), vb));
        q = Ops::add(q, Ops::mul(Ops::duplicateOdd(va), vb));
    };
    int i = 0;
    if (n > 0 && !addressAligned(a, 16) && !addressAligned(b, 16) &&
        (addressAligned(a, 8) || addressAligned(b, 8)))
        add(i++, 1);
    for (; n - i >= 2; i += 2)
        add(i, 2);
    if (i < n)
        add(i, 1);
    alignas(16) float pl[4], ql[4];
    Ops::storeU(pl, p);
    Ops::storeU(ql, q);
    out[0] = (pl[0] - ql[1]) + (pl[2] - ql[3]);
    out[1] = (pl[1] + ql[0]) + (pl[3] + ql[2]);
}

} // namespace
} // namespace orvale::simd::kernels
