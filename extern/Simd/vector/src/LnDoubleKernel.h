#pragma once

#include "ElementAccess.h"

#include <cstdint>
#include <cstring>

/** The natural logarithm of doubles, written to doubles or rounded to
    floats, over a build's 2-lane double set (LanesF64); every build that has
    it compiles the same code, so the results agree bit for bit.

    For x = f 2^e with f in [1, 2): j = the top 11 fraction bits rounded to
    6 (0..64), r_j = round(4096 / (1 + j/64)) / 4096 from the generated
    table (LnDoubleTable.inc) with -ln r_j = high_j + low_j. With f_hi = f
    keeping its top 31 fraction bits and f_lo = f - f_hi:
    A = high_j + e ln2High (exact: both on the grid of 2^-43),
    B = low_j + e ln2Low, u_hi = f_hi r_j - 1 (exact), u_lo = f_lo r_j,
    u = u_lo + u_hi; C = (A + u_hi) + u_lo and D = 0 where A is 0, else
    C = A + u_hi and D = u_lo; z = u u,
    p = z (((q6 z + q4) z + q2) u + ((q5 z + q3) z + q1)), a fit of
    ln(1 + u) - u; ln x = ((p + B) + D) + C, each operation rounded to double
    in that order. Within 2 ulp of the logarithm for every positive double.

    The table and the split of ln 2 come from tools/make_ln_double_table.py,
    which cuts every high part down to the grid of 2^-43: with the high part of
    ln 2 printed to 14 digits instead (0.69314718055989) the two parts of
    ln 2 would miss it by 3.3e-16, and e ln 2 by up to 3 ulp of the result.

    Special values, in element order: a set sign bit (negatives, -0,
    -infinity, negative NaNs) gives the default NaN and flag 4 if no flag is
    set yet; an upper word of zero (+0 and the subnormals below 2^-1042)
    gives -infinity and flag 2 if none is set yet; +infinity gives
    +infinity; a positive NaN gives the default NaN, or itself where the
    build's kernel keeps its payload. The other subnormals are scaled by
    2^54 first, so they get their true logarithm.
*/
namespace orvale::simd::kernels
{
namespace
{

#include "LnDoubleTable.inc"

constexpr int lnDoubleFlagZero = 2;
constexpr int lnDoubleFlagNegative = 4;

/** The split of one positive finite value (subnormals renormalised). */
struct LnDoubleSplit
{
    double e, fHigh, fLow;
    const double* entry; // r_j, r_j, high_j, low_j
};

inline LnDoubleSplit lnDoubleSplit(double x)
{
    int shift = 0;
    std::uint64_t b = bitCast<std::uint64_t>(x);
    if ((b >> 52) == 0)
    {
        b = bitCast<std::uint64_t>(x * 0x1p54);
        shift = 54;
    }
    const auto h = static_cast<std::uint32_t>(b >> 32);
    const int j = static_cast<int>((((h & 0x000FFE00u) >> 9) + 16) >> 5);
    const double f = bitCast<double>((b & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const double fHigh = bitCast<double>(bitCast<std::uint64_t>(f) & 0x7FFFFFFFFFE00000ull);
    return {static_cast<double>(static_cast<int>((h >> 20) & 0x7FF) - 1023 - shift), fHigh,
            f - fHigh, lnDoubleTable[j]};
}

/** The logarithms of two positive finite values. */
template <typename L>
typename L::Vec lnDoublePair(double x0, double x1)
{
    using Vec = typename L::Vec;
    const LnDoubleSplit s0 = lnDoubleSplit(x0), s1 = lnDoubleSplit(x1);
    const Vec e = L::pair(s0.e, s1.e);
    const Vec r = L::pair(s0.entry[0], s1.entry[0]);
    const Vec a = L::add(L::pair(s0.entry[2], s1.entry[2]), L::mul(e, L::set1(ln2High)));
    const Vec b = L::add(L::pair(s0.entry[3], s1.entry[3]), L::mul(e, L::set1(ln2Low)));
    const Vec uHigh = L::sub(L::mul(L::pair(s0.fHigh, s1.fHigh), r), L::set1(1.0));
    const Vec uLow = L::mul(L::pair(s0.fLow, s1.fLow), r);
    const Vec u = L::add(uLow, uHigh);
    const Vec aZero = L::equal(a, L::zero());
    const Vec c = L::select(aZero, L::add(L::add(a, uHigh), uLow), L::add(a, uHigh));
    const Vec d = L::select(aZero, L::zero(), uLow);
    const Vec z = L::mul(u, u);
    const Vec odd = L::add(
        L::mul(
            L::add(L::mul(L::add(L::mul(L::set1(0.142870907231137), z), L::set1(0.199999999499556)),
                          z),
                   L::set1(0.333333333333338)),
            u),
        L::add(
            L::mul(L::add(L::mul(L::set1(-0.166680014614922), z), L::set1(-0.24999999959276)), z),
            L::set1(-0.500000000000003)));
    const Vec p = L::mul(z, odd);
    return L::add(L::add(L::add(p, b), d), c);
}

/** The stored value of x when it is special (true), with the flag updated. */
template <bool keepNaNPayload>
bool lnDoubleSpecial(double x, double& result, int& flag)
{
    const std::uint64_t bits = bitCast<std::uint64_t>(x);
    const auto h = static_cast<std::uint32_t>(bits >> 32);
    if ((h & 0x80000000u) != 0)
    {
        flag = flag != 0 ? flag : lnDoubleFlagNegative;
        result = bitCast<double>(0xFFF8000000000000ull);
        return true;
    }
    if (h == 0)
    {
        flag = flag != 0 ? flag : lnDoubleFlagZero;
        result = -__builtin_inf();
        return true;
    }
    if (h >= 0x7FF00000u)
    {
        const bool nan = (bits & 0x000FFFFFFFFFFFFFull) != 0;
        result = !nan             ? x
                 : keepNaNPayload ? bitCast<double>(bits | 0x0008000000000000ull)
                                  : bitCast<double>(0x7FF8000000000000ull);
        return true;
    }
    return false;
}

/** ln of n doubles into dst (double or float); returns the flag word. */
template <typename L, bool keepNaNPayload, typename Result>
int lnDoubles(const double* src, Result* dst, int n)
{
    int flag = 0;
    for (int i = 0; i < n; i += 2)
    {
        const bool pair = n - i >= 2;
        double x[2] = {0, 1.0}, out[2];
        std::memcpy(x, src + i, sizeof(double) * (pair ? 2 : 1));
        bool special[2];
        for (int k = 0; k < 2; ++k)
            special[k] = lnDoubleSpecial<keepNaNPayload>(x[k], out[k], flag);
        const typename L::Vec y = lnDoublePair<L>(special[0] ? 1.0 : x[0], special[1] ? 1.0 : x[1]);
        for (int k = 0; k < (pair ? 2 : 1); ++k)
        {
            // The conversion to float rounds by the current rounding mode.
            const Result v =
                static_cast<Result>(special[k] ? out[k] : (k == 0 ? L::lane0(y) : L::lane1(y)));
            std::memcpy(dst + i + k, &v, sizeof v);
        }
    }
    return flag;
}

} // namespace
} // namespace orvale::simd::kernels
