#include "MagnitudeKernel.h"

#include <Simd/SimdMagnitude.h>
#include <Simd/SimdStatus.h>

#include <emmintrin.h>

// The SSE3 build's complex magnitude. It needs nothing beyond SSE and SSE2,
// the x86-64 baseline, because the foundation's containers run it on every
// processor regardless of the level the vector-operation table chose.

namespace orvale::simd::sse3
{
namespace
{

struct Ops
{
    using Vec = __m128;
    static Vec loadA(const float* p) { return _mm_load_ps(p); }
    static Vec loadU(const float* p) { return _mm_loadu_ps(p); }
    static void storeA(float* p, Vec v) { _mm_store_ps(p, v); }
    static void storeU(float* p, Vec v) { _mm_storeu_ps(p, v); }
    static Vec set1(float x) { return _mm_set1_ps(x); }
    static float first(Vec v) { return _mm_cvtss_f32(v); }
    static Vec add(Vec a, Vec b) { return _mm_add_ps(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm_sub_ps(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }
    static Vec evenLanes(Vec a, Vec b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)); }
    static Vec oddLanes(Vec a, Vec b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)); }
    static Vec rsqrtEstimate(Vec v) { return _mm_rsqrt_ps(v); }
    static Vec sqrtExact(Vec v) { return _mm_sqrt_ps(v); }
    static bool allInside(Vec s, Vec low, Vec high)
    {
        // Ordered comparisons: a NaN lane fails both.
        return _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(s, low), _mm_cmplt_ps(s, high))) == 15;
    }
    static int equalMask(Vec a, Vec b) { return _mm_movemask_ps(_mm_cmpeq_ps(a, b)); }
    static float wideMagnitude(float re, float im)
    {
        const __m128d r = _mm_cvtss_sd(_mm_setzero_pd(), _mm_set_ss(re));
        const __m128d i = _mm_cvtss_sd(_mm_setzero_pd(), _mm_set_ss(im));
        const __m128d s = _mm_add_sd(_mm_mul_sd(r, r), _mm_mul_sd(i, i));
        return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_sqrt_sd(s, s)));
    }
};

} // namespace

void magnitudeFloatSse3(const float* src, float* dst, int n)
{
    kernels::magnitudeFloat<Ops>(src, dst, n);
}

} // namespace orvale::simd::sse3

int simdMagnitudeSse3(const float* src, float* dst, int n)
{
    if (src == nullptr || dst == nullptr)
        return statusNullPointer;
    if (n <= 0)
        return statusBadLength;
    orvale::simd::sse3::magnitudeFloatSse3(src, dst, n);
    return statusOk;
}
