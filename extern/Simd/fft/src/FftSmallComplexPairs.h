#pragma once

#include "FftRadixKernel.h"
#include "FftSmallComplexVector.h"

/** The complex kernels of orders 3 to 5 in vectors of two complex values
    (four floats, (re, im) pairs), for the builds whose Ops are four lanes
    wide.

    They compute, bit for bit, what SmallComplex gives in the four-lane
    builds' style (the scalar form is kept as their model and tested against
    them). Order 3 is 4 x 2, order 4 is 4 x 4, order 5 is 4 x (4 x 2), all
    with n = 4 L points: the first pass runs the radix-4 butterflies of the
    inputs r and r + 1 together (z(r), z(r + 1) share a vector), the twiddles
    w^(r k) follow, a 2 x 2 transpose of complex values puts the outputs k and
    k + 1 of one r side by side, and the second pass (two points, radix 4 or
    the eight points of order 3) runs across those vectors and leaves the
    results in natural pairs.

    The factors of r = 0 are 1 and are not applied: the lane r = 0 keeps its
    value past each product (a product by 1 + 0i could change the sign of a
    zero). The scaled twins scale the outputs of orders 3 and 5 and the
    operands of order 4's last butterflies.

    16-byte aligned loads and stores when src and dst are both 16-byte
    aligned (orders 4 and 5), unaligned ones otherwise; the arithmetic is the
    same either way.
    Every input is loaded before the first store, so src may be dst. SSE and
    SSE2 instructions only.
*/
namespace orvale::simd::fft
{
template <typename Build>
struct SmallComplexPairs : SmallComplexSteps<Build>
{
    using Steps = SmallComplexSteps<Build>;
    using typename Steps::Ops;
    using typename Steps::Vec;
    static_assert(Ops::width == 4, "two complex values per vector");

    /** Per group g of the inputs r = 2 g, 2 g + 1 and row k = 1 .. 3: the
        cosine vector, then the sine vector of w^(r k). */
    template <int order>
    static const float* twiddles()
    {
        return SmallTwiddles<Build>::template table<order, 2, (1 << (order - 3)), 3>.data();
    }

    /** The eighth turns of the eight points: w8 and w8^3. */
    alignas(16) static constexpr float eighthTurns[16] = {
        Steps::c4, Steps::c4,  Steps::c4,  Steps::c4,  Steps::c4,  -Steps::c4,
        Steps::c4, -Steps::c4, -Steps::c4, -Steps::c4, -Steps::c4, -Steps::c4,
        Steps::c4, -Steps::c4, Steps::c4,  -Steps::c4,
    };

    /** Flip the real parts (+i after the exchange of the parts). */
    alignas(16) static constexpr float realSigns[4] = {-0.0f, 0.0f, -0.0f, 0.0f};

    /** The 4 x 2 scheme over eight points, lane by lane: radix 4 on the even
        and on the odd points, the odd ones turned by w8^k, one two-point
        step. */
    template <bool inverse>
    ORV_FFT_INLINE static void fourByTwo(const Vec* t, Vec* o, Vec signs)
    {
        Vec y[4], w[4];
        Steps::template radix4<inverse>(t[0], t[2], t[4], t[6], y, signs);
        Steps::template radix4<inverse>(t[1], t[3], t[5], t[7], w, signs);
        w[1] = Steps::template turn<inverse>(w[1], eighthTurns);
        w[3] = Steps::template turn<inverse>(w[3], eighthTurns + 8);
        o[0] = Ops::add(y[0], w[0]);
        o[4] = Ops::sub(y[0], w[0]);
        // w8^2 = -i: the rotation itself, added forward and taken away inverse.
        const Vec e = Steps::minusI(w[2], signs);
        o[2] = inverse ? Ops::sub(y[2], e) : Ops::add(y[2], e);
        o[6] = inverse ? Ops::add(y[2], e) : Ops::sub(y[2], e);
        o[1] = Ops::add(y[1], w[1]);
        o[5] = Ops::sub(y[1], w[1]);
        o[3] = Ops::add(y[3], w[3]);
        o[7] = Ops::sub(y[3], w[3]);
    }

    /** The transform of 2^order values, vector i holding z(2 i), z(2 i + 1). */
    template <int order, bool inverse, bool scaled, bool aligned>
    ORV_FFT_INLINE static void run(const float* src, float* dst, float s)
    {
        static_assert(order >= 3 && order <= 5, "orders 3 to 5");
        constexpr int vectors = 1 << (order - 1);
        constexpr int groups = vectors / 4; // L / 2: the pairs of inputs r, r + 1
        const float* w = twiddles<order>();
        const Vec signs = Ops::loadA(Steps::imaginarySigns);
        const Vec scale = Ops::set1(s);
        Vec v[vectors];
        Steps::template loadAll<aligned>(src, v);

        // First pass: group g runs the inputs r = 2 g, 2 g + 1, whose
        // z(r + L p) sit in vector g + groups p.
        Vec y[groups][4];
        ORV_FFT_SMALL_UNROLL
        for (int g = 0; g < groups; ++g)
        {
            Steps::template radix4<inverse>(v[g], v[g + groups], v[g + 2 * groups],
                                            v[g + 3 * groups], y[g], signs);
            ORV_FFT_SMALL_UNROLL
            for (int k = 1; k < 4; ++k)
            {
                if (order == 3 && k == 2)
                {
                    // w8^2 = -i, applied as a rotation: toward -i forward,
                    // +i inverse, so that the second pass adds throughout.
                    const Vec turned = Ops::xorBits(Ops::swapAdjacent(y[g][k]),
                                                    inverse ? Ops::loadA(realSigns) : signs);
                    y[g][k] = Ops::keepFirstPair(turned, y[g][k]);
                    continue;
                }
                const Vec turned = Steps::template turn<inverse>(y[g][k], w + 8 * (3 * g + k - 1));
                y[g][k] = g == 0 ? Ops::keepFirstPair(turned, y[g][k]) : turned;
            }
        }

        // Second pass on the outputs k, k + 1 = 2 h, 2 h + 1: after the
        // transposes, vector r holds the row r's values of both, and the
        // results Z(2 h + 4 q), Z(2 h + 1 + 4 q) land in vector h + 2 q.
        ORV_FFT_SMALL_UNROLL
        for (int h = 0; h < 2; ++h)
        {
            Vec t[2 * groups];
            ORV_FFT_SMALL_UNROLL
            for (int g = 0; g < groups; ++g)
            {
                t[2 * g] = y[g][2 * h];
                t[2 * g + 1] = y[g][2 * h + 1];
                Ops::transposePairs(t[2 * g], t[2 * g + 1]);
            }
            Vec o[2 * groups];
            if constexpr (order == 3)
            {
                o[0] = Ops::add(t[0], t[1]);
                o[1] = Ops::sub(t[0], t[1]);
            }
            else if constexpr (order == 4)
                Steps::template radix4<inverse, scaled>(t[0], t[1], t[2], t[3], o, signs, scale);
            else
                fourByTwo<inverse>(t, o, signs);
            ORV_FFT_SMALL_UNROLL
            for (int q = 0; q < 2 * groups; ++q)
                Steps::template store<aligned>(dst + 4 * (h + 2 * q),
                                               scaled && order != 4 ? Ops::mul(o[q], scale) : o[q]);
        }
    }

    /** Orders 4 and 5 choose their loads by alignment; order 3, which no
        entry runs, always takes the unaligned ones. */
    template <int order, bool inverse, bool scaled>
    ORV_FFT_INLINE static void kernel(const float* src, float* dst, float s)
    {
        const auto address = reinterpret_cast<uintptr_t>(src) | reinterpret_cast<uintptr_t>(dst);
        if (order > 3 && (address & 15) == 0)
            run<order, inverse, scaled, true>(src, dst, s);
        else
            run<order, inverse, scaled, false>(src, dst, s);
    }
};
} // namespace orvale::simd::fft
