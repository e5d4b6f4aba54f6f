#pragma once

#include "KernelAlignment.h"

#include <cstdint>

/** The SSE3 build's double-precision dot products: float data accumulated
    in double (every product of two floats is exact in double, only the
    additions round) and double data. Complex products are plain, never
    conjugated: (ar + i ai)(br + i bi). Nothing in the system calls them,
    so they are written lane by lane in scalar double code: the dealing
    below fixes every result, the vector form would only be faster.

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

struct ComplexSum
{
    double re = 0.0, im = 0.0;
    void add(double r, double i)
    {
        re = re + r;
        im = im + i;
    }
};

inline ComplexSum operator+(ComplexSum a, ComplexSum b)
{
    ComplexSum s;
    s.re = a.re + b.re;
    s.im = a.im + b.im;
    return s;
}

inline bool alignedTo(const void* p, std::uintptr_t bytes)
{
    return (reinterpret_cast<std::uintptr_t>(p) & (bytes - 1)) == 0;
}

inline double dotF32ToF64(const float* a, const float* b, int n)
{
    double p[2] = {0.0, 0.0}, q[2] = {0.0, 0.0};
    auto product = [&](int i) { return static_cast<double>(a[i]) * static_cast<double>(b[i]); };
    int i = 0;
    for (; n - i >= 6; i += 6)
        for (int j = 0; j < 2; ++j)
        {
            p[j] = p[j] + product(i + j);
            q[j] = q[j] + product(i + 2 + j);
            p[j] = p[j] + product(i + 4 + j);
        }
    for (; i < n; ++i)
        q[0] = q[0] + product(i);
    return (p[0] + q[0]) + (p[1] + q[1]);
}

/** a real, b complex (interleaved); out receives real then imaginary. */
inline void dotF32C32ToC64(const float* a, const float* b, int n, double* out)
{
    ComplexSum p, q;
    auto deal = [&](ComplexSum& s, int i)
    {
        const double x = a[i];
        s.add(x * static_cast<double>(b[2 * i]), x * static_cast<double>(b[2 * i + 1]));
    };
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
    const ComplexSum s = p + q;
    out[0] = s.re;
    out[1] = s.im;
}

/** Both complex (interleaved), of float or double parts; in element order. */
template <typename T>
void dotComplexInOrder(const T* a, const T* b, int n, double* out)
{
    ComplexSum s, t;
    for (int i = 0; i < n; ++i)
    {
        const double br = b[2 * i], bi = b[2 * i + 1];
        s.add(static_cast<double>(a[2 * i]) * br, static_cast<double>(a[2 * i]) * bi);
        t.add(static_cast<double>(a[2 * i + 1]) * br, static_cast<double>(a[2 * i + 1]) * bi);
    }
    out[0] = s.re - t.im;
    out[1] = s.im + t.re;
}

inline double dotF64(const double* a, const double* b, int n)
{
    double acc[4][2] = {};
    int i = 0;
    auto blocksOfEight = [&]()
    {
        for (; n - i >= 8; i += 8)
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 2; ++j)
                    acc[k][j] = acc[k][j] + a[i + 2 * k + j] * b[i + 2 * k + j];
        for (; n - i >= 2; i += 2)
            for (int j = 0; j < 2; ++j)
                acc[0][j] = acc[0][j] + a[i + j] * b[i + j];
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
            acc[0][0] = acc[0][0] + a[i] * b[i];
        if (alignedTo(a + i, 16))
            blocksOfEight();
        else
            for (; n - i >= 6; i += 6)
                for (int k = 0; k < 3; ++k)
                    for (int j = 0; j < 2; ++j)
                        acc[k][j] = acc[k][j] + a[i + 2 * k + j] * b[i + 2 * k + j];
    }
    for (; i < n; ++i)
        acc[0][0] = acc[0][0] + a[i] * b[i];
    double w[2];
    for (int j = 0; j < 2; ++j)
        w[j] = (acc[0][j] + acc[1][j]) + (acc[2][j] + acc[3][j]);
    return w[0] + w[1];
}

/** a real (double), b complex (double, interleaved). */
inline void dotF64C64(const double* a, const double* b, int n, double* out)
{
    ComplexSum acc[4];
    auto deal = [&](int k, int i) { acc[k].add(a[i] * b[2 * i], a[i] * b[2 * i + 1]); };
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
    const ComplexSum s = (acc[0] + acc[1]) + (acc[2] + acc[3]);
    out[0] = s.re;
    out[1] = s.im;
}

} // namespace
} // namespace orvale::simd::kernels
