#pragma once

#include "FftRadixKernel.h"

#include <array>
#include <cstdint>

/** The complex kernels of orders 4 to 6 in vectors of four complex values
    (eight floats, (re, im) pairs), for a build whose Ops are eight lanes wide.

    They compute, bit for bit, what SmallComplex gives in the eight-lane
    build's style (the scalar form is kept as their model and tested against
    them): order 4 is 4 x 4 with the lanes j = 0..3 of the first pass side by
    side, a 4 x 4 transpose of complex values and the second pass across the
    transposed vectors; order 5 runs the first pass on two groups of four
    vectors (lanes j = 0..3 and 4..7), transposes each group and finishes with
    the eight-point flow across the eight transposed vectors; order 6 runs the
    eight-point flow in both passes, the 8 x 8 array transposed in 4 x 4 blocks.

    A twiddle product is y cos + swap(y) (sin, -sin), one sum of two lane-wise
    products; the j = 0 lanes of orders 4 and 5 go through it with 1 and 0,
    those of order 6 keep their value, as in the scalar form. The scaled twins
    scale the outputs of order 4 and the inputs of orders 5 and 6.

    32-byte loads and stores when src and dst are both 32-byte aligned, 16-byte
    halves otherwise; the arithmetic is the same either way. Every input is
    loaded before the first store, so src may be dst.
*/
// Every loop over vectors is unrolled before register allocation, so the
// arrays of vectors below live in registers (GCC keeps the longer ones in
// memory otherwise) and the kernels stay straight-line code.
#define ORV_FFT_SMALL_UNROLL _Pragma("GCC unroll 16")

namespace orvale::simd::fft
{
/** sin(2 pi m / 64), m = 0 .. 16: every sixteenth value of the shared
    quarter-wave table of 1024, which the scalar form reads. */
inline constexpr float kSmallQuarterWave64[17] = {
    0.0f,         0.0980171412f, 0.195090324f, 0.290284663f, 0.382683426f, 0.471396744f,
    0.555570245f, 0.634393275f,  0.707106769f, 0.773010433f, 0.831469595f, 0.881921291f,
    0.923879504f, 0.956940353f,  0.980785251f, 0.99518472f,  1.0f,
};

/** The twiddle vectors of the vector kernels, built at compile time. A
    template over the build like the kernels, so that nothing here is ever
    code one build shares with another. */
template <typename Build>
struct SmallTwiddles
{
    /** cos and sin of 2 pi t / 64, folded from the quarter wave exactly as
        the scalar form folds its table. */
    static constexpr void cosSin64(int t, float& c, float& s)
    {
        const float* q = kSmallQuarterWave64;
        if (t <= 16)
        {
            c = q[16 - t];
            s = q[t];
        }
        else if (t <= 32)
        {
            c = 0.0f - q[t - 16];
            s = q[32 - t];
        }
        else if (t <= 48)
        {
            c = 0.0f - q[48 - t];
            s = 0.0f - q[t - 32];
        }
        else
        {
            c = q[t - 48];
            s = 0.0f - q[64 - t];
        }
    }

    /** For vectors of perVector complex values, per group g and row
        k = 1 .. rows: the cosine vector (cos t, cos t, ..) and the sine
        vector (sin t, -sin t, ..) of the lanes j = perVector g .. perVector
        (g + 1) - 1, t = 2 pi j k / 2^order. */
    template <int order, int perVector, int groups, int rows>
    static constexpr std::array<float, 4 * perVector * groups * rows> make()
    {
        std::array<float, 4 * perVector * groups * rows> w{};
        for (int g = 0; g < groups; ++g)
            for (int k = 1; k <= rows; ++k)
                for (int lane = 0; lane < perVector; ++lane)
                {
                    const int j = perVector * g + lane;
                    float c = 0.0f, s = 0.0f;
                    cosSin64(j * k * (64 >> order), c, s);
                    const int at = 4 * perVector * (g * rows + k - 1) + 2 * lane;
                    w[at] = c;
                    w[at + 1] = c;
                    w[at + 2 * perVector] = s;
                    w[at + 2 * perVector + 1] = -s;
                }
        return w;
    }

    template <int order, int perVector, int groups, int rows>
    alignas(32) static constexpr std::array<float, 4 * perVector * groups * rows> table =
        make<order, perVector, groups, rows>();
};

/** The steps both small complex kernels are built from, for vectors of
    Ops::width / 2 complex values. A template over the build like the
    kernels. */
template <typename Build>
struct SmallComplexSteps
{
    using Ops = typename Build::Ops;
    using Vec = typename Ops::Vec;

    static constexpr float c4 = 0.70710677f; // 0x3F3504F3, cos(pi/4)

    /** Flip the imaginary parts (-i after the exchange of the parts). */
    alignas(16) static constexpr float imaginarySigns[4] = {0.0f, -0.0f, 0.0f, -0.0f};

    /** -i v: the parts exchanged, the new imaginary part negated. */
    ORV_FFT_INLINE static Vec minusI(Vec v, Vec signs)
    {
        return Ops::xorBits(Ops::swapAdjacent(v), signs);
    }

    /** y times e^(-i t) forward, e^(+i t) inverse; w holds the cosine vector,
        then the sine vector. */
    template <bool inverse>
    ORV_FFT_INLINE static Vec turn(Vec y, const float* w)
    {
        const Vec direct = Ops::mul(y, Ops::loadA(w));
        const Vec crossed = Ops::mul(Ops::swapAdjacent(y), Ops::loadA(w + Ops::width));
        return inverse ? Ops::sub(direct, crossed) : Ops::add(direct, crossed);
    }

    /** y[q] = sum over j of z_j w4^(j q), lane by lane; with operandScale the
        operands of the last level are scaled. */
    template <bool inverse, bool operandScale = false>
    ORV_FFT_INLINE static void radix4(Vec z0, Vec z1, Vec z2, Vec z3, Vec* y, Vec signs,
                                      Vec scale = Vec())
    {
        Vec a = Ops::add(z0, z2), b = Ops::sub(z0, z2), c = Ops::add(z1, z3);
        Vec e = minusI(Ops::sub(z1, z3), signs);
        if (operandScale)
        {
            a = Ops::mul(a, scale);
            b = Ops::mul(b, scale);
            c = Ops::mul(c, scale);
            e = Ops::mul(e, scale);
        }
        y[0] = Ops::add(a, c);
        y[2] = Ops::sub(a, c);
        y[1] = inverse ? Ops::sub(b, e) : Ops::add(b, e);
        y[3] = inverse ? Ops::add(b, e) : Ops::sub(b, e);
    }

    /** The whole input: vector i from src + width i. */
    template <bool aligned, int vectors>
    ORV_FFT_INLINE static void loadAll(const float* src, Vec (&v)[vectors])
    {
        ORV_FFT_SMALL_UNROLL
        for (int i = 0; i < vectors; ++i)
            v[i] = load<aligned>(src + Ops::width * i);
    }

    template <bool aligned>
    ORV_FFT_INLINE static Vec load(const float* p)
    {
        return aligned ? Ops::loadA(p) : Ops::loadHalvesU(p);
    }
    template <bool aligned>
    ORV_FFT_INLINE static void store(float* p, Vec v)
    {
        if (aligned)
            Ops::storeA(p, v);
        else
            Ops::storeHalvesU(p, v);
    }
};

template <typename Build>
struct SmallComplexVector : SmallComplexSteps<Build>
{
    using Steps = SmallComplexSteps<Build>;
    using typename Steps::Ops;
    using typename Steps::Vec;
    static_assert(Ops::width == 8, "four complex values per vector");

    static constexpr int groupsOf(int order) { return order == 4 ? 1 : 2; }
    static constexpr int turnsOf(int order) { return order == 6 ? 7 : 3; }

    /** Per group g of lanes j = 4 g .. 4 g + 3 and row k = 1 .. turns: the
        cosine vector, then the sine vector of w^(j k). */
    template <int order>
    static const float* twiddles()
    {
        return SmallTwiddles<Build>::template table<order, 4, groupsOf(order), turnsOf(order)>.data();
    }

    /** o[q] = sum over j of t_j w8^(j q), lane by lane, with the products by
        cos(pi/4) before the sums. */
    template <bool inverse>
    ORV_FFT_INLINE static void eightPoint(const Vec* t, Vec* o, Vec signs)
    {
        const Vec a0 = Ops::add(t[0], t[4]), b0 = Ops::sub(t[0], t[4]);
        const Vec a1 = Ops::add(t[1], t[5]), b1 = Ops::sub(t[1], t[5]);
        const Vec a2 = Ops::add(t[6], t[2]), n2 = Ops::sub(t[6], t[2]);
        const Vec a3 = Ops::add(t[7], t[3]), n3 = Ops::sub(t[7], t[3]);
        const Vec eighth = Ops::set1(Steps::c4);
        const Vec p = Ops::mul(b1, eighth), q = Ops::mul(n3, eighth);
        const Vec e0 = Ops::add(a0, a2), e1 = Ops::sub(a0, a2);
        const Vec f0 = Ops::add(a3, a1), g = Steps::minusI(Ops::sub(a3, a1), signs);
        o[0] = Ops::add(e0, f0);
        o[4] = Ops::sub(e0, f0);
        o[2] = inverse ? Ops::add(e1, g) : Ops::sub(e1, g);
        o[6] = inverse ? Ops::sub(e1, g) : Ops::add(e1, g);
        const Vec u = Ops::add(q, p), v = Ops::sub(q, p);
        const Vec h1 = Steps::minusI(Ops::add(n2, v), signs),
                  h2 = Steps::minusI(Ops::sub(v, n2), signs);
        const Vec k1 = Ops::add(b0, u), k2 = Ops::sub(b0, u);
        o[1] = inverse ? Ops::add(k1, h1) : Ops::sub(k1, h1);
        o[7] = inverse ? Ops::sub(k1, h1) : Ops::add(k1, h1);
        o[3] = inverse ? Ops::add(k2, h2) : Ops::sub(k2, h2);
        o[5] = inverse ? Ops::sub(k2, h2) : Ops::add(k2, h2);
    }

    /** The transform of 2^order values, vector r holding z(4 r .. 4 r + 3). */
    template <int order, bool inverse, bool scaled, bool aligned>
    ORV_FFT_INLINE static void run(const float* src, float* dst, float s)
    {
        static_assert(order >= 4 && order <= 6, "orders 4 to 6");
        constexpr int vectors = 1 << (order - 2);
        constexpr int turns = turnsOf(order);
        const float* w = twiddles<order>();
        const Vec signs = Ops::broadcastHalf(Steps::imaginarySigns);
        const Vec scale = Ops::set1(s);
        Vec v[vectors];
        Steps::template loadAll<aligned>(src, v);
        if (scaled && order >= 5)
        {
            ORV_FFT_SMALL_UNROLL
            for (int r = 0; r < vectors; ++r)
                v[r] = Ops::mul(v[r], scale);
        }

        if constexpr (order == 4)
        {
            Vec y[4], o[4];
            Steps::template radix4<inverse>(v[0], v[1], v[2], v[3], y, signs);
            ORV_FFT_SMALL_UNROLL
            for (int k = 1; k < 4; ++k)
                y[k] = Steps::template turn<inverse>(y[k], w + 16 * (k - 1));
            Ops::transposePairs(y[0], y[1], y[2], y[3]);
            Steps::template radix4<inverse>(y[0], y[1], y[2], y[3], o, signs);
            ORV_FFT_SMALL_UNROLL
            for (int q = 0; q < 4; ++q)
                Steps::template store<aligned>(dst + 8 * q, scaled ? Ops::mul(o[q], scale) : o[q]);
        }
        else if constexpr (order == 5)
        {
            // Group g holds the lanes j = 4 g .. 4 g + 3; z(j + 8 n) is in
            // vector g + 2 n.
            Vec t[8], o[8];
            ORV_FFT_SMALL_UNROLL
            for (int g = 0; g < 2; ++g)
            {
                Vec* y = t + 4 * g;
                Steps::template radix4<inverse>(v[g], v[g + 2], v[g + 4], v[g + 6], y, signs);
                ORV_FFT_SMALL_UNROLL
                for (int k = 1; k < 4; ++k)
                    y[k] = Steps::template turn<inverse>(y[k], w + 16 * (g * turns + k - 1));
                Ops::transposePairs(y[0], y[1], y[2], y[3]);
            }
            eightPoint<inverse>(t, o, signs);
            ORV_FFT_SMALL_UNROLL
            for (int q = 0; q < 8; ++q)
                Steps::template store<aligned>(dst + 8 * q, o[q]);
        }
        else
        {
            Vec y[2][8];
            ORV_FFT_SMALL_UNROLL
            for (int g = 0; g < 2; ++g)
            {
                Vec column[8];
                ORV_FFT_SMALL_UNROLL
                for (int n = 0; n < 8; ++n)
                    column[n] = v[g + 2 * n];
                eightPoint<inverse>(column, y[g], signs);
                ORV_FFT_SMALL_UNROLL
                for (int k = 1; k < 8; ++k)
                {
                    const Vec turned =
                        Steps::template turn<inverse>(y[g][k], w + 16 * (g * turns + k - 1));
                    y[g][k] = g == 0 ? Ops::keepFirstPair(turned, y[g][k]) : turned;
                }
            }
            // Block (g, h) holds the rows k = 4 h .. 4 h + 3 of the lanes of
            // group g; transposed, its vectors are the columns j = 4 g .. 4 g + 3
            // of the outputs k1 = 4 h .. 4 h + 3, and Z(k1 + 8 q) lands in
            // vector 2 q + h.
            ORV_FFT_SMALL_UNROLL
            for (int h = 0; h < 2; ++h)
            {
                Vec t[8], o[8];
                ORV_FFT_SMALL_UNROLL
                for (int g = 0; g < 2; ++g)
                {
                    ORV_FFT_SMALL_UNROLL
                    for (int i = 0; i < 4; ++i)
                        t[4 * g + i] = y[g][4 * h + i];
                    Ops::transposePairs(t[4 * g], t[4 * g + 1], t[4 * g + 2], t[4 * g + 3]);
                }
                eightPoint<inverse>(t, o, signs);
                ORV_FFT_SMALL_UNROLL
                for (int q = 0; q < 8; ++q)
                    Steps::template store<aligned>(dst + 8 * (2 * q + h), o[q]);
            }
        }
    }

    template <int order, bool inverse, bool scaled>
    ORV_FFT_INLINE static void kernel(const float* src, float* dst, float s)
    {
        if (((reinterpret_cast<uintptr_t>(src) | reinterpret_cast<uintptr_t>(dst)) & 31) == 0)
            run<order, inverse, scaled, true>(src, dst, s);
        else
            run<order, inverse, scaled, false>(src, dst, s);
    }
};
} // namespace orvale::simd::fft
