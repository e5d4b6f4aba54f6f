#include "LevelKernels.h"

#include <emmintrin.h>

// The kernels of levels 3 to 5.
namespace orvale::levels::sse2
{
namespace
{
#include "WrapPhaseKernel.h"

struct Ops
{
    using Vec = __m128;
    static constexpr int width = 4;
    static Vec load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, Vec v) { _mm_storeu_ps(p, v); }
    static Vec set1(float x) { return _mm_set1_ps(x); }
    static Vec add(Vec a, Vec b) { return _mm_add_ps(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }

    // SSE2 has no rounding instruction. Below 2^23 in magnitude the truncated
    // integer, less one where it lies above v, is the floor; the sign of v is
    // put back so that -0.0 stays -0.0 (every other result below 0 is <= -1
    // and has it already). At 2^23 and beyond, and for infinities and NaN, v
    // is its own floor.
    static Vec floor(Vec v)
    {
        const Vec signBit = _mm_set1_ps(-0.0f);
        const Vec magnitude = _mm_andnot_ps(signBit, v);
        const Vec small = _mm_cmplt_ps(magnitude, _mm_set1_ps(8388608.0f));
        const Vec truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
        const Vec above = _mm_cmpgt_ps(truncated, v);
        Vec f = _mm_sub_ps(truncated, _mm_and_ps(above, _mm_set1_ps(1.0f)));
        f = _mm_or_ps(f, _mm_and_ps(v, signBit));
        return _mm_or_ps(_mm_and_ps(small, f), _mm_andnot_ps(small, v));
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
        const __m128 va = _mm_loadu_ps(a + 2 * k);  // ar0 ai0 ar1 ai1
        const __m128 vb = _mm_loadu_ps(b + 2 * k);  // br0 bi0 br1 bi1
        const __m128 straight = _mm_mul_ps(va, vb); // ar*br, ai*bi
        const __m128 crossed =
            _mm_mul_ps(va, _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(2, 3, 0, 1))); // ar*bi, ai*br
        // firsts = ar*br of both bins, then ar*bi of both; seconds the partners.
        const __m128 firsts = _mm_shuffle_ps(straight, crossed, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 seconds = _mm_shuffle_ps(straight, crossed, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 differences = _mm_sub_ps(firsts, seconds); // re0 re1 . .
        const __m128 sums = _mm_add_ps(firsts, seconds);        // . . im0 im1
        const __m128 reIm = _mm_shuffle_ps(differences, sums, _MM_SHUFFLE(3, 2, 1, 0));
        const __m128 interleaved = _mm_shuffle_ps(reIm, reIm, _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_ps(dst + 2 * k, _mm_add_ps(_mm_loadu_ps(dst + 2 * k), interleaved));
    }
    for (; k < nBins; ++k)
    {
        const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
        dst[2 * k] = dst[2 * k] + (ar * br - ai * bi);
        dst[2 * k + 1] = dst[2 * k + 1] + (ar * bi + ai * br);
    }
}
} // namespace orvale::levels::sse2
