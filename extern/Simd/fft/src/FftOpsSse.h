#pragma once

#include <SimdLanes/Float128.h>

#include <emmintrin.h>

/** Four-lane float operations of the FFT kernels, in SSE and SSE2
    instructions, so every build may use them.

    A template over a build tag that each build's translation unit defines in
    its own unnamed namespace, so the SSE3 build, the SSE4.1 build and the AVX
    build (which uses it for its four-lane passes) each get their own copy,
    compiled with their own instruction set.
*/
namespace orvale::simd::fft
{
template <typename BuildTag>
struct SseFftOps : lanes::Float128<BuildTag>
{
    using Base = lanes::Float128<BuildTag>;
    using Base::evenLanes;
    using Base::interleaveHigh;
    using Base::interleaveLow;
    using Base::oddLanes;
    using typename Base::Vec;

    [[gnu::always_inline]] static Vec reverse(Vec v)
    {
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
    }
    /** Lanes 1, 0, 3, 2. */
    [[gnu::always_inline]] static Vec swapAdjacent(Vec v)
    {
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
    }

    // The split step and the first pass deinterleave into lane order
    // lanePosition; four lanes keep the natural order.
    static constexpr int lanePosition[4] = {0, 1, 2, 3};
    [[gnu::always_inline]] static Vec deinterleaveRe(Vec a, Vec b) { return evenLanes(a, b); }
    [[gnu::always_inline]] static Vec deinterleaveIm(Vec a, Vec b) { return oddLanes(a, b); }
    [[gnu::always_inline]] static Vec reinterleaveLow(Vec re, Vec im)
    {
        return interleaveLow(re, im);
    }
    [[gnu::always_inline]] static Vec reinterleaveHigh(Vec re, Vec im)
    {
        return interleaveHigh(re, im);
    }
    /** Lane l receives the lane that holds the mirror partner of l's bin. */
    [[gnu::always_inline]] static Vec mirror(Vec v) { return reverse(v); }
    /** A 4x4 transpose within each group of four lanes (here: all of them). */
    [[gnu::always_inline]] static void transposeQuads(Vec& a, Vec& b, Vec& c, Vec& d)
    {
        transpose(a, b, c, d);
    }
    /** Stores lanes 4h .. 4h+3 (16-byte aligned). */
    [[gnu::always_inline]] static void storeQuad(float* p, Vec v, int /*h*/) { _mm_store_ps(p, v); }

    // The small complex kernels hold two complex values per vector.
    /** The small kernels' unaligned access: a four-lane vector is one half. */
    [[gnu::always_inline]] static Vec loadHalvesU(const float* p) { return Base::loadU(p); }
    [[gnu::always_inline]] static void storeHalvesU(float* p, Vec v) { Base::storeU(p, v); }
    /** The first complex value (lanes 0, 1) of keep, the other of v. */
    [[gnu::always_inline]] static Vec keepFirstPair(Vec v, Vec keep)
    {
        return _mm_castpd_ps(_mm_move_sd(_mm_castps_pd(v), _mm_castps_pd(keep)));
    }
    /** A 2 x 2 transpose of complex values (lane pairs). */
    [[gnu::always_inline]] static void transposePairs(Vec& a, Vec& b)
    {
        const Vec low = _mm_movelh_ps(a, b);
        b = _mm_movehl_ps(b, a);
        a = low;
    }

    /** The processor's reciprocal-square-root estimate (about 12 bits). */
    [[gnu::always_inline]] static float rsqrtEstimate(float x)
    {
        return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    }

    /** Rows become columns. */
    [[gnu::always_inline]] static void transpose(Vec& a, Vec& b, Vec& c, Vec& d)
    {
        _MM_TRANSPOSE4_PS(a, b, c, d);
    }
};
} // namespace orvale::simd::fft
