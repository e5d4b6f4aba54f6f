#include "LevelKernels.h"

#include <SimdLanes/Float128.h>

#include <emmintrin.h>

// The kernels of levels 3 to 5.
namespace orvale::levels::sse2
{
namespace
{
#include "WrapPhaseKernel.h"

struct BuildTag
{
};

struct Ops : simd::lanes::Float128<BuildTag>
{
    // SSE2 has no rounding instruction. Below 2^23 in magnitude the truncated
    // integer, less one where it lies above v, is the floor; the sign of v is
    // put back so that -0.0 stays -0.0 (every other result below 0 is <= -1
    // and has it already). At 2^23 and beyond, and for infinities and NaN, v
    // is its own floor.
    static Vec floor(Vec v)
    {
        const Vec signBit = set1(-0.0f);
        const Vec magnitude = andNotBits(signBit, v);
        const Vec small = less(magnitude, set1(8388608.0f));
        const Vec truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
        const Vec above = less(v, truncated);
        Vec f = sub(truncated, andBits(above, set1(1.0f)));
        f = orBits(f, andBits(v, signBit));
        return orBits(andBits(small, f), andNotBits(small, v));
    }
};
} // namespace

void wrapPhase(float* out, const float* in, int n)
{
    for (int i = wrapphase::blocks<Ops>(out, in, n); i < n; ++i)
        wrapphase::single<Ops>(out + i, in + i);
}

void complexMulAdd(float* dst, const float* a, const float* b, int nBins)
{
    if (nBins <= 0)
        return;
    dst[0] = dst[0] + a[0] * b[0];
    dst[1] = dst[1] + a[1] * b[1];
    if (nBins == 1)
        return;
    // Bin 1 alone, so that the pairs of bins that follow start at float 4.
    {
        const float ar = a[2], ai = a[3], br = b[2], bi = b[3];
        dst[2] = dst[2] + (ar * br - ai * bi);
        dst[3] = dst[3] + (ar * bi + ai * br);
    }
    int k = 2;
    for (; k + 2 <= nBins; k += 2)
    {
        using Vec = Ops::Vec;
        const Vec va = Ops::loadU(a + 2 * k);                 // ar0 ai0 ar1 ai1
        const Vec vb = Ops::loadU(b + 2 * k);                 // br0 bi0 br1 bi1
        const Vec straight = Ops::mul(va, vb);                // ar*br, ai*bi
        const Vec crossed = Ops::mul(va, Ops::swapPairs(vb)); // ar*bi, ai*br
        // firsts = ar*br of both bins, then ar*bi of both; seconds the partners.
        const Vec firsts = Ops::evenLanes(straight, crossed);
        const Vec seconds = Ops::oddLanes(straight, crossed);
        const Vec differences = Ops::sub(firsts, seconds); // re0 re1 . .
        const Vec sums = Ops::add(firsts, seconds);        // . . im0 im1
        const Vec reIm = _mm_shuffle_ps(differences, sums, _MM_SHUFFLE(3, 2, 1, 0));
        const Vec interleaved = _mm_shuffle_ps(reIm, reIm, _MM_SHUFFLE(3, 1, 2, 0));
        Ops::storeU(dst + 2 * k, Ops::add(Ops::loadU(dst + 2 * k), interleaved));
    }
    for (; k < nBins; ++k)
    {
        const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
        dst[2 * k] = dst[2 * k] + (ar * br - ai * bi);
        dst[2 * k + 1] = dst[2 * k + 1] + (ar * bi + ai * br);
    }
}
} // namespace orvale::levels::sse2
