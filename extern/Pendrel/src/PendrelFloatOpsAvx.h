#pragma once

/* The AVX build's float vector operations, shared by the tracker's kernels of
   that build (decoder and network). Included only by translation units
   compiled for AVX: the struct lives in each includer's anonymous namespace,
   so no copy compiled for one instruction set can stand in for another's. */

#include "PendrelDecoderKernels.h"

#include <immintrin.h>

namespace orvale
{
namespace
{

struct PendrelFloatOpsAvx
{
    using Vec = __m256;
    static constexpr int width = 8;
    static Vec loadU(const float* p) noexcept { return _mm256_loadu_ps(p); }
    static void storeU(float* p, Vec v) noexcept { _mm256_storeu_ps(p, v); }
    static Vec add(Vec a, Vec b) noexcept { return _mm256_add_ps(a, b); }
    static Vec mul(Vec a, Vec b) noexcept { return _mm256_mul_ps(a, b); }
    static Vec set1(float x) noexcept { return _mm256_set1_ps(x); }
    static Vec min(Vec a, Vec b) noexcept { return _mm256_min_ps(a, b); }
    static Vec max(Vec a, Vec b) noexcept { return _mm256_max_ps(a, b); }
    static Vec greater(Vec a, Vec b) noexcept { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static Vec greaterOrEqual(Vec a, Vec b) noexcept { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
    static unsigned maskBits(Vec mask) noexcept
    {
        return static_cast<unsigned>(_mm256_movemask_ps(mask));
    }
    static float minLane(Vec v) noexcept
    {
        __m128 m = _mm_min_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
        m = _mm_min_ps(m, _mm_movehl_ps(m, m));
        m = _mm_min_ss(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1)));
        return _mm_cvtss_f32(m);
    }
    // Spelled with and/andnot/or: g++ 12 turns blendv on a compare's result into
    // a lane-by-lane branch.
    static Vec select(Vec mask, Vec a, Vec b) noexcept
    {
        return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
    }
    static Vec keepNormal(Vec v) noexcept
    {
        const Vec low = _mm256_set1_ps(smallestNormalScore);
        return _mm256_and_ps(_mm256_cmp_ps(v, low, _CMP_GE_OQ), v);
    }
    static float sum(Vec v) noexcept
    {
        __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
        s = _mm_add_ps(s, _mm_movehl_ps(s, s));
        s = _mm_add_ss(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(1, 1, 1, 1)));
        return _mm_cvtss_f32(s);
    }
};

} // namespace
} // namespace orvale
