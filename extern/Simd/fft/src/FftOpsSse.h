#pragma once

#include <emmintrin.h>

/** Four-lane float operations of the FFT kernels, SSE and SSE2 only.

    A template over a build tag that each build's translation unit defines in
    its own unnamed namespace, so the SSE3 build, the SSE4.1 build and the AVX
    build (which uses it for its four-lane passes) each get their own copy,
    compiled with their own instruction set.
*/
namespace orvale::simd::fft
{
template <typename BuildTag>
struct SseFftOps
{
    using Vec = __m128;
    static constexpr int width = 4;

    static Vec loadA(const float* p) { return _mm_load_ps(p); }
    static Vec loadU(const float* p) { return _mm_loadu_ps(p); }
    static void storeA(float* p, Vec v) { _mm_store_ps(p, v); }
    static void storeU(float* p, Vec v) { _mm_storeu_ps(p, v); }
    static Vec set1(float x) { return _mm_set1_ps(x); }
    static Vec zero() { return _mm_setzero_ps(); }
    static Vec add(Vec a, Vec b) { return _mm_add_ps(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm_sub_ps(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }

    /** Lanes 0, 2, 4, 6 of the eight floats a, b (the real parts of four pairs). */
    static Vec evenLanes(Vec a, Vec b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)); }
    /** Lanes 1, 3, 5, 7 (the imaginary parts). */
    static Vec oddLanes(Vec a, Vec b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)); }
    /** The first four floats of re, im interleaved. */
    static Vec interleaveLow(Vec re, Vec im) { return _mm_unpacklo_ps(re, im); }
    /** The last four floats of re, im interleaved. */
    static Vec interleaveHigh(Vec re, Vec im) { return _mm_unpackhi_ps(re, im); }
    static Vec reverse(Vec v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
    /** Lanes 1, 0, 3, 2. */
    static Vec swapAdjacent(Vec v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }

    /** The processor's reciprocal-square-root estimate (about 12 bits). */
    static float rsqrtEstimate(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }

    /** Rows become columns. */
    static void transpose(Vec& a, Vec& b, Vec& c, Vec& d) { _MM_TRANSPOSE4_PS(a, b, c, d); }
};
} // namespace orvale::simd::fft
