#pragma once

#include <emmintrin.h>

/** The 128-bit float lane vocabulary that the vector kernels, the FFT and the
    processor levels' kernels share: four float lanes, SSE and SSE2
    instructions only, so every build may use it.

    A template over the build's tag: each build declares an empty tag type in
    its own namespace and names its operations `Float128<ItsTag>` (or derives
    from it, adding what only it needs), so every build instantiates its own
    copy with its own instruction set and the linker can never hand an AVX
    copy to an SSE caller.
    @code
    namespace orvale::simd::sse3 { struct BuildTag {}; using Ops = lanes::Float128<BuildTag>; }
    @endcode

    Masks from the comparisons are all-ones or all-zeros lanes; the ordered
    comparisons give a clear mask for a NaN lane. */
namespace orvale::simd::lanes
{
template <typename BuildTag>
struct Float128
{
    using Vec = __m128;
    static constexpr int width = 4;
    static constexpr int alignment = 16; // bytes of an aligned load or store

    [[gnu::always_inline]] static Vec loadA(const float* p) { return _mm_load_ps(p); }
    [[gnu::always_inline]] static Vec loadU(const float* p) { return _mm_loadu_ps(p); }
    [[gnu::always_inline]] static void storeA(float* p, Vec v) { _mm_store_ps(p, v); }
    [[gnu::always_inline]] static void storeU(float* p, Vec v) { _mm_storeu_ps(p, v); }
    [[gnu::always_inline]] static Vec set1(float x) { return _mm_set1_ps(x); }
    [[gnu::always_inline]] static Vec zero() { return _mm_setzero_ps(); }

    [[gnu::always_inline]] static Vec add(Vec a, Vec b) { return _mm_add_ps(a, b); }
    [[gnu::always_inline]] static Vec sub(Vec a, Vec b) { return _mm_sub_ps(a, b); }
    [[gnu::always_inline]] static Vec mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }
    [[gnu::always_inline]] static Vec div(Vec a, Vec b) { return _mm_div_ps(a, b); }
    [[gnu::always_inline]] static Vec sqrtExact(Vec v) { return _mm_sqrt_ps(v); }
    /** The processor's reciprocal estimate (about 12 bits; makers differ). */
    [[gnu::always_inline]] static Vec rcpEstimate(Vec v) { return _mm_rcp_ps(v); }
    /** The processor's reciprocal-square-root estimate (about 12 bits; makers differ). */
    [[gnu::always_inline]] static Vec rsqrtEstimate(Vec v) { return _mm_rsqrt_ps(v); }
    /** a > b ? a : b per lane, so b wins for NaN in either (the instruction's rule). */
    [[gnu::always_inline]] static Vec max(Vec a, Vec b) { return _mm_max_ps(a, b); }
    /** a < b ? a : b per lane, so b wins for NaN in either. */
    [[gnu::always_inline]] static Vec min(Vec a, Vec b) { return _mm_min_ps(a, b); }

    [[gnu::always_inline]] static Vec andBits(Vec a, Vec b) { return _mm_and_ps(a, b); }
    /** ~a & b. */
    [[gnu::always_inline]] static Vec andNotBits(Vec a, Vec b) { return _mm_andnot_ps(a, b); }
    [[gnu::always_inline]] static Vec orBits(Vec a, Vec b) { return _mm_or_ps(a, b); }
    [[gnu::always_inline]] static Vec xorBits(Vec a, Vec b) { return _mm_xor_ps(a, b); }

    [[gnu::always_inline]] static Vec less(Vec a, Vec b) { return _mm_cmplt_ps(a, b); }
    [[gnu::always_inline]] static Vec lessEqual(Vec a, Vec b) { return _mm_cmple_ps(a, b); }
    [[gnu::always_inline]] static Vec equal(Vec a, Vec b) { return _mm_cmpeq_ps(a, b); }
    /** Bit i set when lane i of the mask is set. */
    [[gnu::always_inline]] static int maskBits(Vec m) { return _mm_movemask_ps(m); }

    /** Lanes 0, 2 of a then 0, 2 of b (the real parts of four complex values). */
    [[gnu::always_inline]] static Vec evenLanes(Vec a, Vec b)
    {
        return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    }
    /** Lanes 1, 3 of a then 1, 3 of b (the imaginary parts). */
    [[gnu::always_inline]] static Vec oddLanes(Vec a, Vec b)
    {
        return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
    /** a0, b0, a1, b1: the first halves of split parts back into pairs. */
    [[gnu::always_inline]] static Vec interleaveLow(Vec a, Vec b) { return _mm_unpacklo_ps(a, b); }
    /** a2, b2, a3, b3. */
    [[gnu::always_inline]] static Vec interleaveHigh(Vec a, Vec b) { return _mm_unpackhi_ps(a, b); }
    /** Lanes 1, 0, 3, 2: the two parts of each complex value exchanged. */
    [[gnu::always_inline]] static Vec swapPairs(Vec v)
    {
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
    }
};
} // namespace orvale::simd::lanes
