#pragma once

#include "FftRadixKernel.h"
#include "FftTableBuilders.h"

#include <cstdint>

/** The split step (forward) and merge step (inverse) of the real FFT,
    written once for every build.

    A real transform of N = 2M samples runs as a complex transform of the M
    values z[n] = x[2n] + i x[2n+1]. The split step pairs bin k with M - k and
    turns Z into the real signal's spectrum X:
      D = Z[k] - conj Z[M-k],  T = (q - i p) D  with (p, q) = (cos/2, (1 - sin)/2),
      X[k] = conj Z[M-k] + T,  X[M-k] = conj (Z[k] - T).
    The merge step turns a PackedSpectrum back into 2 Z (no factor 1/2):
      G = X[k] + conj X[M-k],  D = X[k] - conj X[M-k],  U = i conj(w) D,
      2 Z[k] = G + U,  2 Z[M-k] = conj (G - U),  w = (cos, -sin).
    For the largest orders the twiddle is the product of a coarse and a fine
    table entry, and the split step halves its data first instead.
    Slot 0 (DC and Nyquist) is the entry points' business; bin M/2 is its own
    partner and is written twice with the same value.

    V front bins k .. k+V-1 and their V partners are loaded before anything is
    stored, so both steps work in place. Build traits: Ops, splitLayout,
    twoLevelFrom.
*/
namespace orvale::simd::fft
{
/** The twiddle pairs of bins k .. k+V-1 as a real-part and an imaginary-part vector. */
template <typename Build>
ORV_FFT_INLINE void loadSplitTwiddles(const float* table, int64_t k, bool twoLevel,
                                      typename Build::Ops::Vec& wr, typename Build::Ops::Vec& wi)
{
    using Ops = typename Build::Ops;
    constexpr int lanes = Ops::width;
    const int64_t fine = twoLevel ? (k - 1) % 1024 : k - 1;
    const float* at = table + 2 * fine;
    if constexpr (Build::splitLayout == SplitLayout::pairwise)
    {
        const typename Ops::Vec t0 = Ops::loadA(at), t1 = Ops::loadA(at + lanes);
        wr = Ops::swapAdjacent(Ops::deinterleaveRe(t0, t1));
        wi = Ops::swapAdjacent(Ops::deinterleaveIm(t0, t1));
    }
    else
    {
        static_assert(lanes == 4, "four-bin blocks hold four bins");
        wr = Ops::swapAdjacent(Ops::loadA(at));
        wi = Ops::swapAdjacent(Ops::loadA(at + 4));
    }
    if (twoLevel)
    {
        const float* coarse = table + 2048 + 2 * ((k - 1) / 1024);
        const typename Ops::Vec cr = Ops::set1(coarse[0]), ci = Ops::set1(coarse[1]);
        const typename Ops::Vec fr = wr, fi = wi;
        wr = Ops::sub(Ops::mul(cr, fr), Ops::mul(ci, fi));
        wi = Ops::add(Ops::mul(cr, fi), Ops::mul(ci, fr));
    }
}

/** xf = G + U, xb = conj (G - U) for G = f + conj b, d = f - conj b and
    U = d (wi + i wr), the merge's turn, or with back d (wi - i wr), the
    split's: the table twiddle product with the parts' roles exchanged. */
template <typename Ops, bool back>
ORV_FFT_INLINE void butterflyOfPartners(Cx<Ops> f, Cx<Ops> b, typename Ops::Vec wr,
                                        typename Ops::Vec wi, Cx<Ops>& xf, Cx<Ops>& xb)
{
    const Cx<Ops> g = {Ops::add(f.re, b.re), Ops::sub(f.im, b.im)};
    const Cx<Ops> d = {Ops::sub(f.re, b.re), Ops::add(f.im, b.im)};
    const Cx<Ops> u = twiddle<Ops, back>(d, wi, wr);
    xf = g + u;
    xb = {Ops::sub(g.re, u.re), Ops::sub(u.im, g.im)};
}

/** Forward split step in place on data (M complex values, Z[1 .. M-1]), or,
    with merge, the merge step from src to dst (which may be src). */
template <typename Build, bool merge>
void splitOrMerge(const float* src, float* dst, int64_t values, const float* twiddles,
                  bool twoLevel)
{
    using Ops = typename Build::Ops;
    using Vec = typename Ops::Vec;
    constexpr int lanes = Ops::width;
    for (int64_t k = 1; k <= values / 2; k += lanes)
    {
        const int64_t backStart = values - k - (lanes - 1);
        const float* front = src + 2 * k;
        const float* back = src + 2 * backStart;
        const Vec f0 = Ops::loadU(front), f1 = Ops::loadU(front + lanes);
        const Vec b0 = Ops::loadU(back), b1 = Ops::loadU(back + lanes);
        // Lane l of f holds bin k + lanePosition[l], lane l of b its partner.
        const Cx<Ops> f = {Ops::deinterleaveRe(f0, f1), Ops::deinterleaveIm(f0, f1)};
        const Cx<Ops> b = {Ops::mirror(Ops::deinterleaveRe(b0, b1)),
                           Ops::mirror(Ops::deinterleaveIm(b0, b1))};
        Vec wr, wi;
        loadSplitTwiddles<Build>(twiddles, k, twoLevel, wr, wi);

        Cx<Ops> xf, xb;
        if (merge)
            butterflyOfPartners<Ops, false>(f, b, wr, wi, xf, xb);
        else if (!twoLevel)
        {
            // wr, wi hold (p, q) = (cos/2, 1/2 - sin/2) here.
            const Cx<Ops> d = {Ops::sub(f.re, b.re), Ops::add(f.im, b.im)};
            const Cx<Ops> t = twiddle<Ops, true>(d, wi, wr);
            xf = {Ops::add(b.re, t.re), Ops::sub(t.im, b.im)};
            xb = {Ops::sub(f.re, t.re), Ops::sub(t.im, f.im)};
        }
        else
        {
            const Vec half = Ops::set1(0.5f);
            const Cx<Ops> fh = {Ops::mul(half, f.re), Ops::mul(half, f.im)};
            const Cx<Ops> bh = {Ops::mul(half, b.re), Ops::mul(half, b.im)};
            butterflyOfPartners<Ops, true>(fh, bh, wr, wi, xf, xb);
        }

        float* frontOut = dst + 2 * k;
        float* backOut = dst + 2 * backStart;
        Ops::storeU(frontOut, Ops::reinterleaveLow(xf.re, xf.im));
        Ops::storeU(frontOut + lanes, Ops::reinterleaveHigh(xf.re, xf.im));
        const Vec backRe = Ops::mirror(xb.re), backIm = Ops::mirror(xb.im);
        Ops::storeU(backOut, Ops::reinterleaveLow(backRe, backIm));
        Ops::storeU(backOut + lanes, Ops::reinterleaveHigh(backRe, backIm));
    }
}
} // namespace orvale::simd::fft
