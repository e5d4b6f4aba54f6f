#pragma once

/** Products of interleaved complex floats, written once as 128-bit code for
    every build (the results agree bit for bit).

    For p = (pr, pi) from the first array and q = (qr, qi) from the second:
    real = pr qr - pi qi, imaginary = pi qr + pr qi, every product rounded
    to single precision before the difference or sum (no fused operations).
    Two complex values per vector: (pr qr, pi qr) and (pi qi, pr qi) are
    formed and combined by one alternating subtract/add; the remaining
    value goes through the same formula in scalar code.

    Traits: the 4-lane set of Ops128 (loadU, storeU, mul, duplicateEven,
    duplicateOdd, swapPairs, subAdd).
*/
namespace orvale::simd::kernels
{
namespace
{

/** dst[k] = p[k] q[k] for n complex values; dst may be p or q. */
template <typename Ops>
void complexMultiply(const float* p, const float* q, float* dst, long long n)
{
    using Vec = typename Ops::Vec;
    long long k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const Vec p0 = Ops::loadU(p + 2 * k), p1 = Ops::loadU(p + 2 * k + 4);
        const Vec q0 = Ops::loadU(q + 2 * k), q1 = Ops::loadU(q + 2 * k + 4);
        const Vec r0 = Ops::subAdd(Ops::mul(p0, Ops::duplicateEven(q0)),
                                   Ops::mul(Ops::swapPairs(p0), Ops::duplicateOdd(q0)));
        const Vec r1 = Ops::subAdd(Ops::mul(p1, Ops::duplicateEven(q1)),
                                   Ops::mul(Ops::swapPairs(p1), Ops::duplicateOdd(q1)));
        Ops::storeU(dst + 2 * k, r0);
        Ops::storeU(dst + 2 * k + 4, r1);
    }
    for (; k < n; ++k)
    {
        const float pr = p[2 * k], pi = p[2 * k + 1], qr = q[2 * k], qi = q[2 * k + 1];
        const float rr = pr * qr, ii = pi * qi, ir = pi * qr, ri = pr * qi;
        dst[2 * k] = rr - ii;
        dst[2 * k + 1] = ir + ri;
    }
}

/** The packed-spectrum product: element 0 (and 1 for even n) as reals, the
    rest as complex pairs through the build's in-place complex product
    (srcDst[k] = src[k] srcDst[k] over k complex values); n counts floats. */
template <void (*complexMulInPlace)(const float*, float*, int)>
void mulPackedSpectra(const float* src, float* srcDst, int n)
{
    srcDst[0] = srcDst[0] * src[0];
    int offset = 1;
    if (n % 2 == 0)
    {
        srcDst[1] = srcDst[1] * src[1];
        offset = 2;
    }
    const int pairs = (n - offset) / 2;
    if (pairs != 0)
        complexMulInPlace(src + offset, srcDst + offset, pairs);
}

} // namespace
} // namespace orvale::simd::kernels
