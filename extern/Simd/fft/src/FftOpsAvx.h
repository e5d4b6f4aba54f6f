#pragma once

#include <immintrin.h>

/** Eight-lane float operations of the FFT kernels, AVX (no AVX2, no FMA).

    A template over the AVX build's tag, like SseFftOps, so its code is only
    ever emitted in the AVX translation unit. Lane moves across the two
    128-bit halves take a permute2f128, as AVX has no full-width permute.
*/
namespace orvale::simd::fft
{
template <typename BuildTag>
struct AvxFftOps
{
    using Vec = __m256;
    static constexpr int width = 8;

    [[gnu::always_inline]] static Vec loadA(const float* p) { return _mm256_load_ps(p); }
    [[gnu::always_inline]] static Vec loadU(const float* p) { return _mm256_loadu_ps(p); }
    [[gnu::always_inline]] static void storeA(float* p, Vec v) { _mm256_store_ps(p, v); }
    [[gnu::always_inline]] static void storeU(float* p, Vec v) { _mm256_storeu_ps(p, v); }
    [[gnu::always_inline]] static Vec set1(float x) { return _mm256_set1_ps(x); }
    [[gnu::always_inline]] static Vec zero() { return _mm256_setzero_ps(); }
    [[gnu::always_inline]] static Vec add(Vec a, Vec b) { return _mm256_add_ps(a, b); }
    [[gnu::always_inline]] static Vec sub(Vec a, Vec b) { return _mm256_sub_ps(a, b); }
    [[gnu::always_inline]] static Vec mul(Vec a, Vec b) { return _mm256_mul_ps(a, b); }

    /** Lanes 0, 2, .. 14 of the sixteen floats a, b. */
    [[gnu::always_inline]] static Vec evenLanes(Vec a, Vec b)
    {
        const Vec low = _mm256_permute2f128_ps(a, b, 0x20);
        const Vec high = _mm256_permute2f128_ps(a, b, 0x31);
        return _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    }
    /** Lanes 1, 3, .. 15. */
    [[gnu::always_inline]] static Vec oddLanes(Vec a, Vec b)
    {
        const Vec low = _mm256_permute2f128_ps(a, b, 0x20);
        const Vec high = _mm256_permute2f128_ps(a, b, 0x31);
        return _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    }
    /** The first eight floats of re, im interleaved. */
    [[gnu::always_inline]] static Vec interleaveLow(Vec re, Vec im)
    {
        return _mm256_permute2f128_ps(_mm256_unpacklo_ps(re, im), _mm256_unpackhi_ps(re, im), 0x20);
    }
    /** The last eight floats of re, im interleaved. */
    [[gnu::always_inline]] static Vec interleaveHigh(Vec re, Vec im)
    {
        return _mm256_permute2f128_ps(_mm256_unpacklo_ps(re, im), _mm256_unpackhi_ps(re, im), 0x31);
    }
    [[gnu::always_inline]] static Vec reverse(Vec v)
    {
        const Vec halves = _mm256_permute2f128_ps(v, v, 0x01);
        return _mm256_shuffle_ps(halves, halves, _MM_SHUFFLE(0, 1, 2, 3));
    }
    /** Lanes 1, 0, 3, 2, 5, 4, 7, 6. */
    [[gnu::always_inline]] static Vec swapAdjacent(Vec v)
    {
        return _mm256_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
    }
};
} // namespace orvale::simd::fft
