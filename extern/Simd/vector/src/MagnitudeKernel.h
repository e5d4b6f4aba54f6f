#pragma once

#include <cstdint>

/** The interleaved float complex-magnitude kernel, written once for every build.

    Each build instantiates magnitudeFloat() with the Ops128 of its own
    operations header (OpsSse3.h, OpsSse41.h, OpsAvx.h), a type in the build's
    own namespace, so that no instantiation compiled under a wider instruction
    set can reach another build's callers. The code is 128-bit in every build,
    which keeps the three builds' results bit-identical. The traits supply
    4-lane float vectors (this is the subset the kernel uses):

    @code
    struct Ops
    {
        using Vec = ...;                        // 4 floats
        static Vec loadA (const float*);        // 16-byte aligned load
        static Vec loadU (const float*);
        static void storeA (float*, Vec);       // 16-byte aligned store
        static void storeU (float*, Vec);
        static Vec set1 (float);
        static float first (Vec);               // lane 0
        static Vec add (Vec, Vec), sub (Vec, Vec), mul (Vec, Vec);
        static Vec evenLanes (Vec a, Vec b);    // a0 a2 b0 b2
        static Vec oddLanes (Vec a, Vec b);     // a1 a3 b1 b3
        static Vec rsqrtEstimate (Vec);
        static Vec sqrtExact (Vec);
        static bool allInside (Vec s, Vec low, Vec high); // low < s < high in every lane
        static int equalMask (Vec a, Vec b);    // bit i set when lane i is equal
        static float wideMagnitude (float re, float im);  // in double precision
    };
    @endcode

    The rule: the sum s = re*re + im*im is formed in single precision. Values
    before dst reaches a 16-byte boundary are taken one at a time; then blocks
    of 8 values follow, and a final short block is padded with copies of its
    own values. A block (or a single leading value) whose sums are all normal
    and finite takes the reciprocal-square-root estimate with one
    Newton-Raphson step; otherwise the whole block takes the exact square root.
    Tiny sums would lose the estimate's accuracy or give infinity, zero sums
    would give NaN, so they must not reach it. Sums that overflow to infinity
    are recomputed in double precision, which keeps finite magnitudes up to
    the float range finite.
*/
namespace orvale::simd::kernels
{

/** Smallest normal float (FLT_MIN), written as a constant so the kernel needs no <cfloat>. */
constexpr float smallestNormalFloat = 1.17549435e-38f;

/** One Newton-Raphson step on the reciprocal-square-root estimate. */
template <typename Ops>
typename Ops::Vec magnitudeEstimate(typename Ops::Vec s)
{
    const typename Ops::Vec r = Ops::rsqrtEstimate(s);
    const typename Ops::Vec x = Ops::mul(s, r);
    const typename Ops::Vec y = Ops::mul(r, x);
    return Ops::mul(Ops::mul(x, Ops::set1(-0.5f)), Ops::sub(y, Ops::set1(3.0f)));
}

/** Sums of squares of four interleaved values held in two vectors. */
template <typename Ops>
typename Ops::Vec sumsOfSquares(typename Ops::Vec a, typename Ops::Vec b)
{
    const typename Ops::Vec aa = Ops::mul(a, a);
    const typename Ops::Vec bb = Ops::mul(b, b);
    return Ops::add(Ops::evenLanes(aa, bb), Ops::oddLanes(aa, bb));
}

template <typename Ops>
float leadingMagnitude(const float* value)
{
    const float s = value[0] * value[0] + value[1] * value[1];
    if (s < smallestNormalFloat || s != s)
        return Ops::first(Ops::sqrtExact(Ops::set1(s)));
    if (s > 3.40282347e38f) // overflowed
        return Ops::wideMagnitude(value[0], value[1]);
    return Ops::first(magnitudeEstimate<Ops>(Ops::set1(s)));
}

/** Eight values from src (16 floats) into dst (8 floats). */
template <typename Ops, bool alignedLoad, bool alignedStore>
void magnitudeBlock(const float* src, float* dst)
{
    using Vec = typename Ops::Vec;
    const Vec a0 = alignedLoad ? Ops::loadA(src) : Ops::loadU(src);
    const Vec a1 = alignedLoad ? Ops::loadA(src + 4) : Ops::loadU(src + 4);
    const Vec a2 = alignedLoad ? Ops::loadA(src + 8) : Ops::loadU(src + 8);
    const Vec a3 = alignedLoad ? Ops::loadA(src + 12) : Ops::loadU(src + 12);
    const Vec s0 = sumsOfSquares<Ops>(a0, a1);
    const Vec s1 = sumsOfSquares<Ops>(a2, a3);

    const Vec low = Ops::set1(smallestNormalFloat);
    const Vec infinity = Ops::set1(__builtin_inff());
    const bool estimate = Ops::allInside(s0, low, infinity) && Ops::allInside(s1, low, infinity);
    const Vec m0 = estimate ? magnitudeEstimate<Ops>(s0) : Ops::sqrtExact(s0);
    const Vec m1 = estimate ? magnitudeEstimate<Ops>(s1) : Ops::sqrtExact(s1);
    if (alignedStore)
    {
        Ops::storeA(dst, m0);
        Ops::storeA(dst + 4, m1);
    }
    else
    {
        Ops::storeU(dst, m0);
        Ops::storeU(dst + 4, m1);
    }
    if (!estimate)
    {
        const int overflowed = Ops::equalMask(s0, infinity) | (Ops::equalMask(s1, infinity) << 4);
        for (int k = 0; k < 8; ++k)
        {
            if ((overflowed >> k) & 1)
                dst[k] = Ops::wideMagnitude(src[2 * k], src[2 * k + 1]);
        }
    }
}

template <typename Ops, bool alignedLoad, bool alignedStore>
void magnitudeBlocks(const float* src, float* dst, int blocks)
{
    for (int b = 0; b < blocks; ++b)
        magnitudeBlock<Ops, alignedLoad, alignedStore>(src + 16 * b, dst + 8 * b);
}

/** dst[k] = |src[2k] + i src[2k+1]| for k < n, by the block rule above. n >= 0. */
template <typename Ops>
void magnitudeFloat(const float* src, float* dst, int n)
{
    int k = 0;
    while (k < n && (reinterpret_cast<std::uintptr_t>(dst + k) & 12) != 0)
    {
        dst[k] = leadingMagnitude<Ops>(src + 2 * k);
        ++k;
    }

    // Every block advances 64 input and 32 output bytes, so the alignment
    // found at the first block holds for all. dst can still be unaligned here
    // only when it is not even 4-byte aligned.
    const int blocks = (n - k) / 8;
    const bool srcAligned = (reinterpret_cast<std::uintptr_t>(src + 2 * k) & 15) == 0;
    const bool dstAligned = (reinterpret_cast<std::uintptr_t>(dst + k) & 15) == 0;
    if (srcAligned && dstAligned)
        magnitudeBlocks<Ops, true, true>(src + 2 * k, dst + k, blocks);
    else if (dstAligned)
        magnitudeBlocks<Ops, false, true>(src + 2 * k, dst + k, blocks);
    else
        magnitudeBlocks<Ops, false, false>(src + 2 * k, dst + k, blocks);
    k += 8 * blocks;

    const int rest = n - k;
    if (rest > 0)
    {
        // Padding with the block's own values keeps the all-or-nothing test
        // about these values alone.
        alignas(16) float in[16];
        alignas(16) float out[8];
        for (int j = 0; j < 8; ++j)
        {
            const int from = k + j % rest;
            in[2 * j] = src[2 * from];
            in[2 * j + 1] = src[2 * from + 1];
        }
        magnitudeBlock<Ops, true, true>(in, out);
        for (int j = 0; j < rest; ++j)
            dst[k + j] = out[j];
    }
}

} // namespace orvale::simd::kernels
