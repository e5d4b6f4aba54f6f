#pragma once

#include <immintrin.h>

/** The 256-bit float lane vocabulary that the AVX builds of the vector
    kernels, the FFT and the processor levels' kernels share: eight float
    lanes, AVX instructions (never FMA). Include it only from translation
    units compiled for AVX. A template over the build's tag, as Float128.h
    explains. */
namespace orvale::simd::lanes
{
template <typename BuildTag>
struct Float256
{
    using Vec = __m256;
    static constexpr int width = 8;
    static constexpr int alignment = 32; // bytes of an aligned load or store

    [[gnu::always_inline]] static Vec loadA(const float* p) { return _mm256_load_ps(p); }
    [[gnu::always_inline]] static Vec loadU(const float* p) { return _mm256_loadu_ps(p); }
    [[gnu::always_inline]] static void storeA(float* p, Vec v) { _mm256_store_ps(p, v); }
    [[gnu::always_inline]] static void storeU(float* p, Vec v) { _mm256_storeu_ps(p, v); }
    [[gnu::always_inline]] static Vec set1(float x) { return _mm256_set1_ps(x); }
    [[gnu::always_inline]] static Vec zero() { return _mm256_setzero_ps(); }

    [[gnu::always_inline]] static Vec add(Vec a, Vec b) { return _mm256_add_ps(a, b); }
    [[gnu::always_inline]] static Vec sub(Vec a, Vec b) { return _mm256_sub_ps(a, b); }
    [[gnu::always_inline]] static Vec mul(Vec a, Vec b) { return _mm256_mul_ps(a, b); }
    [[gnu::always_inline]] static Vec div(Vec a, Vec b) { return _mm256_div_ps(a, b); }
    [[gnu::always_inline]] static Vec sqrtExact(Vec v) { return _mm256_sqrt_ps(v); }
    /** The processor's reciprocal estimate (about 12 bits; makers differ). */
    [[gnu::always_inline]] static Vec rcpEstimate(Vec v) { return _mm256_rcp_ps(v); }
    /** The processor's reciprocal-square-root estimate (about 12 bits; makers differ). */
    [[gnu::always_inline]] static Vec rsqrtEstimate(Vec v) { return _mm256_rsqrt_ps(v); }
    /** a > b ? a : b per lane, so b wins for NaN in either (the instruction's rule). */
    [[gnu::always_inline]] static Vec max(Vec a, Vec b) { return _mm256_max_ps(a, b); }
    /** a < b ? a : b per lane, so b wins for NaN in either. */
    [[gnu::always_inline]] static Vec min(Vec a, Vec b) { return _mm256_min_ps(a, b); }

    [[gnu::always_inline]] static Vec andBits(Vec a, Vec b) { return _mm256_and_ps(a, b); }
    /** ~a & b. */
    [[gnu::always_inline]] static Vec andNotBits(Vec a, Vec b) { return _mm256_andnot_ps(a, b); }
    [[gnu::always_inline]] static Vec orBits(Vec a, Vec b) { return _mm256_or_ps(a, b); }
    [[gnu::always_inline]] static Vec xorBits(Vec a, Vec b) { return _mm256_xor_ps(a, b); }

    // Ordered, non-signalling comparisons: a NaN lane gives a clear mask.
    [[gnu::always_inline]] static Vec less(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    [[gnu::always_inline]] static Vec lessEqual(Vec a, Vec b)
    {
        return _mm256_cmp_ps(a, b, _CMP_LE_OQ);
    }
    [[gnu::always_inline]] static Vec equal(Vec a, Vec b)
    {
        return _mm256_cmp_ps(a, b, _CMP_EQ_OQ);
    }
    /** Bit i set when lane i of the mask is set. */
    [[gnu::always_inline]] static int maskBits(Vec m) { return _mm256_movemask_ps(m); }
};
} // namespace orvale::simd::lanes
