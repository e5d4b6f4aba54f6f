#pragma once

#include "FftRadixKernel.h"
#include "FftSharedTables.h"
#include "FftSmallComplexPairs.h"
#include "FftSmallComplexVector.h"
#include "FftTableBuilders.h"

/** The straight-line complex FFT kernels of orders 1 to 6, written once for
    every build.

    A kernel transforms P = 2^k interleaved complex values in natural order:
    forward Z(k) = sum z(n) e^(-2 pi i k n / P), inverse with e^(+...), neither
    normalised. The real FFT runs its orders 5 to 7 as one of these on the
    half-size data plus the split or merge step.

    Order 2 is one radix-4 butterfly; order 3 is 4 x 2, order 4 is 4 x 4,
    order 5 is 4 x 8 and order 6 is 8 x 8: a first pass of butterflies across
    the input, twiddles w^(j k), a second pass. Each twiddle product is
    (re cos + im sin, im cos - re sin), and the inverse kernels mirror every
    sign, so an inverse kernel gives the conjugate of its forward kernel on
    the conjugated input, bit for bit.

    The two styles differ where the builds were specified differently: the AVX
    build forms the eighth-turn rotations as (p + q) C4, sends the j = 0 lane
    through the products with 1 and 0, runs eight points as one flow with
    products by C4 before the sums, and scales orders 5 and 6 on the inputs;
    the SSE builds use the product form with (C4, C4), skip the unit factors,
    run eight points as 4 x 2, scale order 4 on the operands of its last
    butterflies and orders 3 and 5 on the outputs. Orders 1 and 2 scale the
    outputs in both. All inputs are read before the first store, so src may be
    dst. The kernels check nothing.

    The tables hold vector forms that give the bits of the scalar form here,
    which stays as their model: the AVX build's orders 4 to 6 in vectors of
    four complex values (SmallComplexVector), the SSE builds' orders 3 to 5
    in vectors of two (SmallComplexPairs).
*/
namespace orvale::simd::fft
{
struct Complex
{
    float re, im;
};

/** Where and how the builds' small complex kernels differ. */
struct SmallComplexStyleAvx
{
    static constexpr bool factoredEighthTurns = true;
    static constexpr bool unitLanesTurned = true;
    static constexpr bool eightPointFlow = true;
    static constexpr bool scaleOrder4Operands = false;
    static constexpr int scaleInputsFrom = 5;
    static constexpr int firstVectorOrder = 4;
};

struct SmallComplexStyleSse
{
    static constexpr bool factoredEighthTurns = false;
    static constexpr bool unitLanesTurned = false;
    static constexpr bool eightPointFlow = false;
    static constexpr bool scaleOrder4Operands = true;
    static constexpr int scaleInputsFrom = 7;
    static constexpr int firstVectorOrder = 3;
};

/** Everything is a member of a template over the build, so no build's
    instructions end up in code another build calls. */
template <typename Build>
struct SmallComplex
{
    static constexpr float c4 = 0.70710677f; // 0x3F3504F3, cos(pi/4)

    ORV_FFT_INLINE static Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
    ORV_FFT_INLINE static Complex sub(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
    /** -i a: the parts exchanged, the new imaginary part negated. */
    ORV_FFT_INLINE static Complex minusI(Complex a) { return {a.im, -a.re}; }
    ORV_FFT_INLINE static Complex times(Complex a, float s) { return {a.re * s, a.im * s}; }

    /** a + (-i d) forward, a - (-i d) inverse. */
    template <bool inverse>
    ORV_FFT_INLINE static Complex addTurned(Complex a, Complex e)
    {
        return inverse ? sub(a, e) : add(a, e);
    }
    template <bool inverse>
    ORV_FFT_INLINE static Complex subTurned(Complex a, Complex e)
    {
        return inverse ? add(a, e) : sub(a, e);
    }

    /** y times e^(-i t) forward, e^(+i t) inverse, from cos t and sin t. */
    template <bool inverse>
    ORV_FFT_INLINE static Complex turn(Complex y, float c, float s)
    {
        if (inverse)
            return {y.re * c - y.im * s, y.im * c - y.re * -s};
        return {y.re * c + y.im * s, y.im * c + y.re * -s};
    }

    /** y turned by t = 2 pi step / size, the angle's cosine and sine taken
        from the static quarter-wave table of 1024 (exact for size <= 1024). */
    template <bool inverse>
    ORV_FFT_INLINE static Complex turnBy(Complex y, int step, int size)
    {
        float c, s;
        foldedCosSin<Build>(simdFftSineTable1024, 1024, int64_t(step) * (1024 / size), c, s);
        return turn<inverse>(y, c, s);
    }

    /** The radix-4 butterfly over z0 .. z3 (spacing L): y[q] = sum z_j w4^(j q).
        With operandScale the four operands of the last level are scaled. */
    template <bool inverse, bool operandScale = false>
    ORV_FFT_INLINE static void radix4(Complex z0, Complex z1, Complex z2, Complex z3, Complex* y,
                                      float s = 1.0f)
    {
        Complex a = add(z0, z2), b = sub(z0, z2), c = add(z1, z3), e = minusI(sub(z1, z3));
        if (operandScale)
        {
            a = times(a, s);
            b = times(b, s);
            c = times(c, s);
            e = times(e, s);
        }
        y[0] = add(a, c);
        y[2] = sub(a, c);
        y[1] = addTurned<inverse>(b, e);
        y[3] = subTurned<inverse>(b, e);
    }

    /** Y'1 w8 and Y'3 w8^3 of the 4 x 2 scheme. */
    template <typename Style, bool inverse>
    ORV_FFT_INLINE static Complex eighthTurn(Complex y, int k)
    {
        const float p = y.re, q = y.im;
        if (Style::factoredEighthTurns)
        {
            if (k == 1)
                return inverse ? Complex{(p - q) * c4, (q + p) * c4}
                               : Complex{(p + q) * c4, (q - p) * c4};
            return inverse ? Complex{(p + q) * -c4, (q - p) * -c4}
                           : Complex{(p - q) * -c4, (q + p) * -c4};
        }
        return k == 1 ? turn<inverse>(y, c4, c4) : turn<inverse>(y, -c4, c4);
    }

    /** The 4 x 2 scheme over eight points: radix 4 on the even and the odd
        points, the odd ones turned by w8^k, one two-point step. */
    template <typename Style, bool inverse>
    ORV_FFT_INLINE static void fourByTwo(const Complex* t, Complex* o)
    {
        Complex y[4], w[4];
        radix4<inverse>(t[0], t[2], t[4], t[6], y);
        radix4<inverse>(t[1], t[3], t[5], t[7], w);
        w[1] = eighthTurn<Style, inverse>(w[1], 1);
        w[3] = eighthTurn<Style, inverse>(w[3], 3);
        o[0] = add(y[0], w[0]);
        o[4] = sub(y[0], w[0]);
        // w8^2 = -i: the rotation itself, added forward and taken away inverse.
        const Complex e = minusI(w[2]);
        o[2] = addTurned<inverse>(y[2], e);
        o[6] = subTurned<inverse>(y[2], e);
        o[1] = add(y[1], w[1]);
        o[5] = sub(y[1], w[1]);
        o[3] = add(y[3], w[3]);
        o[7] = sub(y[3], w[3]);
    }

    /** Eight points, t[j] -> o[q] = sum t_j w8^(j q), in the style's flow. */
    template <typename Style, bool inverse>
    ORV_FFT_INLINE static void eightPoint(const Complex* t, Complex* o)
    {
        if constexpr (Style::eightPointFlow)
        {
            const Complex a0 = add(t[0], t[4]), b0 = sub(t[0], t[4]);
            const Complex a1 = add(t[1], t[5]), b1 = sub(t[1], t[5]);
            const Complex a2 = add(t[6], t[2]), n2 = sub(t[6], t[2]);
            const Complex a3 = add(t[7], t[3]), n3 = sub(t[7], t[3]);
            const Complex p = times(b1, c4), q = times(n3, c4);
            const Complex e0 = add(a0, a2), e1 = sub(a0, a2);
            const Complex f0 = add(a3, a1), g = minusI(sub(a3, a1));
            o[0] = add(e0, f0);
            o[4] = sub(e0, f0);
            o[2] = subTurned<inverse>(e1, g);
            o[6] = addTurned<inverse>(e1, g);
            const Complex u = add(q, p), v = sub(q, p);
            const Complex h1 = minusI(add(n2, v)), h2 = minusI(sub(v, n2));
            const Complex k1 = add(b0, u), k2 = sub(b0, u);
            o[1] = subTurned<inverse>(k1, h1);
            o[7] = addTurned<inverse>(k1, h1);
            o[3] = subTurned<inverse>(k2, h2);
            o[5] = addTurned<inverse>(k2, h2);
        }
        else
            fourByTwo<Style, inverse>(t, o);
    }

    /** The transform of P = 2^order values z into out (out may not be z). */
    template <typename Style, int order, bool inverse, bool scaled>
    ORV_FFT_INLINE static void body(const Complex* z, Complex* out, float s)
    {
        constexpr int points = 1 << order;
        constexpr bool scaleInputs = scaled && order >= Style::scaleInputsFrom;
        constexpr bool scaleOperands = scaled && order == 4 && Style::scaleOrder4Operands;
        constexpr bool scaleOutputs = scaled && !scaleInputs && !scaleOperands;
        Complex in[points];
        for (int n = 0; n < points; ++n)
            in[n] = scaleInputs ? times(z[n], s) : z[n];

        if constexpr (order == 0)
            out[0] = in[0];
        else if constexpr (order == 1)
        {
            out[0] = add(in[0], in[1]);
            out[1] = sub(in[0], in[1]);
        }
        else if constexpr (order == 2)
            radix4<inverse>(in[0], in[1], in[2], in[3], out);
        else if constexpr (order == 3)
            fourByTwo<Style, inverse>(in, out);
        else if constexpr (order <= 5)
        {
            // 4 x L: radix-4 across the quarters, twiddles, L points per output k'.
            constexpr int span = points / 4;
            Complex y[span][4];
            for (int r = 0; r < span; ++r)
            {
                radix4<inverse>(in[r], in[r + span], in[r + 2 * span], in[r + 3 * span], y[r]);
                for (int k = 1; k < 4; ++k)
                    if (r > 0 || Style::unitLanesTurned)
                        y[r][k] = turnBy<inverse>(y[r][k], r * k, points);
            }
            for (int k = 0; k < 4; ++k)
            {
                Complex column[span], result[span];
                for (int r = 0; r < span; ++r)
                    column[r] = y[r][k];
                if constexpr (span == 4)
                    radix4<inverse, scaleOperands>(column[0], column[1], column[2], column[3],
                                                   result, s);
                else
                    eightPoint<Style, inverse>(column, result);
                for (int q = 0; q < span; ++q)
                    out[k + 4 * q] = result[q];
            }
        }
        else
        {
            static_assert(order == 6, "orders 0 to 6");
            Complex y[8][8];
            for (int j = 0; j < 8; ++j)
            {
                Complex column[8];
                for (int n = 0; n < 8; ++n)
                    column[n] = in[j + 8 * n];
                eightPoint<Style, inverse>(column, y[j]);
                for (int k = 1; k < 8; ++k)
                    if (j > 0)
                        y[j][k] = turnBy<inverse>(y[j][k], j * k, 64);
            }
            for (int k = 0; k < 8; ++k)
            {
                Complex column[8], result[8];
                for (int j = 0; j < 8; ++j)
                    column[j] = y[j][k];
                eightPoint<Style, inverse>(column, result);
                for (int q = 0; q < 8; ++q)
                    out[k + 8 * q] = result[q];
            }
        }
        if (scaleOutputs)
            for (int n = 0; n < points; ++n)
                out[n] = times(out[n], s);
    }

    /** Loads every input before the first store, so that src may be dst. */
    template <typename Style, int order, bool inverse, bool scaled>
    ORV_FFT_INLINE static void run(const float* src, float* dst, float s)
    {
        constexpr int points = 1 << order;
        Complex in[points], out[points];
        for (int n = 0; n < points; ++n)
            in[n] = {src[2 * n], src[2 * n + 1]};
        body<Style, order, inverse, scaled>(in, out, s);
        for (int n = 0; n < points; ++n)
        {
            dst[2 * n] = out[n].re;
            dst[2 * n + 1] = out[n].im;
        }
    }
};

/** A complex kernel as a table holds it (orders 0 to 6; the unscaled order 0
    is the common copy below): the vector form from the style's first vector
    order, the scalar form below it. */
template <typename Build, int order, bool inverse, bool scaled>
ORV_FFT_INLINE void smallComplexRun(const float* src, float* dst, float scale)
{
    using Style = typename Build::SmallStyle;
    if constexpr (order >= Style::firstVectorOrder && Build::Ops::width == 8)
        SmallComplexVector<Build>::template kernel<order, inverse, scaled>(src, dst, scale);
    else if constexpr (order >= Style::firstVectorOrder)
        SmallComplexPairs<Build>::template kernel<order, inverse, scaled>(src, dst, scale);
    else
        SmallComplex<Build>::template run<Style, order, inverse, scaled>(src, dst, scale);
}

/** The order-0 kernels of every build: one value (real) or one pair
    (complex) copied as bit patterns. Compiled for the baseline only. */
void fftSmallRealO0(const float* src, float* dst);
void fftSmallComplexO0(const float* src, float* dst);
} // namespace orvale::simd::fft
