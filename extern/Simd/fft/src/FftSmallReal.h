#pragma once

#include "FftSmallComplex.h"

/** The straight-line real FFT kernels of orders 0 to 5, written once for
    every build.

    A forward kernel turns N = 2^m real floats into the PackedSpectrum of N
    floats; an inverse kernel turns a PackedSpectrum into N times the signal.
    The kernels are scalar code with a fixed evaluation order and no
    contraction, so every build gives the same bits; the groupings of orders
    0 to 4 are the ones the AVX build was specified with (the SSE builds'
    description differs from it at most in the sign of a zero).

    A scaled kernel multiplies each first-stage sum and difference by the
    scale right after forming it (order 1: its two results), so s = 1 and
    powers of two give exactly s times the unscaled bits. Every input is read
    before the first store, so src may be dst. The kernels check nothing.

    Order 5 is never reached by the entries (they run it as a complex kernel
    of order 4 and the split step); it is built from the order-4 real kernel
    for the even bins and a 16-point complex kernel for the odd ones, both in
    the SSE builds' style, so that it too gives the same bits everywhere.
    Everything is a template over the build, so each build keeps its own code.
*/
namespace orvale::simd::fft
{
/** The cosines and sines of the multiples of pi/16 the order-5 kernels use,
    each the float nearest the exact value. */
struct SixteenthTurns
{
    static constexpr float c4 = 0.70710677f;   // 0x3F3504F3
    static constexpr float c8 = 0.9238795f;    // 0x3F6C835E
    static constexpr float s8 = 0.38268343f;   // 0x3EC3EF15
    static constexpr float c16 = 0.98078525f;  // 0x3F7B14BE
    static constexpr float s16 = 0.19509032f;  // 0x3E47C5C2
    static constexpr float c316 = 0.8314696f;  // 0x3F54DB31
    static constexpr float s316 = 0.55557024f; // 0x3F0E39DA
    static constexpr float r2 = 1.4142135f;    // 0x3FB504F3, 2 cos(pi/4)

    /** cos(pi n / 16) for n = 0 .. 15. */
    static constexpr float cosine[16] = {1.0f, c16,  c8,  c316,  c4,  s316,  s8,  s16,
                                         0.0f, -s16, -s8, -s316, -c4, -c316, -c8, -c16};
    /** sin(pi n / 16) for n = 0 .. 15. */
    static constexpr float sine[16] = {0.0f, s16, s8, s316, c4, c316, c8, c16,
                                       1.0f, c16, c8, c316, c4, s316, s8, s16};
};

/** The body of a real kernel; s is read by the scaled twins only. */
template <typename Build, int order, bool inverse, bool scaled>
ORV_FFT_INLINE void smallRealBody(const float* src, float* dst, float s)
{
    using K = SixteenthTurns;
    const auto sc = [s](float v) ORV_FFT_LAMBDA_INLINE { return scaled ? v * s : v; };
    if constexpr (order == 0)
        dst[0] = sc(src[0]);
    else if constexpr (order == 1)
    {
        const float x0 = src[0], x1 = src[1];
        dst[0] = sc(x0 + x1);
        dst[1] = sc(x0 - x1);
    }
    else if constexpr (order == 2 && !inverse)
    {
        const float a = sc(src[0] + src[2]), b = sc(src[1] + src[3]);
        const float c = sc(src[0] - src[2]), d = sc(src[3] - src[1]);
        dst[0] = a + b;
        dst[1] = a - b;
        dst[2] = c;
        dst[3] = d;
    }
    else if constexpr (order == 2)
    {
        const float e = sc(src[0] + src[1]), f = sc(src[0] - src[1]);
        const float g = sc(src[2] + src[2]), h = sc(src[3] + src[3]);
        dst[0] = e + g;
        dst[1] = f - h;
        dst[2] = e - g;
        dst[3] = f + h;
    }
    else if constexpr (order == 3 && !inverse)
    {
        float a[4], b[4];
        for (int n = 0; n < 4; ++n)
        {
            a[n] = sc(src[n] + src[n + 4]);
            b[n] = sc(src[n] - src[n + 4]);
        }
        const float p = a[0] + a[2], q = a[1] + a[3];
        const float t = (b[1] - b[3]) * K::c4;
        const float u = (b[1] + b[3]) * -K::c4;
        dst[0] = p + q;
        dst[1] = p - q;
        dst[4] = a[0] - a[2];
        dst[5] = 0.0f - (a[1] - a[3]);
        dst[2] = b[0] + t;
        dst[6] = b[0] - t;
        dst[3] = u - b[2];
        dst[7] = b[2] + u;
    }
    else if constexpr (order == 3)
    {
        const float e = sc(src[0] + src[1]), f = sc(src[0] - src[1]);
        const float g = sc(src[4] + src[4]), h = sc(src[5] + src[5]);
        const float p = sc(src[2] + src[6]), q = sc(src[2] - src[6]);
        const float r = sc(src[3] + src[7]), t = sc(src[3] - src[7]);
        const float bigA = e + g, bigB = e - g, bigC = f - h, bigD = f + h;
        const float v = (q - r) * K::r2, w = (q + r) * -K::r2;
        dst[0] = bigA + (p + p);
        dst[4] = bigA - (p + p);
        dst[2] = bigB - (t + t);
        dst[6] = bigB + (t + t);
        dst[1] = bigC + v;
        dst[5] = bigC - v;
        dst[3] = bigD + w;
        dst[7] = bigD - w;
    }
    else if constexpr (order == 4 && !inverse)
    {
        float a[8], b[4], c[8];
        for (int n = 0; n < 8; ++n)
            a[n] = sc(src[n] + src[n + 8]);
        for (int n = 0; n < 4; ++n)
            b[n] = sc(src[n] - src[n + 8]);
        for (int n = 4; n < 8; ++n)
            c[n] = sc(src[n + 8] - src[n]);

        const float bigA = a[0] + a[4], bigB = a[2] + a[6], bigC = a[1] + a[5], bigD = a[3] + a[7];
        const float e = a[0] - a[4], f = a[2] - a[6], g = a[1] - a[5], h = a[3] - a[7];
        const float p = g * K::c4 - h * K::c4, q = h * -K::c4 - g * K::c4;
        const float k = (b[2] + c[6]) * K::c4, l = (c[6] - b[2]) * K::c4;
        const float m1 = b[1] * K::c8 + c[5] * K::s8, m2 = b[3] * K::s8 + c[7] * K::c8;
        const float m3 = c[5] * K::c8 - b[1] * K::s8, m4 = c[7] * K::s8 - b[3] * K::c8;

        dst[0] = (bigA + bigB) + (bigC + bigD);
        dst[1] = (bigA + bigB) - (bigC + bigD);
        dst[8] = bigA - bigB;
        dst[9] = bigD - bigC;
        dst[4] = p + e;
        dst[5] = q - f;
        dst[12] = e - p;
        dst[13] = q + f;
        dst[2] = (b[0] + k) + (m1 + m2);
        dst[3] = (c[4] + l) + (m3 + m4);
        dst[14] = (b[0] + k) - (m1 + m2);
        dst[15] = (m3 + m4) - (c[4] + l);
        dst[6] = (b[0] - k) - (m3 - m4);
        dst[7] = (m2 - m1) - (c[4] - l);
        dst[10] = (b[0] - k) + (m3 - m4);
        dst[11] = (m2 - m1) + (c[4] - l);
    }
    else if constexpr (order == 4)
    {
        // R(k) = src[2k], I(k) = src[2k + 1]; index 0 of P, Q, S, T is unused.
        const float e = sc(src[0] + src[1]), f = sc(src[0] - src[1]);
        const float g = sc(src[8] + src[8]), h = sc(src[9] + src[9]);
        float bigP[4], bigQ[4], bigS[4], bigT[4];
        for (int k = 1; k < 4; ++k)
        {
            bigP[k] = sc(src[2 * k] + src[2 * (8 - k)]);
            bigQ[k] = sc(src[2 * k] - src[2 * (8 - k)]);
            bigS[k] = sc(src[2 * k + 1] + src[2 * (8 - k) + 1]);
            bigT[k] = sc(src[2 * k + 1] - src[2 * (8 - k) + 1]);
        }
        const float a1 = (e + g) + (bigP[2] + bigP[2]), a2 = (e + g) - (bigP[2] + bigP[2]);
        const float p = bigP[1] + bigP[3], t = bigT[1] - bigT[3];
        const float b1 = (e - g) - (bigT[2] + bigT[2]), b2 = (e - g) + (bigT[2] + bigT[2]);
        const float z = ((bigP[1] - bigP[3]) - (bigT[1] + bigT[3])) * K::c4;
        const float z2 = ((bigP[1] - bigP[3]) + (bigT[1] + bigT[3])) * K::c4;
        const float u = (bigQ[2] - bigS[2]) * K::r2, v = (bigQ[2] + bigS[2]) * K::r2;
        const float w1 = (bigQ[1] - bigS[3]) * K::c8 - (bigS[1] - bigQ[3]) * K::s8;
        const float w2 = (bigS[1] - bigQ[3]) * K::c8 + (bigQ[1] - bigS[3]) * K::s8;
        const float w3 = (bigQ[1] + bigS[3]) * K::s8 - (bigS[1] + bigQ[3]) * K::c8;
        const float w4 = (bigS[1] + bigQ[3]) * K::s8 + (bigQ[1] + bigS[3]) * K::c8;
        const float f1 = f - h, f2 = f + h;

        dst[0] = a1 + (p + p);
        dst[8] = a1 - (p + p);
        dst[4] = a2 - (t + t);
        dst[12] = a2 + (t + t);
        dst[2] = b1 + (z + z);
        dst[10] = b1 - (z + z);
        dst[6] = b2 - (z2 + z2);
        dst[14] = b2 + (z2 + z2);
        dst[1] = (f1 + u) + (w1 + w1);
        dst[9] = (f1 + u) - (w1 + w1);
        dst[5] = (f1 - u) - (w2 + w2);
        dst[13] = (f1 - u) + (w2 + w2);
        dst[3] = (f2 - v) + (w3 + w3);
        dst[11] = (f2 - v) - (w3 + w3);
        dst[7] = (f2 + v) - (w4 + w4);
        dst[15] = (f2 + v) + (w4 + w4);
    }
    else if constexpr (order == 5 && !inverse)
    {
        // Even bins: the 16-point real transform of the sums. Odd bins: the
        // differences turned by e^(-i pi n / 16), then a 16-point complex
        // transform whose outputs 0 .. 7 are the bins 1, 3, .. 15.
        float sums[16], even[16];
        Complex turned[16], odd[16];
        for (int n = 0; n < 16; ++n)
        {
            sums[n] = sc(src[n] + src[n + 16]);
            const float d = sc(src[n] - src[n + 16]);
            turned[n] = {d * K::cosine[n], d * (0.0f - K::sine[n])};
        }
        smallRealBody<Build, 4, false, false>(sums, even, 1.0f);
        SmallComplex<Build>::template body<SmallComplexStyleSse, 4, false, false>(turned, odd,
                                                                                  1.0f);
        dst[0] = even[0];
        dst[1] = even[1];
        for (int k = 1; k < 8; ++k)
        {
            dst[4 * k] = even[2 * k];
            dst[4 * k + 1] = even[2 * k + 1];
        }
        for (int k = 0; k < 8; ++k)
        {
            dst[4 * k + 2] = odd[k].re;
            dst[4 * k + 3] = odd[k].im;
        }
    }
    else
    {
        static_assert(order == 5 && inverse, "orders 0 to 5");
        // Even outputs: the 16-point real inverse of X(k) + conj X(16-k).
        // Odd outputs: X(k) - conj X(16-k) turned by e^(+i pi k / 16), then a
        // 16-point complex inverse whose real parts they are.
        float evenSpectrum[16], even[16];
        Complex turned[16], odd[16];
        evenSpectrum[0] = sc(src[0] + src[1]);
        evenSpectrum[1] = sc(src[16] + src[16]);
        Complex difference[16];
        difference[0] = {sc(src[0] - src[1]), 0.0f};
        difference[8] = {0.0f, sc(src[17] + src[17])};
        for (int k = 1; k < 8; ++k)
        {
            const float rk = src[2 * k], ik = src[2 * k + 1];
            const float rm = src[2 * (16 - k)], im = src[2 * (16 - k) + 1];
            const float p = sc(rk + rm), q = sc(rk - rm), s2 = sc(ik + im), t = sc(ik - im);
            evenSpectrum[2 * k] = p;
            evenSpectrum[2 * k + 1] = t;
            difference[k] = {q, s2};
            difference[16 - k] = {0.0f - q, s2};
        }
        for (int k = 0; k < 16; ++k)
        {
            const Complex o = difference[k];
            turned[k] = {o.re * K::cosine[k] - o.im * K::sine[k],
                         o.im * K::cosine[k] + o.re * K::sine[k]};
        }
        smallRealBody<Build, 4, true, false>(evenSpectrum, even, 1.0f);
        SmallComplex<Build>::template body<SmallComplexStyleSse, 4, true, false>(turned, odd, 1.0f);
        for (int p = 0; p < 16; ++p)
        {
            dst[2 * p] = even[p];
            dst[2 * p + 1] = odd[p].re;
        }
    }
}

} // namespace orvale::simd::fft
