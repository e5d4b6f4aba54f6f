#pragma once

/* The SSE2 build's float vector operations, shared by the tracker's kernels of
   that build (decoder and network). Included only by translation units
   compiled for the x86-64 baseline (SSE2): the struct lives in each includer's anonymous namespace,
   so no copy compiled for one instruction set can stand in for another's. */

#include "PendrelDecoderKernels.h"

#include <emmintrin.h>

namespace orvale
{
namespace
{

struct PendrelFloatOpsSse2
{
    using Vec = __m128;
    static constexpr int width = 4;
    static Vec loadU(const float* p) noexcept { return _mm_loadu_ps(p); }
    static void storeU(float* p, Vec v) noexcept { _mm_storeu_ps(p, v); }
    static Vec add(Vec a, Vec b) noexcept { return _mm_add_ps(a, b); }
    static Vec mul(Vec a, Vec b) noexcept { return _mm_mul_ps(a, b); }
    static Vec set1(float x) noexcept { return _mm_set1_ps(x); }
    static Vec min(Vec a, Vec b) noexcept { return _mm_min_ps(a, b); }
    static Vec max(Vec a, Vec b) noexcept { return _mm_max_ps(a, b); }
    static Vec greater(Vec a, Vec b) noexcept { return _mm_cmpgt_ps(a, b); }
    static Vec greaterOrEqual(Vec a, Vec b) noexcept { return _mm_cmpge_ps(a, b); }
    static unsigned maskBits(Vec mask) noexcept
    {
        return static_cast<unsigned>(_mm_movemask_ps(mask));
    }
    static float minLane(Vec v) noexcept
    {
        v = _mm_min_ps(v, _mm_movehl_ps(v, v));
        v = _mm_min_ss(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
        return _mm_cvtss_f32(v);
    }
    static Vec select(Vec mask, Vec a, Vec b) noexcept
    {
        return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    }
    static Vec keepNormal(Vec v) noexcept
    {
        return _mm_and_ps(_mm_cmpge_ps(v, _mm_set1_ps(smallestNormalScore)), v);
    }
    static float sum(Vec v) noexcept
    {
        v = _mm_add_ps(v, _mm_movehl_ps(v, v));
        v = _mm_add_ss(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
        return _mm_cvtss_f32(v);
    }
};

} // namespace
} // namespace orvale
