#pragma once

#include <cstdint>

/** The half-size complex radix FFT, written once for every build.

    A decimation-in-time FFT of M = 2^c interleaved complex values: a first
    radix-4 pass that gathers the input in bit-reversed order, radix-4 and
    radix-8 stages in place, and a last stage that writes natural-order
    interleaved pairs. Forward uses e^(-2 pi i n q / M), inverse e^(+...); the
    inverse is the forward with every twiddle conjugated and +i for -i in the
    butterflies, reading the same table. Neither scales.

    Between passes the data are in block-split layout: blocks of B values,
    B real parts then B imaginary parts, so a stage works on whole vectors
    without shuffles. The first pass writes blocks of 4; stages write blocks of
    the build's vector width. The AVX build's span-4 stage carries two groups
    per eight-lane vector; any other stage of a span below the vector width
    would run on four-lane vectors.

    Every complex product is (wr xr - wi xi, wr xi + wi xr), each product
    rounded before the sum (no contraction), so builds with equal stage plans
    give equal bits.

    Build traits: Ops (stage vectors), Quad (four-lane vectors),
    radixOf(c, done, index), pieceValues (0, or the piece size in
    values whose early stages run piece by piece to stay in cache).
*/
// The butterflies and loads are small and called in the innermost loops;
// left to itself the compiler passes their arrays through memory.
#define ORV_FFT_INLINE [[gnu::always_inline]] inline
#define ORV_FFT_LAMBDA_INLINE __attribute__((always_inline))

namespace orvale::simd::fft
{
/** The vectors a at p and b at q, aligned or not. */
template <typename Ops, bool aligned>
ORV_FFT_INLINE void storeTwo(float* p, typename Ops::Vec a, float* q, typename Ops::Vec b)
{
    if (aligned)
    {
        Ops::storeA(p, a);
        Ops::storeA(q, b);
    }
    else
    {
        Ops::storeU(p, a);
        Ops::storeU(q, b);
    }
}

template <typename Ops>
struct Cx
{
    typename Ops::Vec re, im;
};

template <typename Ops>
ORV_FFT_INLINE Cx<Ops> operator+(Cx<Ops> a, Cx<Ops> b)
{
    return {Ops::add(a.re, b.re), Ops::add(a.im, b.im)};
}

template <typename Ops>
ORV_FFT_INLINE Cx<Ops> operator-(Cx<Ops> a, Cx<Ops> b)
{
    return {Ops::sub(a.re, b.re), Ops::sub(a.im, b.im)};
}

/** v - i d. */
template <typename Ops>
ORV_FFT_INLINE Cx<Ops> minusI(Cx<Ops> v, Cx<Ops> d)
{
    return {Ops::add(v.re, d.im), Ops::sub(v.im, d.re)};
}

/** v + i d. */
template <typename Ops>
ORV_FFT_INLINE Cx<Ops> plusI(Cx<Ops> v, Cx<Ops> d)
{
    return {Ops::sub(v.re, d.im), Ops::add(v.im, d.re)};
}

/** v - i d forward, v + i d inverse. */
template <typename Ops, bool inverse>
ORV_FFT_INLINE Cx<Ops> rotateA(Cx<Ops> v, Cx<Ops> d)
{
    return inverse ? plusI<Ops>(v, d) : minusI<Ops>(v, d);
}

/** v + i d forward, v - i d inverse. */
template <typename Ops, bool inverse>
ORV_FFT_INLINE Cx<Ops> rotateB(Cx<Ops> v, Cx<Ops> d)
{
    return inverse ? minusI<Ops>(v, d) : plusI<Ops>(v, d);
}

/** x times the table twiddle (wr, wi) = (cos, -sin), or its conjugate. */
template <typename Ops, bool inverse>
ORV_FFT_INLINE Cx<Ops> twiddle(Cx<Ops> x, typename Ops::Vec wr, typename Ops::Vec wi)
{
    if (inverse)
        return {Ops::add(Ops::mul(wr, x.re), Ops::mul(wi, x.im)),
                Ops::sub(Ops::mul(wr, x.im), Ops::mul(wi, x.re))};
    return {Ops::sub(Ops::mul(wr, x.re), Ops::mul(wi, x.im)),
            Ops::add(Ops::mul(wr, x.im), Ops::mul(wi, x.re))};
}

/** y_q = sum over j of a_j (-i)^(j q) (forward). */
template <typename Ops, bool inverse>
ORV_FFT_INLINE void butterfly4(const Cx<Ops>* a, Cx<Ops>* y)
{
    const Cx<Ops> u = a[0] + a[2], v = a[0] - a[2], s = a[1] + a[3], d = a[1] - a[3];
    y[0] = u + s;
    y[2] = u - s;
    y[1] = rotateA<Ops, inverse>(v, d);
    y[3] = rotateB<Ops, inverse>(v, d);
}

/** sqrt(1/2) one unit in the last place above the nearest float (0x3F3504F4). */
constexpr float radix8Sigma = 0.70710683f;
/** The float nearest sqrt(1/2) (0x3F3504F3): the blocked transform's column
    passes turn by this one, the radix stages by radix8Sigma. */
constexpr float nearestSigma = 0.70710677f;

/** Where value index sits in block-split layout of block width B (real part;
    the imaginary part is B floats further). */
template <int blockWidth>
static constexpr int64_t splitOffset(int64_t index)
{
    // Unsigned: indices are never negative, and shifts need no sign fix-ups.
    const auto i = static_cast<uint64_t>(index);
    return static_cast<int64_t>((i / blockWidth) * 2 * blockWidth + i % blockWidth);
}

/** Bit-reversed position of sub-transform j among R. */
template <int radix>
static constexpr int reversedInput(int j)
{
    constexpr int four[4] = {0, 2, 1, 3};
    constexpr int eight[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return radix == 4 ? four[j] : eight[j];
}

/** One butterfly of a stage: load(j) gives input j already multiplied by its
    twiddle, store(q, y) takes output q. Every input is loaded before the
    first store, so a step may write over its own inputs. The radix-8 step
    finishes its even half before loading the odd one, which keeps four-lane
    builds within their sixteen registers. The odd quarter turns use
    nearestSigma when nearest is set, else radix8Sigma. */
template <typename Ops, int radix, bool inverse, bool nearest = false, typename Load,
          typename Store>
ORV_FFT_INLINE void stageStep(Load load, Store store)
{
    using Vec = typename Ops::Vec;
    if constexpr (radix == 4)
    {
        Cx<Ops> a[4] = {load(0), load(1), load(2), load(3)}, y[4];
        butterfly4<Ops, inverse>(a, y);
        for (int q = 0; q < 4; ++q)
            store(q, y[q]);
    }
    else
    {
        const Cx<Ops> a0 = load(0), a4 = load(4), a2 = load(2), a6 = load(6);
        const Cx<Ops> u = a0 + a4, v = a0 - a4, s = a2 + a6, d = a2 - a6;
        const Cx<Ops> e0 = u + s, e2 = u - s;
        const Cx<Ops> e1 = rotateA<Ops, inverse>(v, d), e3 = rotateB<Ops, inverse>(v, d);
        const Cx<Ops> a1 = load(1), a5 = load(5), a3 = load(3), a7 = load(7);
        const Cx<Ops> u1 = a1 + a5, v1 = a1 - a5, s1 = a3 + a7, d1 = a3 - a7;
        const Cx<Ops> o0 = u1 + s1, o2 = u1 - s1;
        const Cx<Ops> o1 = rotateA<Ops, inverse>(v1, d1), o3 = rotateB<Ops, inverse>(v1, d1);
        store(0, e0 + o0);
        store(4, e0 - o0);
        store(2, rotateA<Ops, inverse>(e2, o2));
        store(6, rotateB<Ops, inverse>(e2, o2));
        constexpr float sigma = nearest ? nearestSigma : radix8Sigma;
        const Vec c = Ops::set1(sigma);
        const Vec c1r = Ops::mul(c, o1.re), c1i = Ops::mul(c, o1.im);
        const Cx<Ops> t1 = inverse ? Cx<Ops>{Ops::sub(c1r, c1i), Ops::add(c1i, c1r)}
                                   : Cx<Ops>{Ops::add(c1r, c1i), Ops::sub(c1i, c1r)};
        store(1, e1 + t1);
        store(5, e1 - t1);
        const Vec minusC = Ops::set1(-sigma);
        const Vec c3r = Ops::mul(minusC, o3.re), c3i = Ops::mul(minusC, o3.im);
        const Cx<Ops> t3 = inverse ? Cx<Ops>{Ops::add(c3r, c3i), Ops::sub(c3i, c3r)}
                                   : Cx<Ops>{Ops::sub(c3r, c3i), Ops::add(c3i, c3r)};
        store(3, e3 + t3);
        store(7, e3 - t3);
    }
}

/** Input j of positions p .. p+V-1 of the group at g, block width inBlock. */
template <typename Ops, int radix, int inBlock>
ORV_FFT_INLINE Cx<Ops> loadInput(const float* data, int64_t g, int64_t span, int64_t p, int j)
{
    const float* at = data + splitOffset<inBlock>(g + reversedInput<radix>(j) * span + p);
    return {Ops::loadA(at), Ops::loadA(at + inBlock)};
}

/** One stage of radix R and span L over the values [begin, end) of data, in
    place, reading block width inBlock and writing outBlock; nearest as in
    stageStep. */
template <typename Ops, int radix, bool inverse, int inBlock, int outBlock, bool nearest = false>
void radixStage(float* data, int64_t begin, int64_t end, int64_t span, const float* twiddles)
{
    using Vec = typename Ops::Vec;
    constexpr int lanes = Ops::width;
    constexpr int recordFloats = 2 * (radix - 1) * lanes;
    const int64_t product = radix * span;
    if (span == lanes)
    {
        // One record serves the whole stage: keep it in registers.
        Vec wr[radix], wi[radix];
        for (int j = 1; j < radix; ++j)
        {
            wr[j] = Ops::loadA(twiddles + (j - 1) * 2 * lanes);
            wi[j] = Ops::loadA(twiddles + (j - 1) * 2 * lanes + lanes);
        }
        for (int64_t g = begin; g < end; g += product)
        {
            const auto load = [&](int j) ORV_FFT_LAMBDA_INLINE
            {
                const Cx<Ops> x = loadInput<Ops, radix, inBlock>(data, g, span, 0, j);
                return j == 0 ? x : twiddle<Ops, inverse>(x, wr[j], wi[j]);
            };
            const auto store = [&](int q, Cx<Ops> y) ORV_FFT_LAMBDA_INLINE
            {
                float* at = data + splitOffset<outBlock>(g + q * span);
                Ops::storeA(at, y.re);
                Ops::storeA(at + outBlock, y.im);
            };
            stageStep<Ops, radix, inverse, nearest>(load, store);
        }
        return;
    }
    for (int64_t g = begin; g < end; g += product)
    {
        const float* record = twiddles;
        for (int64_t p = 0; p < span; p += lanes, record += recordFloats)
        {
            const auto load = [&](int j) ORV_FFT_LAMBDA_INLINE
            {
                const Cx<Ops> x = loadInput<Ops, radix, inBlock>(data, g, span, p, j);
                if (j == 0)
                    return x;
                const float* w = record + (j - 1) * 2 * lanes;
                return twiddle<Ops, inverse>(x, Ops::loadA(w), Ops::loadA(w + lanes));
            };
            const auto store = [&](int q, Cx<Ops> y) ORV_FFT_LAMBDA_INLINE
            {
                float* at = data + splitOffset<outBlock>(g + q * span + p);
                Ops::storeA(at, y.re);
                Ops::storeA(at + outBlock, y.im);
            };
            stageStep<Ops, radix, inverse, nearest>(load, store);
        }
    }
}

/** Where a last stage puts value index of its result: the 2 x width floats
    from dst + 2 index, as natural-order interleaved pairs or (block-split)
    the width real parts, then the imaginary parts, in blocks of the stage
    vectors' width; the blocked path's column passes read the latter. Other
    outputs (split arrays, four-value blocks) have the same store. */
template <bool aligned, bool interleaved>
struct PairBlockOutput
{
    float* dst;

    template <typename Ops>
    ORV_FFT_INLINE void store(int64_t index, typename Ops::Vec re, typename Ops::Vec im) const
    {
        float* at = dst + 2 * index;
        if (interleaved)
            storeTwo<Ops, aligned>(at, Ops::interleaveLow(re, im), at + Ops::width,
                                   Ops::interleaveHigh(re, im));
        else
            storeTwo<Ops, aligned>(at, re, at + Ops::width, im);
    }
};

template <bool aligned>
using InterleavedOutput = PairBlockOutput<aligned, true>;
template <bool aligned>
using BlockSplitOutput = PairBlockOutput<aligned, false>;

/** The last stage (one group of radix R span L): positions [0, positions)
    of the sub-transforms in data (block width inBlock; in bit-reversed order
    of sub-transform, or natural order) become output values q L + p. Every
    input of a step is read before its outputs are stored, so the output may
    be data itself. */
template <typename Ops, int radix, bool inverse, int inBlock, bool reversedInputs, typename Output>
void lastStage(const float* data, int64_t span, int64_t positions, const float* twiddles,
               const Output& output)
{
    constexpr int lanes = Ops::width;
    constexpr int recordFloats = 2 * (radix - 1) * lanes;
    const float* record = twiddles;
    for (int64_t p = 0; p < positions; p += lanes, record += recordFloats)
    {
        const auto load = [&](int j) ORV_FFT_LAMBDA_INLINE
        {
            const int64_t at = (reversedInputs ? reversedInput<radix>(j) : j) * span + p;
            const float* in = data + splitOffset<inBlock>(at);
            const Cx<Ops> x{Ops::loadA(in), Ops::loadA(in + inBlock)};
            if (j == 0)
                return x;
            const float* w = record + (j - 1) * 2 * lanes;
            return twiddle<Ops, inverse>(x, Ops::loadA(w), Ops::loadA(w + lanes));
        };
        const auto store = [&](int q, Cx<Ops> y) ORV_FFT_LAMBDA_INLINE
        { output.template store<Ops>(q * span + p, y.re, y.im); };
        stageStep<Ops, radix, inverse>(load, store);
    }
}

/** Where the first pass reads: value i of interleaved pairs at src. */
struct InterleavedSource
{
    const float* src;

    /** Values i .. i + width - 1, real and imaginary parts, in the lane order
        Ops::lanePosition. */
    template <typename Ops>
    ORV_FFT_INLINE Cx<Ops> load(int64_t i) const
    {
        const float* at = src + 2 * i;
        const typename Ops::Vec v0 = Ops::loadU(at), v1 = Ops::loadU(at + Ops::width);
        return {Ops::deinterleaveRe(v0, v1), Ops::deinterleaveIm(v0, v1)};
    }
    template <typename Ops>
    static constexpr int lane(int l)
    {
        return Ops::lanePosition[l];
    }
};

/** First pass: block b of the target receives the 4-point DFT of
    value r + j M/4 of the source, j = 0..3, r = b bit-reversed over c-2 bits.
    Consecutive r make one vector per output; a transpose within each group
    of four lanes turns them into the blocks. bitReverse entry r is 2 b. */
template <typename Ops, bool inverse, typename Source>
void gatherFirstPass(const Source& source, float* target, int64_t values, const int32_t* bitReverse)
{
    constexpr int lanes = Ops::width;
    const int64_t quarter = values / 4;
    for (int64_t r0 = 0; r0 < quarter; r0 += lanes)
    {
        Cx<Ops> a[4], y[4];
        for (int j = 0; j < 4; ++j)
            a[j] = source.template load<Ops>(r0 + j * quarter);
        butterfly4<Ops, inverse>(a, y);
        Ops::transposeQuads(y[0].re, y[1].re, y[2].re, y[3].re);
        Ops::transposeQuads(y[0].im, y[1].im, y[2].im, y[3].im);
        for (int h = 0; h < lanes / 4; ++h)
        {
            for (int e = 0; e < 4; ++e)
            {
                const int64_t r = r0 + Source::template lane<Ops>(4 * h + e);
                float* block = target + 4 * static_cast<int64_t>(bitReverse[r]);
                Ops::storeQuad(block, y[e].re, h);
                Ops::storeQuad(block + 4, y[e].im, h);
            }
        }
    }
}

template <typename Ops, bool inverse>
void firstPass(const float* src, float* target, int64_t values, const int32_t* bitReverse)
{
    gatherFirstPass<Ops, inverse>(InterleavedSource{src}, target, values, bitReverse);
}

/** A radix-4 stage of span 4 on eight lanes: two groups per vector, four-lane
    blocks in, eight-lane blocks out. The same arithmetic as radixStage. */
template <typename Ops, bool inverse>
void pairedSpanFourStage(float* data, int64_t begin, int64_t end, const float* twiddles)
{
    static_assert(Ops::width == 8, "two groups of four positions per vector");
    for (int64_t g = begin; g < end; g += 32)
    {
        Cx<Ops> a[4], y[4];
        for (int j = 0; j < 4; ++j)
        {
            // Group g in the low half, group g + 16 in the high half.
            const float* at = data + splitOffset<4>(g + reversedInput<4>(j) * 4);
            a[j] = {Ops::loadHalves(at, at + 32), Ops::loadHalves(at + 4, at + 36)};
        }
        for (int j = 1; j < 4; ++j)
        {
            const float* w = twiddles + (j - 1) * 8;
            a[j] = twiddle<Ops, inverse>(a[j], Ops::broadcastHalf(w), Ops::broadcastHalf(w + 4));
        }
        butterfly4<Ops, inverse>(a, y);
        float* out = data + splitOffset<8>(g);
        Ops::storeA(out, Ops::joinLow(y[0].re, y[1].re));
        Ops::storeA(out + 8, Ops::joinLow(y[0].im, y[1].im));
        Ops::storeA(out + 16, Ops::joinLow(y[2].re, y[3].re));
        Ops::storeA(out + 24, Ops::joinLow(y[2].im, y[3].im));
        Ops::storeA(out + 32, Ops::joinHigh(y[0].re, y[1].re));
        Ops::storeA(out + 40, Ops::joinHigh(y[0].im, y[1].im));
        Ops::storeA(out + 48, Ops::joinHigh(y[2].re, y[3].re));
        Ops::storeA(out + 56, Ops::joinHigh(y[2].im, y[3].im));
    }
}

template <typename Build, int radix, bool inverse>
void runStage(float* data, int64_t begin, int64_t end, int64_t span, const float* twiddles)
{
    using Ops = typename Build::Ops;
    using Quad = typename Build::Quad;
    constexpr int lanes = Ops::width;
    if constexpr (lanes == 8 && radix == 4)
    {
        if (span == 4)
        {
            pairedSpanFourStage<Ops, inverse>(data, begin, end, twiddles);
            return;
        }
    }
    if (span < lanes)
        radixStage<Quad, radix, inverse, 4, lanes>(data, begin, end, span, twiddles);
    else
        radixStage<Ops, radix, inverse, lanes, lanes>(data, begin, end, span, twiddles);
}

template <typename Build, int radix, bool inverse, typename Output>
void runLastStage(const float* data, int64_t span, const float* twiddles, const Output& output)
{
    using Ops = typename Build::Ops;
    constexpr int lanes = Ops::width;
    // Below the width only when the final stage is also the first: four-lane
    // blocks in.
    if (span < lanes)
        lastStage<typename Build::Quad, radix, inverse, 4, true>(data, span, span, twiddles,
                                                                 output);
    else
        lastStage<Ops, radix, inverse, lanes, true>(data, span, span, twiddles, output);
}

/** The stages after the first pass: the target holds four-value blocks in
    block-split layout, the last stage hands the result to output (which may
    write over the target). */
template <typename Build, bool inverse, typename Output>
void radixStagesInto(float* target, int64_t values, const float* twiddles, const Output& output)
{
    int c = 0;
    while ((int64_t(1) << c) < values)
        ++c;

    struct Stage
    {
        int radix;
        int64_t span;
        const float* twiddles;
    };
    Stage stages[16];
    int count = 0;
    int64_t span = 4;
    const float* w = twiddles;
    for (int done = 2; done < c; ++count)
    {
        const int radix = Build::radixOf(c, done, count);
        stages[count] = {radix, span, w};
        w += 2 * (radix - 1) * span;
        span *= radix;
        done += radix == 8 ? 3 : 2;
    }

    auto run = [&](const Stage& s, int64_t begin, int64_t end)
    {
        if (s.radix == 4)
            runStage<Build, 4, inverse>(target, begin, end, s.span, s.twiddles);
        else
            runStage<Build, 8, inverse>(target, begin, end, s.span, s.twiddles);
    };

    // Stages whose groups fit into one piece run piece by piece, so that each
    // piece stays in the first-level cache through all of them.
    int next = 0;
    const int64_t piece = Build::pieceValues;
    if (piece > 0 && values > piece)
    {
        int inner = 0;
        while (inner < count - 1 && stages[inner].radix * stages[inner].span <= piece)
            ++inner;
        for (int64_t begin = 0; begin < values; begin += piece)
            for (int s = 0; s < inner; ++s)
                run(stages[s], begin, begin + piece);
        next = inner;
    }
    for (; next < count - 1; ++next)
        run(stages[next], 0, values);

    const Stage& last = stages[count - 1];
    if (last.radix == 4)
        runLastStage<Build, 4, inverse>(target, last.span, last.twiddles, output);
    else
        runLastStage<Build, 8, inverse>(target, last.span, last.twiddles, output);
}

/** The stages after the first pass, writing natural order to dst (which may
    be the target): interleaved pairs, or without interleave block-split in
    blocks of the stage vectors' width. */
template <typename Build, bool inverse>
void radixStages(float* target, float* dst, int64_t values, const float* twiddles, bool alignedDst,
                 bool interleave)
{
    if (interleave && alignedDst)
        radixStagesInto<Build, inverse>(target, values, twiddles, InterleavedOutput<true>{dst});
    else if (interleave)
        radixStagesInto<Build, inverse>(target, values, twiddles, InterleavedOutput<false>{dst});
    else if (alignedDst)
        radixStagesInto<Build, inverse>(target, values, twiddles, BlockSplitOutput<true>{dst});
    else
        radixStagesInto<Build, inverse>(target, values, twiddles, BlockSplitOutput<false>{dst});
}

/** Unnormalised complex FFT of M = 2^c values (M >= 16), src to dst in
    natural order. The stages run in dst when it is a separate array on a
    vector boundary, otherwise in work (8M bytes, vector-aligned), which is
    then the only other memory touched. */
template <typename Build, bool inverse>
void radixTransform(const float* src, float* dst, int64_t values, const float* twiddles,
                    const int32_t* bitReverse, float* work)
{
    constexpr int vectorBytes = 4 * Build::Ops::width;
    const bool alignedDst = (reinterpret_cast<std::uintptr_t>(dst) % vectorBytes) == 0;
    float* target = (dst != src && alignedDst) ? dst : work;
    firstPass<typename Build::Ops, inverse>(src, target, values, bitReverse);
    radixStages<Build, inverse>(target, dst, values, twiddles, alignedDst, true);
}
} // namespace orvale::simd::fft
