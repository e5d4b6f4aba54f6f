#pragma once

#include "FftPermutations.h"
#include "FftRadixKernel.h"

#include <cstdint>
#include <cstring>

/** The block kernel and the bit-reversal permutations of complex data,
    written once for every build.

    The block kernel is the radix transform for data the caller has already
    put into bit-reversed order: a radix-4 pass over consecutive values takes
    the place of the gathering first pass, and the stages after it are the
    radix transform's own, so on bit-reversed data it returns bit for bit what
    the radix transform returns on the same data in natural order. The SSE3
    build runs its real order 17 this way: the permutation walks the array in
    4 x 4 chunks instead of gathering it value by value across 512 KiB. The
    blocked transform of the largest orders (FftBlockedKernel.h) bit-reverses
    its whole array first, so it runs every leaf through the block kernel,
    with block-split output for its column passes, and the smallest blocked
    orders through these permutations.
*/
namespace orvale::simd::fft
{
/** data[t] and data[rev(K, t)] exchanged for every t, n = 2^K >= 8 complex
    values: the 8-byte member of the permutation family. */
template <typename Build>
void bitReverseInPlace(float* data, int64_t n, const int32_t* table)
{
    bitReverseByTableOf<Build, 8>(data, data, n, table);
}

/** dst[t] = src[rev(K, t)] for n = 2^K >= 8 complex values; src and dst do
    not overlap. */
template <typename Build>
void bitReverseCopy(const float* src, float* dst, int64_t n, const int32_t* table)
{
    bitReverseByTableOf<Build, 8>(src, dst, n, table);
}

/** The 4-point transforms of consecutive values: block t of the target
    receives the transform of source values 4t .. 4t+3 read as the inputs 0,
    2, 1, 3 of the radix-4 butterfly, which is what the first pass of the
    radix transform leaves there for the same data in natural order. Four
    blocks per step, read and written at the same offsets, so target may be
    the source's own (interleaved) data. */
template <typename Build, bool inverse, typename Source>
void leadingPassFrom(const Source& source, float* target, int64_t values)
{
    using Quad = typename Build::Quad;
    using Vec = typename Quad::Vec;
    for (int64_t t0 = 0; t0 < values / 4; t0 += 4)
    {
        Vec re[4], im[4];
        for (int b = 0; b < 4; ++b)
        {
            const Cx<Quad> v = source.template load<Quad>(4 * (t0 + b));
            re[b] = v.re;
            im[b] = v.im;
        }
        Quad::transpose(re[0], re[1], re[2], re[3]);
        Quad::transpose(im[0], im[1], im[2], im[3]);
        const Cx<Quad> a[4] = {{re[0], im[0]}, {re[2], im[2]}, {re[1], im[1]}, {re[3], im[3]}};
        Cx<Quad> y[4];
        butterfly4<Quad, inverse>(a, y);
        Quad::transpose(y[0].re, y[1].re, y[2].re, y[3].re);
        Quad::transpose(y[0].im, y[1].im, y[2].im, y[3].im);
        float* block = target + 8 * t0;
        const Vec outRe[4] = {y[0].re, y[1].re, y[2].re, y[3].re};
        const Vec outIm[4] = {y[0].im, y[1].im, y[2].im, y[3].im};
        for (int b = 0; b < 4; ++b)
        {
            Quad::storeA(block + 8 * b, outRe[b]);
            Quad::storeA(block + 8 * b + 4, outIm[b]);
        }
    }
}

template <typename Build, bool inverse>
void leadingPass(const float* data, float* target, int64_t values)
{
    leadingPassFrom<Build, inverse>(InterleavedSource{data}, target, values);
}

/** The unnormalised transform of the M values of data (M >= 64), which hold
    their input in bit-reversed order, in place to natural order: interleaved
    pairs, or with interleaveOutput false block-split in blocks of the build's
    width, the same bits either way. The stages run in data when it sits on a
    vector boundary, otherwise in work (8M bytes, vector-aligned). */
template <typename Build, bool inverse>
void blockKernel(float* data, int64_t values, const float* twiddles, float* work,
                 bool interleaveOutput)
{
    constexpr int vectorBytes = 4 * Build::Ops::width;
    const bool aligned = (reinterpret_cast<std::uintptr_t>(data) % vectorBytes) == 0;
    float* target = aligned ? data : work;
    leadingPass<Build, inverse>(data, target, values);
    radixStages<Build, inverse>(target, data, values, twiddles, aligned, interleaveOutput);
}

/** The half-size complex transform of a record's order by permutation and
    block kernel: forward src to dst (src may be dst), inverse in place on dst. */
template <typename Build, bool inverse>
void bitReversedTransform(const float* src, float* dst, int64_t values, const float* twiddles,
                          const int32_t* bitReverse, float* work)
{
    if (src == dst)
        bitReverseInPlace<Build>(dst, values, bitReverse);
    else
        bitReverseCopy<Build>(src, dst, values, bitReverse);
    blockKernel<Build, inverse>(dst, values, twiddles, work, true);
}
} // namespace orvale::simd::fft

/** The SSE builds' named members, for their tests. The block kernels'
    interleaveOutput is 1 for interleaved pairs; any other value leaves
    block-split groups of four. */
namespace orvale::simd::fft
{
void fftBitReverseInPlaceSse41(float* data, int64_t n, const int32_t* bitReverseTable);
void fftBitReverseCopySse41(const float* src, float* dst, int64_t n,
                            const int32_t* bitReverseTable);
void fftBlockKernelForwardSse41(float* data, uint64_t n, const float* twiddles, float* work,
                                int interleaveOutput);
void fftBlockKernelInverseSse41(float* data, uint64_t n, const float* twiddles, float* work,
                                int interleaveOutput);

void fftBitReverseInPlaceSse3(float* data, int64_t n, const int32_t* bitReverseTable);
void fftBitReverseCopySse3(const float* src, float* dst, int64_t n, const int32_t* bitReverseTable);
void fftBlockKernelForwardSse3(float* data, uint64_t n, const float* twiddles, float* work,
                               int interleaveOutput);
void fftBlockKernelInverseSse3(float* data, uint64_t n, const float* twiddles, float* work,
                               int interleaveOutput);
} // namespace orvale::simd::fft
