#pragma once

#include <SimdLanes/Float256.h>

#include <immintrin.h>

/** Eight-lane float operations of the FFT kernels, AVX (no AVX2, no FMA).

    A template over the AVX build's tag, like SseFftOps, so its code is only
    ever emitted in the AVX translation unit. Lane moves across the two
    128-bit halves take a permute2f128, as AVX has no full-width permute.
*/
namespace orvale::simd::fft
{
template <typename BuildTag>
struct AvxFftOps : lanes::Float256<BuildTag>
{
    using Base = lanes::Float256<BuildTag>;
    using typename Base::Vec;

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
    // Deinterleaving within each 128-bit half leaves the pairs in lane order
    // lanePosition; reinterleaving undoes it, so the split step and the first
    // pass need no lane moves across the halves.
    static constexpr int lanePosition[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    [[gnu::always_inline]] static Vec deinterleaveRe(Vec a, Vec b)
    {
        return _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    }
    [[gnu::always_inline]] static Vec deinterleaveIm(Vec a, Vec b)
    {
        return _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
    [[gnu::always_inline]] static Vec reinterleaveLow(Vec re, Vec im)
    {
        return _mm256_unpacklo_ps(re, im);
    }
    [[gnu::always_inline]] static Vec reinterleaveHigh(Vec re, Vec im)
    {
        return _mm256_unpackhi_ps(re, im);
    }
    /** Lane l receives the lane that holds the mirror partner of l's bin: in
        lanePosition order that is the full reversal. */
    [[gnu::always_inline]] static Vec mirror(Vec v) { return reverse(v); }
    /** A 4x4 transpose within each 128-bit half. */
    [[gnu::always_inline]] static void transposeQuads(Vec& a, Vec& b, Vec& c, Vec& d)
    {
        const Vec t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpacklo_ps(c, d);
        const Vec t2 = _mm256_unpackhi_ps(a, b), t3 = _mm256_unpackhi_ps(c, d);
        a = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        b = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        c = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        d = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }
    /** Stores lanes 4h .. 4h+3 (16-byte aligned). */
    [[gnu::always_inline]] static void storeQuad(float* p, Vec v, int h)
    {
        _mm_store_ps(p, h == 0 ? _mm256_castps256_ps128(v) : _mm256_extractf128_ps(v, 1));
    }
    /** Four floats from low, four from high (both 16-byte aligned). */
    [[gnu::always_inline]] static Vec loadHalves(const float* low, const float* high)
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(low)), _mm_load_ps(high), 1);
    }
    /** The four floats at p in both halves. */
    [[gnu::always_inline]] static Vec broadcastHalf(const float* p)
    {
        return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(p));
    }
    /** Low halves of a and b. */
    [[gnu::always_inline]] static Vec joinLow(Vec a, Vec b)
    {
        return _mm256_permute2f128_ps(a, b, 0x20);
    }
    /** High halves of a and b. */
    [[gnu::always_inline]] static Vec joinHigh(Vec a, Vec b)
    {
        return _mm256_permute2f128_ps(a, b, 0x31);
    }

    /** Lanes 1, 0, 3, 2, 5, 4, 7, 6. */
    [[gnu::always_inline]] static Vec swapAdjacent(Vec v)
    {
        return _mm256_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
    }

    // The small complex kernels hold four complex values per vector.
    /** Eight floats from two unaligned 16-byte halves. */
    [[gnu::always_inline]] static Vec loadHalvesU(const float* p)
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 4),
                                    1);
    }
    /** Eight floats as two unaligned 16-byte halves. */
    [[gnu::always_inline]] static void storeHalvesU(float* p, Vec v)
    {
        _mm_storeu_ps(p, _mm256_castps256_ps128(v));
        _mm_storeu_ps(p + 4, _mm256_extractf128_ps(v, 1));
    }
    /** The first complex value (lanes 0, 1) of keep, the others of v. */
    [[gnu::always_inline]] static Vec keepFirstPair(Vec v, Vec keep)
    {
        return _mm256_blend_ps(v, keep, 0x03);
    }
    /** A 4 x 4 transpose of complex values (lane pairs): pairs are matched
        inside each 16-byte half, then the halves are exchanged. */
    [[gnu::always_inline]] static void transposePairs(Vec& a, Vec& b, Vec& c, Vec& d)
    {
        const Vec ab0 = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0));
        const Vec ab1 = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2));
        const Vec cd0 = _mm256_shuffle_ps(c, d, _MM_SHUFFLE(1, 0, 1, 0));
        const Vec cd1 = _mm256_shuffle_ps(c, d, _MM_SHUFFLE(3, 2, 3, 2));
        a = _mm256_permute2f128_ps(ab0, cd0, 0x20);
        b = _mm256_permute2f128_ps(ab1, cd1, 0x20);
        c = _mm256_permute2f128_ps(ab0, cd0, 0x31);
        d = _mm256_permute2f128_ps(ab1, cd1, 0x31);
    }
};
} // namespace orvale::simd::fft
