#pragma once

#include "FftBlockKernel.h"
#include "FftRadixKernel.h"

#include <cstdint>

/** The complex transforms for split data (real parts and imaginary parts in
    two float arrays), written once for every build.

    They are the radix transform with another source for its first pass and
    another output for its last stage; the passes in between are the radix
    transform's own, on its block-split work area. So each returns, bit for
    bit, what the radix transform of its build returns for the same values
    interleaved:
    - splitRadixTransform: natural order in, natural order out;
    - splitBlockKernel: bit-reversed order in, natural order out, in place;
    - fourColumnTransform and radix8Combine (four-lane builds): the transform
      of 8c values divided at its last radix-8 stage: two calls for the
      columns 0-3 and 4-7 of the values read as c rows of eight, and one
      combining call, give the radix transform of the 8c values.

    The split arrays may sit at any 4-byte alignment; the work area is always
    the caller's vector-aligned work buffer, never the destination.
*/
namespace orvale::simd::fft
{
template <typename Build>
bool vectorAligned(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % (4 * Build::Ops::width) == 0;
}

/** Value i of split arrays. */
struct SplitSource
{
    const float* re;
    const float* im;

    template <typename Ops>
    ORV_FFT_INLINE Cx<Ops> load(int64_t i) const
    {
        return {Ops::loadU(re + i), Ops::loadU(im + i)};
    }
    template <typename Ops>
    static constexpr int lane(int l)
    {
        return l;
    }
};

/** Results into split arrays. */
template <bool aligned>
struct SplitOutput
{
    float* re;
    float* im;

    template <typename Ops>
    ORV_FFT_INLINE void store(int64_t index, typename Ops::Vec r, typename Ops::Vec i) const
    {
        storeTwo<Ops, aligned>(re + index, r, im + index, i);
    }
};

/** Results as four-value blocks (four real parts, four imaginary parts), the
    layout of the work area between passes. */
template <bool aligned>
struct QuadBlockOutput
{
    float* dst;

    template <typename Ops>
    ORV_FFT_INLINE void store(int64_t index, typename Ops::Vec re, typename Ops::Vec im) const
    {
        static_assert(Ops::width == 4, "a block holds four values");
        float* at = dst + splitOffset<4>(index);
        storeTwo<Ops, aligned>(at, re, at + 4, im);
    }
};

/** Single floats for the butterflies of the 8-point transform, which has no
    twiddles and no work area. */
template <typename Build>
struct ScalarOps
{
    using Vec = float;
    static constexpr int width = 1;
    ORV_FFT_INLINE static float set1(float x) { return x; }
    ORV_FFT_INLINE static float add(float a, float b) { return a + b; }
    ORV_FFT_INLINE static float sub(float a, float b) { return a - b; }
    ORV_FFT_INLINE static float mul(float a, float b) { return a * b; }
};

/** The 8-point transform: one radix-8 butterfly. All values are read before
    the first is written, so dst may be src. */
template <typename Build, bool inverse>
void splitEightPoint(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm)
{
    using Ops = ScalarOps<Build>;
    const auto load = [&](int j) ORV_FFT_LAMBDA_INLINE { return Cx<Ops>{srcRe[j], srcIm[j]}; };
    const auto store = [&](int q, Cx<Ops> y) ORV_FFT_LAMBDA_INLINE
    {
        dstRe[q] = y.re;
        dstIm[q] = y.im;
    };
    stageStep<Ops, 8, inverse>(load, store);
}

/** The stages of the radix transform from the work area into split arrays. */
template <typename Build, bool inverse>
void splitStages(float* work, float* dstRe, float* dstIm, int64_t values, const float* twiddles)
{
    if (vectorAligned<Build>(dstRe) && vectorAligned<Build>(dstIm))
        radixStagesInto<Build, inverse>(work, values, twiddles, SplitOutput<true>{dstRe, dstIm});
    else
        radixStagesInto<Build, inverse>(work, values, twiddles, SplitOutput<false>{dstRe, dstIm});
}

/** The unnormalised transform of M values (M >= 8; four-lane builds M >= 8,
    eight-lane builds M >= 32), natural order to natural order. The source is
    read by the first pass only, so dst may be src; otherwise they must not
    overlap. work: 8M bytes, vector-aligned. */
template <typename Build, bool inverse>
void splitRadixTransform(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                         int64_t values, const float* twiddles, const int32_t* bitReverse,
                         float* work)
{
    if (values == 8)
    {
        splitEightPoint<Build, inverse>(srcRe, srcIm, dstRe, dstIm);
        return;
    }
    gatherFirstPass<typename Build::Ops, inverse>(SplitSource{srcRe, srcIm}, work, values,
                                                  bitReverse);
    splitStages<Build, inverse>(work, dstRe, dstIm, values, twiddles);
}

/** The unnormalised transform of M values (M >= 64) that re, im hold in
    bit-reversed order, in place to natural order. work: 8M bytes,
    vector-aligned. */
template <typename Build, bool inverse>
void splitBlockKernel(float* re, float* im, int64_t values, const float* twiddles, float* work)
{
    leadingPassFrom<Build, inverse>(SplitSource{re, im}, work, values);
    splitStages<Build, inverse>(work, re, im, values, twiddles);
}

/** First pass of four columns at once: for each column e = 0..3 of the rows
    (values 8r + e of the source), region e of the area (c values from value
    e c on) receives what the radix transform's first pass writes for that
    column alone. Lanes are columns; one transpose turns them into blocks. */
template <typename Build, bool inverse, typename Source>
void columnFirstPass(const Source& rows, float* area, int64_t c, const int32_t* bitReverse)
{
    using Quad = typename Build::Quad;
    static_assert(Quad::width == 4, "four columns, one per lane");
    const int64_t quarter = c / 4;
    for (int64_t i = 0; i < quarter; ++i)
    {
        const int64_t j = bitReverse[i] / 2;
        Cx<Quad> a[4], y[4];
        for (int q = 0; q < 4; ++q)
            a[q] = rows.template load<Quad>(8 * (j + q * quarter));
        butterfly4<Quad, inverse>(a, y);
        Quad::transpose(y[0].re, y[1].re, y[2].re, y[3].re);
        Quad::transpose(y[0].im, y[1].im, y[2].im, y[3].im);
        for (int e = 0; e < 4; ++e)
        {
            float* block = area + 2 * (e * c + 4 * i);
            Quad::storeA(block, y[e].re);
            Quad::storeA(block + 4, y[e].im);
        }
    }
}

/** The c-point transforms of the four columns that begin at the source, the
    result of column e as four-value blocks from value e c of dst on. The
    stages run in area (vector-aligned, 4c values), which may be dst. */
template <typename Build, bool inverse, typename Source>
void fourColumnTransform(const Source& rows, float* area, float* dst, int64_t c,
                         const float* twiddles, const int32_t* bitReverse)
{
    columnFirstPass<Build, inverse>(rows, area, c, bitReverse);
    const bool aligned = vectorAligned<Build>(dst);
    for (int64_t e = 0; e < 4; ++e)
    {
        float* region = area + 2 * e * c;
        float* out = dst + 2 * e * c;
        if (aligned)
            radixStagesInto<Build, inverse>(region, c, twiddles, QuadBlockOutput<true>{out});
        else
            radixStagesInto<Build, inverse>(region, c, twiddles, QuadBlockOutput<false>{out});
    }
}

/** The last radix-8 stage of an 8a-point transform over the eight a-point
    sub-transforms at src (four-value blocks, vector-aligned, natural order
    of sub-transform), for the first count positions (at least one block of
    four), with the stage's twiddle records. The source is only read. */
template <typename Build, bool inverse, typename Output>
void radix8Combine(const float* src, int64_t a, int64_t count, const float* records,
                   const Output& output)
{
    using Quad = typename Build::Quad;
    static_assert(Quad::width == 4, "records of four positions");
    const int64_t positions = count <= 4 ? 4 : (count + 3) / 4 * 4;
    lastStage<Quad, 8, inverse, 4, false>(src, a, positions, records, output);
}

/** fourColumnTransform from interleaved rows; the stages run in dst when it
    is vector-aligned and not the source, else in work. */
template <typename Build, bool inverse>
void fourColumnInterleaved(const float* src, float* dst, int64_t c, const float* twiddles,
                           const int32_t* bitReverse, float* work)
{
    float* area = (dst != src && vectorAligned<Build>(dst)) ? dst : work;
    fourColumnTransform<Build, inverse>(InterleavedSource{src}, area, dst, c, twiddles, bitReverse);
}

/** radix8Combine into interleaved pairs. */
template <typename Build, bool inverse>
void radix8CombineInterleaved(const float* src, float* dst, int64_t a, int64_t count,
                              const float* records)
{
    if (vectorAligned<Build>(dst))
        radix8Combine<Build, inverse>(src, a, count, records, InterleavedOutput<true>{dst});
    else
        radix8Combine<Build, inverse>(src, a, count, records, InterleavedOutput<false>{dst});
}

/** radix8Combine into split arrays. */
template <typename Build, bool inverse>
void radix8CombineSplit(const float* src, float* dstRe, float* dstIm, int64_t a, int64_t count,
                        const float* records)
{
    if (vectorAligned<Build>(dstRe) && vectorAligned<Build>(dstIm))
        radix8Combine<Build, inverse>(src, a, count, records, SplitOutput<true>{dstRe, dstIm});
    else
        radix8Combine<Build, inverse>(src, a, count, records, SplitOutput<false>{dstRe, dstIm});
}

/** rows x rowLength values of split rows (stride floats apart) into
    four-value blocks at the vector-aligned dst; rowLength a multiple of 8. */
template <typename Build>
void gatherSplitRows(const float* re, const float* im, float* dst, int64_t stride, int64_t rows,
                     int64_t rowLength)
{
    using Quad = typename Build::Quad;
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t k = 0; k < rowLength; k += 4)
        {
            const Cx<Quad> v = SplitSource{re + r * stride, im + r * stride}.load<Quad>(k);
            QuadBlockOutput<true>{dst}.store<Quad>(r * rowLength + k, v.re, v.im);
        }
}

/** The reverse of gatherSplitRows. */
template <typename Build>
void scatterSplitRows(float* re, float* im, const float* src, int64_t stride, int64_t rows,
                      int64_t rowLength)
{
    using Quad = typename Build::Quad;
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t k = 0; k < rowLength; k += 4)
        {
            const float* at = src + splitOffset<4>(r * rowLength + k);
            SplitOutput<false>{re + r * stride, im + r * stride}.store<Quad>(k, Quad::loadA(at),
                                                                             Quad::loadA(at + 4));
        }
}
} // namespace orvale::simd::fft
