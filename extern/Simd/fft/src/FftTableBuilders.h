#pragma once

#include "FftRecord.h"
#include "FftSharedTables.h"

#include <cmath>
#include <cstdint>

/** The table builders of the SIMD real FFT, written once for every build.

    Every twiddle is copied (or negated) out of one quarter-wave sine table
    S(t) = sin(2 pi t / T), t = 0 .. T/4, so equal angles give equal bits in
    every table of a record. Orders up to 10 read the static table of order 10;
    larger orders build a table of their own order at set-up. Negation is
    always 0.0 - v, so that a negated zero is +0.0.

    Each builder writes at the address it is given and returns the end of what
    it reserved rounded up to 32 bytes, where the next table starts.

    The Build traits supply: Ops::width (lanes of the stage vectors),
    radixOf(c, done, index) (the stage plan), twoLevelFrom (first real order
    with two-level split tables) and splitLayout.
*/
namespace orvale::simd::fft
{
/** How the split and merge twiddles of four (or eight) bins are laid out. */
enum class SplitLayout
{
    /** (p, q) pairs, bins 2, 1, 4, 3, ... */
    pairwise,
    /** blocks of four bins: p of bins 2, 1, 4, 3, then q in the same order */
    quadBlocks,
};

/** Float index of p of bin k (k >= 1) in a table of the layout; q follows at +1
    (pairwise) or +4 (quadBlocks). */
static inline int64_t splitSlot(SplitLayout layout, int64_t k)
{
    const int64_t e = (k - 1) ^ 1;
    if (layout == SplitLayout::pairwise)
        return 2 * e;
    return 8 * (e / 4) + e % 4;
}

static inline int64_t splitQOffset(SplitLayout layout)
{
    return layout == SplitLayout::pairwise ? 1 : 4;
}

/** cos and sin of 2 pi t / T from the quarter-wave table, 0 <= t < T. */
template <typename Build>
void foldedCosSin(const float* sines, int64_t size, int64_t t, float& c, float& s)
{
    const int64_t quarter = size / 4;
    if (t <= quarter)
    {
        c = sines[quarter - t];
        s = sines[t];
    }
    else if (t <= 2 * quarter)
    {
        c = 0.0f - sines[t - quarter];
        s = sines[2 * quarter - t];
    }
    else if (t <= 3 * quarter)
    {
        c = 0.0f - sines[3 * quarter - t];
        s = 0.0f - sines[t - 2 * quarter];
    }
    else
    {
        c = sines[t - 3 * quarter];
        s = 0.0f - sines[size - t];
    }
}

/** The quarter-wave table of order m. Above order 10 in double precision:
    sines up to the eighth wave, cosines of the complement above it, so that
    every entry comes from a small angle. Up to order 10 every entry is the
    static table's at the same angle, and the last one exactly 1 (set-up never
    asks for these: it reads the static table itself). */
template <typename Build>
float* buildSineTable(int m, float* table)
{
    const int64_t n = int64_t(1) << m;
    if (m <= 10)
    {
        const int64_t stride = int64_t(1) << (10 - m);
        for (int64_t k = 0; k < n / 4; ++k)
            table[k] = simdFftSineTable1024[k * stride];
        table[n / 4] = 1.0f;
        return alignUp32(table + n / 4 + 1);
    }
    const double step = 6.283185307179586 / static_cast<double>(n);
    for (int64_t k = 0; k <= n / 8; ++k)
        table[k] = static_cast<float>(std::sin(static_cast<double>(k) * step));
    for (int64_t k = n / 8 + 1; k <= n / 4; ++k)
        table[k] = static_cast<float>(std::cos(static_cast<double>(n / 4 - k) * step));
    return alignUp32(table + n / 4 + 1);
}

/** Twiddles of the stages of a complex transform of M = 2^c points, one
    section per stage in plan order. A stage of radix R and span L (P = R L)
    has one record per run of B = min(L, lanes) positions p; a record holds,
    for j = 1 .. R-1, B values cos(2 pi j p / P) and then B values
    -sin(2 pi j p / P). 2 (M - 4) floats in all; 8M bytes are reserved. */
template <typename Build>
float* buildRadixTwiddles(int c, const float* sines, int tableOrder, float* out)
{
    if (c <= 3)
        return out;
    constexpr int lanes = Build::Ops::width;
    const int64_t size = int64_t(1) << tableOrder;
    float* w = out;
    int64_t span = 4;
    for (int done = 2, index = 0; done < c; ++index)
    {
        const int radix = Build::radixOf(c, done, index);
        const int64_t product = radix * span;
        const int64_t block = span < lanes ? span : lanes;
        const int64_t stride = size / product;
        for (int64_t p0 = 0; p0 < span; p0 += block)
        {
            for (int j = 1; j < radix; ++j)
            {
                for (int64_t e = 0; e < block; ++e)
                {
                    float cosine, sine;
                    foldedCosSin<Build>(sines, size, j * (p0 + e) * stride, cosine, sine);
                    w[e] = cosine;
                    w[block + e] = 0.0f - sine;
                }
                w += 2 * block;
            }
        }
        span = product;
        done += radix == 8 ? 3 : 2;
    }
    return alignUp32(out + 2 * (int64_t(1) << c));
}

/** The split (post) or merge (pre) twiddles of real order m. Single-level:
    bins k = 1 .. N/4, post (0.5 cos, 0.5 - 0.5 sin), pre (cos, -sin).
    Two-level: fine (cos, -sin) of bins 1 .. 1024 in the layout, then coarse
    (cos, -sin) of 1024 g for g < N/4096 as plain pairs. Orders below 4,
    which have no split step, hold bins 0 .. N/4 - 1 as plain pairs. */
template <typename Build, bool post>
float* buildSplitTwiddles(int m, const float* sines, int tableOrder, float* out)
{
    constexpr SplitLayout layout = Build::splitLayout;
    const int64_t n = int64_t(1) << m;
    const int64_t stride = (int64_t(1) << tableOrder) / n;
    const int64_t quarter = n / 4;
    const int64_t q = splitQOffset(layout);
    if (m < Build::twoLevelFrom)
    {
        const bool plain = m < 4;
        for (int64_t k = plain ? 0 : 1; k <= (plain ? quarter - 1 : quarter); ++k)
        {
            const float c = sines[(quarter - k) * stride];
            const float s = sines[k * stride];
            float* slot = plain ? out + 2 * k : out + splitSlot(layout, k);
            const int64_t second = plain ? 1 : q;
            if (post)
            {
                slot[0] = 0.5f * c;
                // Rounded once, from the exact double value.
                slot[second] = static_cast<float>(0.5 - 0.5 * static_cast<double>(s));
            }
            else
            {
                slot[0] = c;
                slot[second] = 0.0f - s;
            }
        }
        return alignUp32(out + 2 * quarter);
    }
    for (int64_t k = 1; k <= 1024; ++k)
    {
        float* slot = out + splitSlot(layout, k);
        slot[0] = sines[(quarter - k) * stride];
        slot[q] = 0.0f - sines[k * stride];
    }
    float* coarse = out + 2048;
    for (int64_t g = 0; g < n / 4096; ++g)
    {
        coarse[2 * g] = sines[(quarter - 1024 * g) * stride];
        coarse[2 * g + 1] = 0.0f - sines[1024 * g * stride];
    }
    return alignUp32(coarse + 2 * (n / 4096));
}
} // namespace orvale::simd::fft
