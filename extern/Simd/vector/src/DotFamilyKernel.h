#pragma once

#include "ElementAccess.h"

#include <cstdint>

/** The SSE3 build's double-precision dot products: float data accumulated
    in double (every product of two floats is exact in double, only the
    additions round) and double data. Complex products are plain, never
    conjugated: (ar + i ai)(br + i bi). Nothing in the system calls them.
    They run on two-lane vectors of the build's LanesF64 (a complex sum is
    one vector, real lane first); the dealing below fixes every result.

    Each kernel fixes how products are dealt to partial sums and how those
    are combined, which decides the last bits:
    - dotF32ToF64: P and Q of two lanes; groups of 6 deal pairs to P, Q, P;
      the last n mod 6 products to Q lane 0; (P0 + Q0) + (P1 + Q1).
    - dotF32C32ToC64: complex sums P and Q; the first element to P when a
      is 4 modulo 8; groups of 4 deal elements 0, 2 to P and 1, 3 to Q; the
      rest to Q; P + Q.
    - dotC32ToC64, dotC64: S = sum ar (br, bi) and T = sum ai (br, bi) in
      element order; real S.r - T.i, imaginary S.i + T.r.
    - dotF64: four accumulators A0..A3 of two lanes. Both arrays 16-byte
      aligned: blocks of 8, element 2k + j to Ak lane j, the remaining pairs
      to A0, a last single to A0 lane 0. Otherwise the roles swap when b is
      not 8-byte aligned and a is; single products to A0 lane 0 while b is
      not 16-byte aligned (all of them when neither is 8-byte aligned); then
      blocks of 8 as above when a is aligned too, else blocks of 6, pairs to
      A0, A1, A2, and the rest singly to A0 lane 0. W = (A0 + A1) + (A2 + A3);
      W0 + W1.
    - dotF64C64: complex A0..A3; b 16-byte aligned: groups of 4, element k
      to Ak; otherwise groups of 3, elements 0 and 2 to A2, 1 to A3; the
      rest to A0; (A0 + A1) + (A2 + A3).
*/
namespace orvale::simd::kernels
{
namespace
{

inline bool alignedTo(const void* p, std::uintptr_t bytes)
{
    return (reinterpret_cast<std::uintptr_t>(p) & (bytes - 1)) == 0;
}

/** acc with x added to lane 0 alone. */
template <typename L>
typename L::Vec addToLane0(typename L::Vec acc, double x)
{
    return L::pair(L::lane0(acc) + x, L::lane1(acc));
}

/** The two floats at p widened to double. */
template <typename L>
typename L::Vec widenPair(const float* p)
{
    return L::pair(static_cast<double>(p[0]), static_cast<double>(p[1]));
}

template <typename L>
double dotF32ToF64(const float* a, const float* b, int n)
{
    using Vec = typename L::Vec;
    Vec p = L::zero(), q = L::zero();
    // Every product of two floats is exact in double.
    auto product = [&](int i) { return L::mul(widenPair<L>(a + i), widenPair<L>(b + i)); };
    int i = 0;
    for (; n - i >= 6; i += 6)
    {
        p = L::add(p, product(i));
        q = L::add(q, product(i + 2));
        p = L::add(p, product(i + 4));
    }
    for (; i < n; ++i)
        q = addToLane0<L>(q, static_cast<double>(a[i]) * static_cast<double>(b[i]));
    return (L::lane0(p) + L::lane0(q)) + (L::lane1(p) + L::lane1(q));
}

/** a real, b complex (interleaved); out receives real then imaginary. */
template <typename L>
void dotF32C32ToC64(const float* a, const float* b, int n, double* out)
{
    using Vec = typename L::Vec;
    Vec p = L::zero(), q = L::zero(); // (re, im) sums
    auto deal = [&](Vec& s, int i)
    { s = L::add(s, L::mul(L::set1(static_cast<double>(a[i])), widenPair<L>(b + 2 * i))); };
    int i = 0;
    if ((reinterpret_cast<std::uintptr_t>(a) & 7) == 4)
        deal(p, i++);
    for (; n - i >= 4; i += 4)
    {
        deal(p, i);
        deal(q, i + 1);
        deal(p, i + 2);
        deal(q, i + 3);
    }
    for (; i < n; ++i)
        deal(q, i);
    L::store(out, L::add(p, q));
}

/** (re, im) of the complex at p, widened to double. */
template <typename L>
typename L::Vec complexAt(const float* p)
{
    return widenPair<L>(p);
}

template <typename L>
typename L::Vec complexAt(const double* p)
{
    return L::load(p);
}

/** Both complex (interleaved), of float or double parts; in element order. */
template <typename L, typename T>
void dotComplexInOrder(const T* a, const T* b, int n, double* out)
{
    using Vec = typename L::Vec;
    Vec s = L::zero(), t = L::zero(); // sums of ar (br, bi) and ai (br, bi)
    for (int i = 0; i < n; ++i)
    {
        const Vec bv = complexAt<L>(b + 2 * i);
        s = L::add(s, L::mul(L::set1(static_cast<double>(a[2 * i])), bv));
        t = L::add(t, L::mul(L::set1(static_cast<double>(a[2 * i + 1])), bv));
    }
    out[0] = L::lane0(s) - L::lane1(t);
    out[1] = L::lane1(s) + L::lane0(t);
}

template <typename L>
double dotF64(const double* a, const double* b, int n)
{
    using Vec = typename L::Vec;
    Vec acc[4] = {L::zero(), L::zero(), L::zero(), L::zero()};
    int i = 0;
    auto product = [&](int k) { return L::mul(L::load(a + k), L::load(b + k)); };
    auto blocksOfEight = [&]()
    {
        for (; n - i >= 8; i += 8)
            for (int k = 0; k < 4; ++k)
                acc[k] = L::add(acc[k], product(i + 2 * k));
        for (; n - i >= 2; i += 2)
            acc[0] = L::add(acc[0], product(i));
    };
    if (alignedTo(a, 16) && alignedTo(b, 16))
        blocksOfEight();
    else
    {
        if (!alignedTo(b, 8) && alignedTo(a, 8))
        {
            const double* t = a;
            a = b;
            b = t;
        }
        for (; i < n && !alignedTo(b + i, 16); ++i)
            acc[0] = addToLane0<L>(acc[0], a[i] * b[i]);
        if (alignedTo(a + i, 16))
            blocksOfEight();
        else
            for (; n - i >= 6; i += 6)
                for (int k = 0; k < 3; ++k)
                    acc[k] = L::add(acc[k], product(i + 2 * k));
    }
    for (; i < n; ++i)
        acc[0] = addToLane0<L>(acc[0], a[i] * b[i]);
    const Vec w = L::add(L::add(acc[0], acc[1]), L::add(acc[2], acc[3]));
    return L::lane0(w) + L::lane1(w);
}

/** a real (double), b complex (double, interleaved). */
template <typename L>
void dotF64C64(const double* a, const double* b, int n, double* out)
{
    using Vec = typename L::Vec;
    Vec acc[4] = {L::zero(), L::zero(), L::zero(), L::zero()};
    auto deal = [&](int k, int i)
    { acc[k] = L::add(acc[k], L::mul(L::set1(a[i]), L::load(b + 2 * i))); };
    int i = 0;
    if (alignedTo(b, 16))
        for (; n - i >= 4; i += 4)
            for (int k = 0; k < 4; ++k)
                deal(k, i + k);
    else
        for (; n - i >= 3; i += 3)
        {
            deal(2, i);
            deal(3, i + 1);
            deal(2, i + 2);
        }
    for (; i < n; ++i)
        deal(0, i);
    L::store(out, L::add(L::add(acc[0], acc[1]), L::add(acc[2], acc[3])));
}

} // namespace
} // namespace orvale::simd::kernels
