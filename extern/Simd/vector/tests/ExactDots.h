#pragma once

/** The dot products the dot entries compute, over n elements (pairs
    (re, im) interleaved for the complex ones), summed in T: with integer
    data small enough for T every sum is exact, the reference the entries
    must equal. */
namespace simdtest
{

template <typename T>
struct Dots
{
    T real = 0;                     // a[i] b[i]
    T mixedRe = 0, mixedIm = 0;     // real a[i] times complex b[i]
    T complexRe = 0, complexIm = 0; // complex a[i] times complex b[i]
};

/** a and b hold 2n elements at least. */
template <typename T, typename A, typename B>
Dots<T> dotsOf(const A* a, const B* b, int n)
{
    Dots<T> d;
    for (int i = 0; i < n; ++i)
    {
        const T x = static_cast<T>(a[i]);
        const T ar = static_cast<T>(a[2 * i]), ai = static_cast<T>(a[2 * i + 1]);
        const T br = static_cast<T>(b[2 * i]), bi = static_cast<T>(b[2 * i + 1]);
        d.real += x * static_cast<T>(b[i]);
        d.mixedRe += x * br;
        d.mixedIm += x * bi;
        d.complexRe += ar * br - ai * bi;
        d.complexIm += ar * bi + ai * br;
    }
    return d;
}

} // namespace simdtest
