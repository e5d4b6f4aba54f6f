#pragma once

#include "SinCosScalar.h"

#include <Simd/SimdStatus.h>

/** Sine and cosine of a float array, in blocks of eight with double-precision
    polynomials, the arguments a block cannot serve sent to slower code.

    Two kernels, each written once:
    - sinCosNarrow, the SSE builds' (SSE2 only, over Ops128 with its double
      lanes): arguments up to 10000 reduced by the nearest multiple of pi/2
      (k from a single-precision product), separate short polynomials for
      sine and cosine, the quadrant choosing and negating them; a block with
      any |x| > 10000, infinite or NaN goes to the scalar path element by
      element. The kernel runs with round-to-nearest and without
      flush-to-zero or denormals-are-zero, switching them off for the call
      when the caller has them on; exception flags raised during the call
      are kept when the caller's register is put back.
    - sinCosWide, the AVX build's (8 lanes): arguments up to 10000 reduced
      by the nearest multiple of pi, one sine polynomial serving the cosine
      too (cos r = -sin(r - pi/2) for r >= 0, sin(r + pi/2) below); a block
      with a larger argument takes a single-precision Payne-Hanek path over
      the bits of 1/(2 pi) and the table of 256 angles, only infinite and
      NaN lanes going to the scalar path. It runs under the caller's
      control register, so its cosine of 1.0 is 0.540302336 where the SSE
      builds give 0.540302277.

    The remaining n mod 8 elements go one at a time through the same code.
    An infinite argument gives NaN outputs, status 19 and the invalid flag.
*/
namespace orvale::simd::kernels
{
namespace
{

constexpr int sinCosFastLimitBits = 0x461C4000;   // 10000.0f
constexpr float sinCosFloatShifter = 12582912.0f; // 1.5 * 2^23
constexpr unsigned mxcsrNonDefaultModes = 0xE040; // flush-to-zero, rounding, denormals-are-zero
constexpr unsigned mxcsrAllFlags = 0x3F;

/** The fast paths' common core: k = x scale rounded to the nearest whole
    number through the shifter (shifted keeps k in its low mantissa bits,
    which give the quadrant), then for each half of the lanes, in double
    precision, step(r, s, c) on r = x - k (hi + lo), the period's part split
    so that k hi is exact for every k the fast paths meet; s and c come back
    rounded to float. */
template <typename Ops, typename Step>
void byReducedHalves(typename Ops::Vec x, float scale, double hi, double lo, const Step& step,
                     typename Ops::Vec& shifted, typename Ops::Vec& s, typename Ops::Vec& c)
{
    using DVec = typename Ops::DVec;
    shifted = Ops::add(Ops::mul(x, Ops::set1(scale)), Ops::set1(sinCosFloatShifter));
    const typename Ops::Vec k = Ops::sub(shifted, Ops::set1(sinCosFloatShifter));
    auto reduced = [&](DVec xd, DVec kd) {
        return Ops::dsub(Ops::dsub(xd, Ops::dmul(kd, Ops::dset1(hi))),
                         Ops::dmul(kd, Ops::dset1(lo)));
    };
    DVec sLow, cLow, sHigh, cHigh;
    step(reduced(Ops::widenLow(x), Ops::widenLow(k)), sLow, cLow);
    step(reduced(Ops::widenHigh(x), Ops::widenHigh(k)), sHigh, cHigh);
    s = Ops::narrowPair(sLow, sHigh);
    c = Ops::narrowPair(cLow, cHigh);
}

// --- SSE builds --------------------------------------------------------------

/** sin and cos of four values with |x| <= 10000. */
template <typename Ops>
void sinCosFourNarrow(typename Ops::Vec x, typename Ops::Vec& sinOut, typename Ops::Vec& cosOut)
{
    using Vec = typename Ops::Vec;
    using DVec = typename Ops::DVec;
    auto polynomials = [](DVec r, DVec& s, DVec& c)
    {
        const DVec z = Ops::dmul(r, r);
        DVec ps = Ops::dadd(Ops::dset1(0.0083321607615217657),
                            Ops::dmul(z, Ops::dset1(-0.00019515283190447318)));
        ps = Ops::dadd(Ops::dset1(-0.16666654612881793), Ops::dmul(z, ps));
        s = Ops::dmul(r, Ops::dadd(Ops::dset1(1.0), Ops::dmul(z, ps)));
        DVec pc = Ops::dadd(Ops::dset1(-0.0013887316254360454),
                            Ops::dmul(z, Ops::dset1(2.4433157058349041e-05)));
        pc = Ops::dadd(Ops::dset1(0.041666645682975567), Ops::dmul(z, pc));
        pc = Ops::dadd(Ops::dset1(-0.5), Ops::dmul(z, pc));
        c = Ops::dadd(Ops::dset1(1.0), Ops::dmul(z, pc));
    };
    Vec shifted, s, c;
    byReducedHalves<Ops>(x, 0.636619747f, 1.5707963267923333, 2.5633441515945189e-12, polynomials,
                         shifted, s, c);

    // Quadrant q = k mod 4 from the low bits of the shifted sum.
    const typename Ops::IVec q = Ops::bitsOf(shifted);
    const Vec odd =
        Ops::floatsOf(Ops::template shiftRightArith<31>(Ops::template shiftLeft<31>(q)));
    const typename Ops::IVec bit0 = Ops::template shiftLeft<31>(q);
    const typename Ops::IVec bit1 =
        Ops::iand(Ops::template shiftLeft<30>(q), Ops::iset1(static_cast<int>(0x80000000u)));
    sinOut = Ops::xorBits(Ops::select(odd, c, s), Ops::floatsOf(bit1));
    cosOut = Ops::xorBits(Ops::select(odd, s, c), Ops::floatsOf(Ops::ixor(bit0, bit1)));
}

template <typename Ops>
bool anyBeyondFastRange(typename Ops::Vec x)
{
    const typename Ops::IVec magnitude =
        Ops::iand(Ops::bitsOf(x), Ops::iset1(0x7FFFFFFF)); // infinities and NaN count
    return Ops::maskBits(
               Ops::floatsOf(Ops::igreater(magnitude, Ops::iset1(sinCosFastLimitBits)))) != 0;
}

template <typename Ops, SinCosScalarAt sinCosScalarAt>
int sinCosNarrowBody(const float* x, float* sinOut, float* cosOut, int n)
{
    using Vec = typename Ops::Vec;
    int status = statusOk;
    auto scalar = [&](int i) { sinCosScalarAt(i, x, sinOut, cosOut, &status); };
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const Vec a = Ops::loadU(x + i);
        const Vec b = Ops::loadU(x + i + 4);
        if (anyBeyondFastRange<Ops>(a) || anyBeyondFastRange<Ops>(b))
        {
            for (int j = 0; j < 8; ++j)
                scalar(i + j);
            continue;
        }
        Vec s, c;
        sinCosFourNarrow<Ops>(a, s, c);
        Ops::storeU(sinOut + i, s);
        Ops::storeU(cosOut + i, c);
        sinCosFourNarrow<Ops>(b, s, c);
        Ops::storeU(sinOut + i + 4, s);
        Ops::storeU(cosOut + i + 4, c);
    }
    for (; i < n; ++i)
    {
        // One element: reduced as |x|, the sign of x put on the sine.
        const Vec v = Ops::set1(x[i]);
        if (anyBeyondFastRange<Ops>(v))
        {
            scalar(i);
            continue;
        }
        const Vec sign = Ops::andBits(v, Ops::fromBits(static_cast<int>(0x80000000u)));
        Vec s, c;
        sinCosFourNarrow<Ops>(Ops::xorBits(v, sign), s, c);
        sinOut[i] = Ops::first(Ops::xorBits(s, sign));
        cosOut[i] = Ops::first(c);
    }
    return status;
}

template <typename Ops, SinCosScalarAt sinCosScalarAt>
int sinCosNarrow(const float* x, float* sinOut, float* cosOut, int n)
{
    const unsigned entry = Ops::readControl();
    const bool switched = (entry & mxcsrNonDefaultModes) != 0;
    if (switched)
        Ops::writeControl(entry & ~mxcsrNonDefaultModes);
    const int status = sinCosNarrowBody<Ops, sinCosScalarAt>(x, sinOut, cosOut, n);
    // The caller's modes come back; its flags and those raised here stay raised.
    if (switched)
        Ops::writeControl(entry | (Ops::readControl() & mxcsrAllFlags));
    return status;
}

// --- AVX build ---------------------------------------------------------------

/** sin and cos of eight values with |x| <= 10000 (or NaN). */
template <typename Ops>
void sinCosEightWide(typename Ops::Vec x, typename Ops::Vec& sinOut, typename Ops::Vec& cosOut)
{
    using Vec = typename Ops::Vec;
    using DVec = typename Ops::DVec;
    auto sinPoly = [](DVec r)
    {
        const DVec z = Ops::dmul(r, r);
        DVec p = Ops::dadd(Ops::dset1(-0.00019809602902257352),
                           Ops::dmul(z, Ops::dset1(2.605780638722852e-06)));
        p = Ops::dadd(Ops::dset1(0.0083330662460856901), Ops::dmul(z, p));
        p = Ops::dadd(Ops::dset1(-0.16666659550427829), Ops::dmul(z, p));
        return Ops::dadd(Ops::dmul(Ops::dmul(z, p), r), r);
    };
    auto polynomials = [&](DVec r, DVec& s, DVec& c)
    {
        s = sinPoly(r);
        const DVec signBit = Ops::dset1(-0.0);
        const DVec shifted =
            Ops::dsub(r, Ops::dorBits(Ops::dset1(1.5707963267948966), Ops::dandBits(r, signBit)));
        c = Ops::dxorBits(sinPoly(shifted), Ops::dandNotBits(r, signBit));
    };
    Vec shifted, s, c;
    byReducedHalves<Ops>(x, 0.318309873f, 3.1415926535846666, 5.1266883031890378e-12, polynomials,
                         shifted, s, c);
    const Vec odd = Ops::lowBitToSign(shifted);
    sinOut = Ops::xorBits(s, odd);
    cosOut = Ops::xorBits(c, odd);
}

/** sin and cos of eight finite values by the turn fraction of x / (2 pi);
    infinite and NaN lanes are left for the caller to redo. */
template <typename Ops>
void sinCosEightLarge(typename Ops::Vec x, typename Ops::Vec& sinOut, typename Ops::Vec& cosOut)
{
    using Vec = typename Ops::Vec;
    constexpr int w = Ops::width;
    float xs[w], f1[w], f2[w], f3[w];
    Ops::storeU(xs, x);
    // The fixed-point product of the significand with the window of 1/(2 pi)
    // belonging to the lane's exponent: bits 32..95 of the 120-bit product are
    // the turn fraction (whole turns above, bits below dropped).
    for (int j = 0; j < w; ++j)
    {
        const std::uint32_t bits = bitCast<std::uint32_t>(xs[j]);
        const std::uint32_t sign = bits & 0x80000000u;
        const int field = static_cast<int>((bits >> 23) & 0xFF);
        const std::uint64_t m = (bits & 0x7FFFFF) | (field != 0 ? 0x800000u : 0u);
        const std::uint32_t* window = invTwoPiWindows[field];
        const unsigned __int128 low = static_cast<unsigned __int128>(m) *
                                      ((static_cast<std::uint64_t>(window[1]) << 32) | window[2]);
        const std::uint64_t high = m * window[0] + static_cast<std::uint64_t>(low >> 64);
        const std::uint32_t phi = static_cast<std::uint32_t>(high);
        const std::uint32_t pmid = static_cast<std::uint32_t>(low >> 32);
        f1[j] = bitCast<float>(sign | 0x3F800000u | (phi >> 9));
        f2[j] = bitCast<float>(sign | (0x3F800000u - (23u << 23)) | ((phi & 0x1FF) << 14) |
                               (pmid >> 18));
        f3[j] = bitCast<float>(sign | (0x3F800000u - (46u << 23)) | ((pmid & 0x3FFFF) << 5));
    }
    const Vec signs = Ops::andBits(x, Ops::fromBits(static_cast<int>(0x80000000u)));
    const Vec F1 = Ops::loadU(f1);
    const Vec F2 = Ops::sub(Ops::loadU(f2), Ops::orBits(signs, Ops::set1(1.1920928955078125e-07f)));
    const Vec F3 = Ops::sub(Ops::loadU(f3), Ops::orBits(signs, Ops::set1(1.4210854715202004e-14f)));

    const Vec turnShifter = Ops::set1(49152.0f); // 1.5 * 2^15: rounds F1 to 1/256
    const Vec sum = Ops::add(F1, turnShifter);
    const Vec fa = Ops::sub(F1, Ops::sub(sum, turnShifter));
    const Vec f = Ops::add(fa, F2);
    const Vec flo = Ops::add(Ops::add(F2, Ops::sub(fa, f)), F3);

    const Vec twoPiHigh = Ops::set1(6.283203125f);
    const Vec twoPiLow = Ops::set1(-1.781781975e-05f);
    const Vec fh = Ops::andBits(f, Ops::fromBits(static_cast<int>(0xFFFFF000u)));
    const Vec fl = Ops::sub(f, fh);
    const Vec m = Ops::add(Ops::add(Ops::mul(twoPiHigh, fl), Ops::mul(twoPiLow, fh)),
                           Ops::add(Ops::mul(Ops::set1(6.28318548f), flo), Ops::mul(twoPiLow, fl)));
    const Vec rTurn = Ops::add(Ops::mul(twoPiHigh, fh), m);
    const Vec rloTurn = Ops::add(Ops::sub(Ops::mul(twoPiHigh, fh), rTurn), m);
    const Vec tiny = Ops::lessEqual(Ops::andBits(x, Ops::fromBits(0x7FFFFFFF)),
                                    Ops::set1(9.5367431640625e-07f)); // 2^-20
    const Vec r = Ops::select(tiny, x, rTurn);
    const Vec rlo = Ops::select(tiny, Ops::zero(), rloTurn);

    const Vec z = Ops::mul(r, r);
    const Vec sm = Ops::mul(
        r, Ops::mul(z, Ops::add(Ops::set1(-0.166666672f), Ops::mul(z, Ops::set1(0.00833329186f)))));
    const Vec cm = Ops::mul(z, Ops::add(Ops::set1(-0.5f), Ops::mul(z, Ops::set1(0.0416664928f))));

    float sums[w];
    Ops::storeU(sums, sum);
    auto evaluate = [&](int quarterTurns)
    {
        float d[w], s[w], t[w], b[w];
        for (int j = 0; j < w; ++j)
        {
            const int index =
                static_cast<int>((bitCast<std::uint32_t>(sums[j]) + quarterTurns) & 255);
            d[j] = sinCosTable256[index][0];
            s[j] = sinCosTable256[index][1];
            t[j] = sinCosTable256[index][2];
            b[j] = sinCosTable256[index][3];
        }
        const Vec D = Ops::loadU(d), S = Ops::loadU(s), T = Ops::loadU(t), B = Ops::loadU(b);
        const Vec c = Ops::add(D, B);
        const Vec a1 = Ops::add(S, Ops::mul(B, r));
        const Vec b1 = Ops::add(a1, Ops::mul(D, r));
        const Vec ea = Ops::add(Ops::sub(S, a1), Ops::mul(B, r));
        const Vec eb = Ops::add(Ops::sub(a1, b1), Ops::mul(D, r));
        const Vec dl = Ops::add(Ops::mul(rlo, Ops::sub(c, Ops::mul(r, S))), T);
        return Ops::add(b1, Ops::add(Ops::add(Ops::add(Ops::mul(cm, S), dl), Ops::mul(c, sm)),
                                     Ops::add(eb, ea)));
    };
    sinOut = evaluate(0);
    cosOut = evaluate(64);
}

/** count (1..8) values of one block, x read from in, results to the two arrays. */
template <typename Ops, SinCosScalarOne sinCosScalarOne>
int sinCosBlockWide(const float* in, float* sinOut, float* cosOut, int count)
{
    using Vec = typename Ops::Vec;
    const Vec x = Ops::loadU(in);
    const Vec magnitude = Ops::andBits(x, Ops::fromBits(0x7FFFFFFF));
    Vec s, c;
    if (Ops::maskBits(Ops::greater(magnitude, Ops::set1(10000.0f))) == 0)
    {
        sinCosEightWide<Ops>(x, s, c);
        Ops::storeU(sinOut, s);
        Ops::storeU(cosOut, c);
        return statusOk;
    }
    float xs[Ops::width];
    Ops::storeU(xs, x);
    sinCosEightLarge<Ops>(x, s, c);
    Ops::storeU(sinOut, s);
    Ops::storeU(cosOut, c);
    int status = statusOk;
    for (int j = 0; j < count; ++j)
    {
        if ((bitCast<std::uint32_t>(xs[j]) & 0x7F800000u) != 0x7F800000u)
            continue;
        const int code = sinCosScalarOne(&xs[j], &sinOut[j], &cosOut[j]);
        if (code != statusOk)
        {
            raiseFpException(code, j, in, in, sinOut, cosOut, sinCosRoutineName);
            status = code;
        }
    }
    return status;
}

template <typename Ops, SinCosScalarOne sinCosScalarOne>
int sinCosWide(const float* x, float* sinOut, float* cosOut, int n)
{
    constexpr int w = Ops::width;
    int status = statusOk;
    int i = 0;
    for (; i + w <= n; i += w)
    {
        const int code = sinCosBlockWide<Ops, sinCosScalarOne>(x + i, sinOut + i, cosOut + i, w);
        status = code != statusOk ? code : status;
    }
    for (; i < n; ++i)
    {
        // One element alone: the block code over eight copies of it, lane 0 kept.
        float in[w], s[w], c[w];
        for (int j = 0; j < w; ++j)
            in[j] = x[i];
        const int code = sinCosBlockWide<Ops, sinCosScalarOne>(in, s, c, 1);
        status = code != statusOk ? code : status;
        sinOut[i] = s[0];
        cosOut[i] = c[0];
    }
    return status;
}

// --- Entries -----------------------------------------------------------------

/** The SSE builds' entry: cosOut, sinOut, x tested for null in that order, then n. */
template <typename Ops, SinCosScalarAt sinCosScalarAt>
int sinCosEntryNarrow(const float* x, float* sinOut, float* cosOut, int n)
{
    if (cosOut == nullptr || sinOut == nullptr || x == nullptr)
        return statusNullPointer;
    if (n <= 0)
        return statusBadLength;
    return sinCosNarrow<Ops, sinCosScalarAt>(x, sinOut, cosOut, n);
}

/** The AVX build's entry: n tested first, then the pointers. */
template <typename Ops, SinCosScalarOne sinCosScalarOne>
int sinCosEntryWide(const float* x, float* sinOut, float* cosOut, int n)
{
    if (n <= 0)
        return statusBadLength;
    if (x == nullptr || sinOut == nullptr || cosOut == nullptr)
        return statusNullPointer;
    return sinCosWide<Ops, sinCosScalarOne>(x, sinOut, cosOut, n);
}

} // namespace
} // namespace orvale::simd::kernels
