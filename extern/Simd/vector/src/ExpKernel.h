#pragma once

#include "ElementAccess.h"

/** e^x for a float array, written once as 128-bit code for every build (the
    AVX, SSE4.1 and SSE3 results agree bit for bit).

    Range reduction by ln 2 (n = round(x log2 e), r = x - n ln 2 with ln 2 in
    two parts so that n times the first part is exact), then the [3/3] Padé
    approximant of e^r with one refined reciprocal estimate, times 2^n. The
    relative error stays below 4e-7; the last bits can differ between
    processor makers, whose estimate instructions differ.

    Blocks of four values; a last short block repeats its own values (a a a a,
    a b a b, a b c c). Blocks holding no value outside (-87.3365, 87.1] are
    stored as computed. The others are stored value by value:
    - x <= -87.3365021 gives +0.0 (e^x would be subnormal);
    - 87.1 < x < 88.7228 gives the finite e^x, scaled in two steps because
      2^n alone overflows; beyond, the product overflows to +infinity;
    - +infinity gives +infinity, a positive NaN the default NaN 0x7FC00000;
      a negative NaN comes through the arithmetic as a NaN.

    The caller's exception flags are left as found: flags that the
    arithmetic raises on special values (invalid, overflow, underflow) are
    put back to their state on entry; the precision flag stays raised.

    Traits: the 4-lane set of Ops128 with its integer (IVec) members and the
    control-register access.
*/
namespace orvale::simd::kernels
{
namespace
{

constexpr float expLowLimit = -87.33650207519531f; // 0xC2AEAC4A
constexpr int expHighLimitBits = 0x42AE3333;       // 87.0999984741211
constexpr float expShifter = 12582912.0f;          // 1.5 * 2^23
constexpr unsigned mxcsrExceptionFlags = 0x1F;     // invalid, denormal, divide, overflow, underflow

template <typename Ops>
struct ExpParts
{
    typename Ops::Vec quotient; // e^r
    typename Ops::Vec scale;    // 2^n
    typename Ops::IVec n;
};

template <typename Ops>
ExpParts<Ops> expParts(typename Ops::Vec x)
{
    using Vec = typename Ops::Vec;
    const Vec w = Ops::add(Ops::mul(x, Ops::set1(1.4426950216293335f)), Ops::set1(expShifter));
    // n sits in the low bits of w's pattern; the low 16 bits sign-extended.
    const typename Ops::IVec n =
        Ops::template shiftRightArith<16>(Ops::template shiftLeft<16>(Ops::bitsOf(w)));
    const Vec scale =
        Ops::floatsOf(Ops::iadd(Ops::template shiftLeft<23>(n), Ops::iset1(0x3F800000)));
    const Vec nf = Ops::sub(w, Ops::set1(expShifter));
    const Vec r = Ops::add(Ops::add(Ops::mul(nf, Ops::set1(-0.693359375f)), x),
                           Ops::mul(nf, Ops::set1(2.1219444170128554e-4f)));
    const Vec t = Ops::add(Ops::mul(r, r), Ops::set1(10.0f));
    const Vec p = Ops::mul(Ops::add(t, Ops::set1(50.0f)), r);
    const Vec q = Ops::mul(t, Ops::set1(12.0f));
    const Vec num = Ops::add(p, q);
    const Vec den = Ops::sub(q, p);
    const Vec c = Ops::rcpEstimate(den);
    const Vec c2 = Ops::mul(c, Ops::sub(Ops::set1(2.0f), Ops::mul(den, c)));
    return {Ops::mul(c2, num), scale, n};
}

/** One value of a block that holds a value outside the plain range. */
template <typename Ops>
float expSpecial(float x, float quotient, float scale, int n)
{
    const int bits = bitCast<int>(x);
    if (x <= expLowLimit)
        return 0.0f;
    if (bits <= expHighLimitBits)
        return quotient * scale;
    if ((bits & 0x7F800000) == 0x7F800000)
        return (bits & 0x007FFFFF) != 0 ? bitCast<float>(0x7FC00000) : x;
    // n holds only the low 16 bits of x log2(e) rounded, so it is decided
    // here only below 89, where it is still exact; above, e^x overflows.
    if (x > 89.0f || n > 128)
        return __builtin_inff();
    // 2^n overflows for n = 128: scale by 2^(n-1), then by 2.
    const float half = bitCast<float>((n - 1 + 127) << 23);
    return (quotient * half) * 2.0f;
}

template <typename Ops>
void expBlock(const float* in, float* out, int count)
{
    using Vec = typename Ops::Vec;
    const Vec x = Ops::loadU(in);
    const ExpParts<Ops> parts = expParts<Ops>(x);
    const Vec result = Ops::mul(parts.quotient, parts.scale);
    const Vec low = Ops::lessEqual(x, Ops::set1(expLowLimit));
    const Vec high = Ops::floatsOf(Ops::igreater(Ops::bitsOf(x), Ops::iset1(expHighLimitBits)));
    const bool special = Ops::maskBits(Ops::orBits(low, high)) != 0;
    if (!special && count == 4)
    {
        Ops::storeU(out, result);
        return;
    }
    float xs[4], quotients[4], scales[4], results[4];
    int ns[4];
    Ops::storeU(xs, x);
    Ops::storeU(quotients, parts.quotient);
    Ops::storeU(scales, parts.scale);
    Ops::storeU(results, result);
    Ops::storeU(reinterpret_cast<float*>(ns), Ops::floatsOf(parts.n));
    for (int j = 0; j < count; ++j)
        out[j] = special ? expSpecial<Ops>(xs[j], quotients[j], scales[j], ns[j]) : results[j];
}

template <typename Ops>
void expFloat(const float* src, float* dst, int n)
{
    const unsigned entry = Ops::readControl();
    int i = 0;
    for (; i + 4 <= n; i += 4)
        expBlock<Ops>(src + i, dst + i, 4);
    const int rest = n - i;
    if (rest > 0)
    {
        static constexpr int fill[3][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 2}};
        float in[4];
        for (int j = 0; j < 4; ++j)
            in[j] = src[i + fill[rest - 1][j]];
        float out[4];
        expBlock<Ops>(in, out, rest);
        for (int j = 0; j < rest; ++j)
            dst[i + j] = out[j];
    }
    const unsigned now = Ops::readControl();
    if (((now ^ entry) & mxcsrExceptionFlags) != 0)
        Ops::writeControl((now & ~mxcsrExceptionFlags) | (entry & mxcsrExceptionFlags));
}

} // namespace
} // namespace orvale::simd::kernels
