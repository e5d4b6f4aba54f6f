#pragma once

#include "FftBlockKernel.h"
#include "FftBlockTables.h"
#include "FftMoveKernels.h"
#include "FftRadixKernel.h"
#include "FftRecord.h"
#include "FftSharedTables.h"
#include "FftTableBuilders.h"

#include <cstdint>

/** The blocked complex FFT of the largest orders, written once for every
    build.

    A decimation-in-time FFT of 2^c interleaved complex values in three steps:
    the whole array is bit-reversed (64 x 64 tiles swapped through the work
    buffer, or by the plain table for the smallest blocked orders); it is then
    read as 2^V rows of d = 2^(c-V) values, each transformed on its own by the
    block kernel (a leaf, already in bit-reversed order) or, when too long, by
    the same procedure one level down; last, the V radix-2 stages that combine
    the rows run as radix-8 and radix-4 column passes on chunks of C columns
    gathered into the work buffer. So the large array is only ever touched in
    cache-sized pieces.

    Between the leaves and the last scatter every value is in block-split
    layout of the build's width; the scatters of the top level turn it back
    into interleaved pairs.

    Build traits, beyond those of the radix stages: blockedFrom (first real
    order on this path), leafLimit (largest leaf order), outerOrder(c) and
    chunkOrder(c) (V and B of a level of order c), blockTableFrom (first c
    whose bit reversal goes by tiles), directGatherLast (last c whose out-of-
    place tile reversal gathers straight from the source; below blockTableFrom
    the out-of-place plain reversal copies from src when c is at most this
    too), copyPieceBytes (pieces of the copy that precedes an in-place
    reversal), copyBytes(src, dst, n), scale(c, p, n), radixTwiddles (the
    build's named builder of the leaves' twiddles).
*/
namespace orvale::simd::fft
{
constexpr int kTileBits = 6;
/** The record holds three level tables; the builds' plans use two at most. */
constexpr int kMaxBlockedLevels = 3;
constexpr int64_t kTileValues = int64_t(1) << (2 * kTileBits);

/** Orders of the levels of a blocked transform of order c, top first, and
    the leaf order below the deepest; a level at depth `first` has the
    levels below it only. */
template <typename Build>
struct BlockedPlan
{
    int levels = 0;
    int order[4] = {};
    int leaf = 0;

    explicit BlockedPlan(int c, int first = 0)
    {
        int k = c;
        while (levels < kMaxBlockedLevels - first)
        {
            order[levels++] = k;
            k -= Build::outerOrder(k);
            if (k <= Build::leafLimit)
                break;
        }
        leaf = k;
    }
};

/** The share of the level of order c at depth `level` and of everything
    below it: the leaf twiddles and each level's twiddle table; the work
    buffer holds a leaf and a chunk. */
template <typename Build>
FftSizes blockedLevelSizes(int c, int level)
{
    const BlockedPlan<Build> plan(c, level);
    int64_t spec = 8 * (int64_t(1) << plan.leaf) + 32;
    int64_t work = 8 * (int64_t(1) << plan.leaf);
    for (int l = plan.levels - 1; l >= 0; --l)
    {
        const int k = plan.order[l];
        spec += 4 * (int64_t(1) << k);
        const int64_t chunk = 8 * (int64_t(1) << Build::chunkOrder(k));
        work = work > chunk ? work : chunk;
    }
    return {int(spec), 0, int(work)};
}

/** The blocked part of the three sizes for complex order c: the levels'
    share and the permutation table; the work buffer also holds two tiles. */
template <typename Build>
FftSizes blockedSizes(int c)
{
    const FftSizes levels = blockedLevelSizes<Build>(c, 0);
    int64_t spec = levels.specBytes;
    int64_t work = levels.workBytes;
    if (c >= Build::blockTableFrom)
    {
        spec += 4 * (int64_t(1) << (c - 2 * kTileBits)) + 4128;
        work = work > 65536 ? work : 65536;
    }
    else
        spec += (int64_t(1) << c) + 32;
    return {int(spec), 0, int(work)};
}

/** The column-pass twiddles of a level of order c: for every chunk, for every
    pass, for every run of W work positions p, the slots W^(q P) of q = 1 ..
    R-1 (the last radix-4 pass: q = 1, 2 for the first half of the positions
    only), each as W cosines and W negated sines. P = col0 + p mod C +
    d (p div C) is the position's place in the level. */
template <typename Build>
void buildLevelTwiddles(int c, const float* sines, int tableOrder, float* out)
{
    constexpr int w = Build::Ops::width;
    const int v = Build::outerOrder(c);
    const int64_t d = int64_t(1) << (c - v);
    const int64_t columns = int64_t(1) << (Build::chunkOrder(c) - v);
    const int64_t size = int64_t(1) << tableOrder;
    for (int64_t col0 = 0; col0 < d; col0 += columns)
    {
        int64_t groups = int64_t(1) << v, rows = 1;
        for (int remaining = v; remaining > 0;)
        {
            const bool four = remaining == 2 || remaining == 4 || remaining == 6;
            const int radix = four ? 4 : 8;
            groups /= radix;
            const bool last = four && groups == 1;
            const int64_t span = columns * rows;
            const int64_t length = d * rows * radix;
            const int64_t stride = size / length;
            const int64_t positions = last ? span / 2 : span;
            const int slots = last ? 2 : radix - 1;
            for (int64_t p0 = 0; p0 < positions; p0 += w)
                for (int q = 1; q <= slots; ++q, out += 2 * w)
                    for (int e = 0; e < w; ++e)
                    {
                        const int64_t p = p0 + e;
                        const int64_t place = col0 + p % columns + d * (p / columns);
                        float cosine, sine;
                        foldedCosSin<Build>(sines, size, q * place * stride, cosine, sine);
                        out[e] = cosine;
                        out[w + e] = 0.0f - sine;
                    }
            rows *= radix;
            remaining -= four ? 2 : 3;
        }
    }
}

/** Builds the leaf twiddles and the level tables from the deepest level up,
    from tables on; sets radixTwiddles, levelTwiddles and workBytes and
    returns the end of the top level's reserved block. */
template <typename Build, int depth>
float* buildBlockedTwiddles(SimdFftSpec* spec, int c, const float* sines, int tableOrder,
                            float* tables)
{
    static_assert(depth < kMaxBlockedLevels, "one twiddle table per level");
    const int inner = c - Build::outerOrder(c);
    float* levelTable = nullptr;
    if (inner <= Build::leafLimit)
    {
        spec->radixTwiddles = tables;
        levelTable = Build::radixTwiddles(inner, sines, tableOrder, tables);
        spec->workBytes = static_cast<int32_t>(roundUp32(8 * (int64_t(1) << inner)));
    }
    else if constexpr (depth + 1 < kMaxBlockedLevels)
        levelTable = buildBlockedTwiddles<Build, depth + 1>(spec, inner, sines, tableOrder, tables);
    else
        return tables; // no plan goes this deep
    spec->levelTwiddles[depth] = levelTable;
    buildLevelTwiddles<Build>(c, sines, tableOrder, levelTable);
    const int64_t chunk = 8 * (int64_t(1) << Build::chunkOrder(c));
    if (spec->workBytes < chunk)
        spec->workBytes = static_cast<int32_t>(chunk);
    return levelTable + (int64_t(1) << c);
}

/** The blocked set-up of complex order c: the permutation table at tables
    (record + header), then the twiddles. Returns where the split tables go. */
template <typename Build>
float* initBlocked(SimdFftSpec* spec, int c, const float* sines, int tableOrder, int32_t* tables)
{
    spec->bitReverseTable = tables;
    const bool tiles = c >= Build::blockTableFrom;
    int32_t* end =
        tiles ? buildBlockBitReverseTable(c, kTileBits, tables) : buildBitReverseTable(c, tables);
    float* next =
        buildBlockedTwiddles<Build, 0>(spec, c, sines, tableOrder, reinterpret_cast<float*>(end));
    if (tiles && spec->workBytes < 65536)
        spec->workBytes = 65536;
    return next;
}

/** The last radix-4 pass of a chunk (one group of 4 x span positions): the
    table holds W^P and W^(2P) of the first half of the positions; the second
    half's twiddles are those turned by e^(-i pi/4) and -i, and W^(3P) is
    never needed, as T1 Y1 + T3 Y3 = T1 (Y1 + T2 Y3). */
template <typename Build, bool inverse>
void lastColumnPass(float* data, int64_t span, const float* twiddles)
{
    using Ops = typename Build::Ops;
    using Vec = typename Ops::Vec;
    constexpr int w = Ops::width;
    const Vec s = Ops::set1(nearestSigma);
    const int64_t half = span / 2;
    for (int64_t p = 0; p < span; p += w)
    {
        const bool second = p >= half;
        const float* record = twiddles + 4 * (second ? p - half : p);
        Vec w1r = Ops::loadA(record), w1i = Ops::loadA(record + w);
        Vec w2r = Ops::loadA(record + 2 * w), w2i = Ops::loadA(record + 3 * w);
        if (second)
        {
            const Vec r1 = Ops::mul(Ops::add(w1r, w1i), s);
            w1i = Ops::mul(Ops::sub(w1i, w1r), s);
            w1r = r1;
            const Vec r2 = w2i;
            w2i = Ops::sub(Ops::zero(), w2r);
            w2r = r2;
        }
        const Cx<Ops> y0 = loadInput<Ops, 4, w>(data, 0, span, p, 0);
        const Cx<Ops> y1 = loadInput<Ops, 4, w>(data, 0, span, p, 1);
        const Cx<Ops> y2 =
            twiddle<Ops, inverse>(loadInput<Ops, 4, w>(data, 0, span, p, 2), w2r, w2i);
        const Cx<Ops> u =
            twiddle<Ops, inverse>(loadInput<Ops, 4, w>(data, 0, span, p, 3), w2r, w2i);
        const Cx<Ops> a = y0 + y2, b = y0 - y2;
        const Cx<Ops> sum = twiddle<Ops, inverse>(y1 + u, w1r, w1i);
        const Cx<Ops> diff = twiddle<Ops, inverse>(y1 - u, w1r, w1i);
        const Cx<Ops> x[4] = {a + sum, rotateA<Ops, inverse>(b, diff), a - sum,
                              rotateB<Ops, inverse>(b, diff)};
        for (int q = 0; q < 4; ++q)
        {
            float* at = data + splitOffset<w>(q * span + p);
            Ops::storeA(at, x[q].re);
            Ops::storeA(at + w, x[q].im);
        }
    }
}

/** One column pass over groups of R sub-blocks of span values each, in
    place: every group combines its sub-blocks, which hold the partial
    transforms in bit-reversed order, with the same twiddles. A radix-4 pass
    of a single group is the chunk's last and reads the reduced table. */
template <typename Build, int radix, bool inverse>
void columnPass(float* data, int64_t span, int64_t groups, const float* twiddles)
{
    constexpr int w = Build::Ops::width;
    if (groups < 1)
        return;
    if (radix == 4 && groups == 1)
        lastColumnPass<Build, inverse>(data, span, twiddles);
    else
        radixStage<typename Build::Ops, radix, inverse, w, w, true>(data, 0, groups * radix * span,
                                                                    span, twiddles);
}

/** The V column stages of one gathered chunk of 2^V rows of C columns:
    radix 4 while 2, 4 or 6 bits remain, else radix 8. The twiddle pointer
    runs on through the chunk's passes. */
template <typename Build, bool inverse>
void columnPasses(float* chunk, int v, int64_t columns, const float*& twiddles)
{
    int64_t groups = int64_t(1) << v, span = columns;
    for (int remaining = v; remaining > 0;)
    {
        if (remaining == 2 || remaining == 4 || remaining == 6)
        {
            groups /= 4;
            columnPass<Build, 4, inverse>(chunk, span, groups, twiddles);
            twiddles += (groups == 1 ? 2 : 6) * span;
            span *= 4;
            remaining -= 2;
        }
        else
        {
            groups /= 8;
            columnPass<Build, 8, inverse>(chunk, span, groups, twiddles);
            twiddles += 14 * span;
            span *= 8;
            remaining -= 3;
        }
    }
}

/** Steps 2 and 3 on 2^c contiguous, bit-reversed values at data: the rows,
    then the column passes chunk by chunk. The top level's scatters write
    interleaved pairs, lower levels leave block-split data for the level
    above. */
template <typename Build, bool inverse, int depth>
void blockedLevel(const SimdFftSpec* spec, float* data, int c, float* work)
{
    static_assert(depth < kMaxBlockedLevels, "one twiddle table per level");
    const int v = Build::outerOrder(c);
    const int inner = c - v;
    const int64_t d = int64_t(1) << inner;
    const int64_t rows = int64_t(1) << v;
    const bool scaled = (inverse ? spec->scaleInverse : spec->scaleForward) != 0;
    for (int64_t r = 0; r < rows; ++r)
    {
        float* row = data + 2 * r * d;
        if (inner <= Build::leafLimit)
        {
            blockKernel<Build, inverse>(row, d, spec->radixTwiddles, work, false);
            if (scaled)
                Build::scale(spec->scaleFactor, row, static_cast<int>(2 * d));
        }
        else if constexpr (depth + 1 < kMaxBlockedLevels)
            blockedLevel<Build, inverse, depth + 1>(spec, row, inner, work);
    }
    const int64_t columns = int64_t(1) << (Build::chunkOrder(c) - v);
    const float* twiddles = spec->levelTwiddles[depth];
    for (int64_t col0 = 0; col0 < d; col0 += columns)
    {
        gatherRows<Build>(data + 2 * col0, work, d, rows, columns);
        columnPasses<Build, inverse>(work, v, columns, twiddles);
        scatterRows<Build>(data + 2 * col0, work, d, rows, columns, depth == 0);
    }
}

/** The tiles of the bit reversal: a tile is 64 rows (2^(c-6) values apart)
    of 64 values; tile t's values belong, transposed and reversed on both
    axes, at tile rev(t). In place unless from is given, when each tile is
    gathered from there instead. */
template <typename Build>
void reverseTiles(const float* from, float* data, int c, const int32_t* table, float* work)
{
    const int64_t tiles = int64_t(1) << (c - 2 * kTileBits);
    const int64_t stride = int64_t(1) << (c - kTileBits);
    const int32_t* swapList = table + tiles;
    float* second = work + 2 * kTileValues;
    for (int64_t t = 0; t < tiles; ++t)
    {
        const int64_t mine = 64 * t, partner = table[t];
        if (from != nullptr)
        {
            gatherRows<Build>(from + 2 * partner, work, stride, 64, 64);
            bitReverseBySwapList<Build>(work, kTileValues, swapList);
            scatterRows<Build>(data + 2 * mine, work, stride, 64, 64, false);
            continue;
        }
        if (mine > partner)
            continue;
        gatherRows<Build>(data + 2 * mine, work, stride, 64, 64);
        bitReverseBySwapList<Build>(work, kTileValues, swapList);
        if (mine < partner)
        {
            gatherRows<Build>(data + 2 * partner, second, stride, 64, 64);
            bitReverseBySwapList<Build>(second, kTileValues, swapList);
            scatterRows<Build>(data + 2 * mine, second, stride, 64, 64, false);
        }
        scatterRows<Build>(data + 2 * partner, work, stride, 64, 64, false);
    }
}

/** src (2^c complex values) to dst in bit-reversed order; src may be dst. */
template <typename Build>
void blockedBitReverse(const SimdFftSpec* spec, const float* src, float* dst, int c, float* work)
{
    const int64_t n = int64_t(1) << c;
    const bool inPlace = src == dst;
    const auto copyFirst = [&]
    {
        const int64_t bytes = 8 * n;
        for (int64_t at = 0; at < bytes; at += Build::copyPieceBytes)
        {
            const int64_t piece =
                bytes - at < Build::copyPieceBytes ? bytes - at : Build::copyPieceBytes;
            Build::copyBytes(reinterpret_cast<const char*>(src) + at,
                             reinterpret_cast<char*>(dst) + at, static_cast<int>(piece));
        }
    };
    if (c < Build::blockTableFrom)
    {
        if (!inPlace && c <= Build::directGatherLast)
        {
            bitReverseCopy<Build>(src, dst, n, spec->bitReverseTable);
            return;
        }
        if (!inPlace)
            copyFirst();
        bitReverseInPlace<Build>(dst, n, spec->bitReverseTable);
        return;
    }
    if (!inPlace && c <= Build::directGatherLast)
    {
        reverseTiles<Build>(src, dst, c, spec->bitReverseTable, work);
        return;
    }
    if (!inPlace)
        copyFirst();
    reverseTiles<Build>(nullptr, dst, c, spec->bitReverseTable, work);
}

/** The unnormalised DFT of 2^c interleaved complex values, src to dst (which
    may be src), scaled at the leaves when the record's flag for the
    direction is set. work holds the record's workBytes, 32-byte aligned. */
template <typename Build, bool inverse>
void blockedTransform(const SimdFftSpec* spec, const float* src, float* dst, int c, float* work)
{
    blockedBitReverse<Build>(spec, src, dst, c, work);
    blockedLevel<Build, inverse, 0>(spec, dst, c, work);
}
} // namespace orvale::simd::fft
