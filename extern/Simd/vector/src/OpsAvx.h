#pragma once

/** The AVX build's vector operations, for the kernel templates.

    Include only from translation units ending in Avx (compiled with -mavx,
    never with FMA). `Ops` has 8 float lanes, the width of the build's own
    loops; `Ops128` the 4-lane set (VEX-encoded here) for the kernels that are
    specified as the same 128-bit code in every build, such as the complex
    magnitude, and `Ops128Blend` that set with a blend select. The member
    names match Ops128, so a kernel written for any width compiles over all.
*/

#if !defined(__AVX__)
#error "OpsAvx.h belongs to the AVX build; include it only from files ending in Avx"
#endif

#include <SimdLanes/Float128.h>
#include <SimdLanes/Float256.h>
#include <cstring>
#include <immintrin.h>

namespace orvale::simd::avx
{

#include "Ops128.inc"

/** Ops128 with the blend that SSE4.1 brought, for the 128-bit kernels the
    SSE4.1 and AVX builds share (the threshold kernels); the SSE3 build's
    copies of those kernels keep Ops128's SSE2 select. */
struct Ops128Blend : Ops128
{
    /** m ? a : b per lane, for a mask m from a comparison. */
    static Vec select(Vec m, Vec a, Vec b) { return _mm_blendv_ps(b, a, m); }
};

/** 8 float lanes: the shared vocabulary and what the vector kernels add to it. */
struct Ops : lanes::Float256<BuildTag>
{
    static void storeStream(float* p, Vec v) { _mm256_stream_ps(p, v); }
    static float first(Vec v) { return _mm256_cvtss_f32(v); }

    static Vec fromBits(int bits) { return _mm256_castsi256_ps(_mm256_set1_epi32(bits)); }
    /** m ? a : b per lane, for a mask m from a comparison. Not a blend: without
        AVX2's 256-bit integer compares GCC rewrites a 256-bit blendv of a mask
        into one branch per lane. */
    static Vec select(Vec m, Vec a, Vec b) { return orBits(andBits(m, a), andNotBits(m, b)); }

    /** Stores only the lanes whose mask is set; the others are not written. */
    static void storeMasked(float* p, Vec m, Vec v)
    {
        _mm256_maskstore_ps(p, _mm256_castps_si256(m), v);
    }

    static float sqrtScalar(float x) { return Ops128::sqrtScalar(x); }
    static float divScalar(float a, float b) { return Ops128::divScalar(a, b); }

    // Reductions and searches.
    static Ops128::Vec lowHalf(Vec v) { return _mm256_castps256_ps128(v); }
    static Ops128::Vec highHalf(Vec v) { return _mm256_extractf128_ps(v, 1); }

    // Sine and cosine: 4 double lanes per half of the 8 float lanes.
    using DVec = __m256d;
    static Vec greater(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static DVec widenLow(Vec v) { return _mm256_cvtps_pd(lowHalf(v)); }
    static DVec widenHigh(Vec v) { return _mm256_cvtps_pd(highHalf(v)); }
    static Vec narrowPair(DVec lo, DVec hi)
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)),
                                    _mm256_cvtpd_ps(hi), 1);
    }
    static DVec dadd(DVec a, DVec b) { return _mm256_add_pd(a, b); }
    static DVec dsub(DVec a, DVec b) { return _mm256_sub_pd(a, b); }
    static DVec dmul(DVec a, DVec b) { return _mm256_mul_pd(a, b); }
    static DVec dset1(double x) { return _mm256_set1_pd(x); }
    static DVec dandBits(DVec a, DVec b) { return _mm256_and_pd(a, b); }
    static DVec dandNotBits(DVec a, DVec b) { return _mm256_andnot_pd(a, b); } // ~a & b
    static DVec dorBits(DVec a, DVec b) { return _mm256_or_pd(a, b); }
    static DVec dxorBits(DVec a, DVec b) { return _mm256_xor_pd(a, b); }
    /** d added to each lane's bit pattern as a 32-bit integer (through SSE2 halves). */
    static Vec addToBits(Vec v, int d)
    {
        const __m128i step = _mm_set1_epi32(d);
        const __m128i lo = _mm_add_epi32(_mm_castps_si128(lowHalf(v)), step);
        const __m128i hi = _mm_add_epi32(_mm_castps_si128(highHalf(v)), step);
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castsi128_ps(lo)),
                                    _mm_castsi128_ps(hi), 1);
    }
    /** The lowest bit of each lane's pattern moved to its sign bit, the rest cleared.
        AVX has no 256-bit integer shifts, so the halves go through SSE2. */
    static Vec lowBitToSign(Vec v)
    {
        const __m128i lo = _mm_slli_epi32(_mm_castps_si128(lowHalf(v)), 31);
        const __m128i hi = _mm_slli_epi32(_mm_castps_si128(highHalf(v)), 31);
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castsi128_ps(lo)),
                                    _mm_castsi128_ps(hi), 1);
    }
};

} // namespace orvale::simd::avx
