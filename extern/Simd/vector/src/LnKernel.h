#pragma once

#include "ElementAccess.h"
#include "ExpKernel.h" // bitCast

/** The natural logarithm of at most 256 floats in place, written once as
    128-bit code for every build (the AVX, SSE4.1 and SSE3 results agree bit
    for bit).

    A positive x is split as f * 2^e with f in [sqrt(2)/2, sqrt(2)); with
    s = (f - 1) / (f + 1) and z = s * s, ln x = p(z) * s + e * ln 2 where p is
    a fitted form of 2 atanh(s) / s, every operation rounded to single
    precision in that order.

    Paths: with n >= 32 and a 4-byte aligned array, the values before the
    16-byte boundary and the last n mod 8 values go one group of four at a
    time with one division per value (a last short group repeats its own
    values); the blocks of 8 in between share one division between values k
    and k + 4 of a block. The first pass of the blocks writes the exponents
    and quotients to the caller's 2 KiB scratch, the second the results over
    the inputs. The two division forms may differ in the last bit.

    Special values (found by the exponent window -62..63, which also catches
    some ordinary values that then keep their computed result), stored from
    the input as it was on entry:
    - +0.0 gives -infinity; flag 2 when no flag is set yet;
    - a set sign bit (-0.0, negatives, -infinity, negative NaNs) gives the
      NaN 0xFFC00000; flag 4 when no flag is set yet;
    - +infinity and positive NaNs come back unchanged;
    - a positive subnormal is scaled by 2^23 first, so it gets its true
      logarithm.
    Values are visited in array order, so the flag word (0, 2 or 4) tells the
    kind of the first zero-or-negative input.

    The out-of-place form (lnFloatsOutOfPlace) computes the same values
    from src into dst by the same paths.

    Traits: the 4-lane set of Ops128 with its integer (IVec) members.
*/
namespace orvale::simd::kernels
{
namespace
{

constexpr int lnChunk = 256;         // values per kernel call
constexpr int lnScratchBytes = 2048; // 64 bytes per block of 8
constexpr int lnFlagZero = 2;
constexpr int lnFlagNegative = 4;

template <typename Ops>
struct LnSplit
{
    typename Ops::IVec e; // exponent
    typename Ops::Vec f;  // mantissa in [sqrt(2)/2, sqrt(2))
};

template <typename Ops>
LnSplit<Ops> lnSplit(typename Ops::Vec x)
{
    using IVec = typename Ops::IVec;
    const IVec b = Ops::bitsOf(x);
    const IVec e0 = Ops::template shiftRightArith<23>(
        Ops::isub(Ops::iand(b, Ops::iset1(static_cast<int>(0xFF800000u))), Ops::iset1(0x3F000000)));
    const IVec m = Ops::iand(b, Ops::iset1(0x007FFFFF));
    const IVec below = Ops::igreater(Ops::iset1(0x003504F2), m); // all ones when f < sqrt 2
    const IVec e = Ops::iadd(e0, below);
    const IVec exponent =
        Ops::iadd(Ops::iset1(0x3F000000), Ops::iand(below, Ops::iset1(0x00800000)));
    return {e, Ops::floatsOf(Ops::ior(m, exponent))};
}

template <typename Ops>
typename Ops::Vec lnValue(typename Ops::IVec e, typename Ops::Vec s)
{
    using Vec = typename Ops::Vec;
    const Vec z = Ops::mul(s, s);
    Vec p = Ops::add(Ops::mul(Ops::set1(0.23762455582618713f), z), Ops::set1(0.2852538228034973f));
    p = Ops::add(Ops::mul(p, z), Ops::set1(0.400005966424942f));
    p = Ops::add(Ops::mul(p, z), Ops::set1(0.6666666269302368f));
    p = Ops::add(Ops::mul(p, z), Ops::set1(2.0f));
    return Ops::add(Ops::mul(p, s), Ops::mul(Ops::toFloat(e), Ops::set1(0.6931471824645996f)));
}

/** Mask of the lanes whose exponent lies outside -62..63. */
template <typename Ops>
int lnSpecialLanes(typename Ops::IVec e)
{
    const typename Ops::IVec outside =
        Ops::ior(Ops::igreater(Ops::iset1(-62), e), Ops::igreater(e, Ops::iset1(63)));
    return Ops::maskBits(Ops::floatsOf(outside));
}

/** ln of four values, one division per value; also reports the special lanes. */
template <typename Ops>
typename Ops::Vec lnDirect(typename Ops::Vec x, int& special)
{
    const LnSplit<Ops> split = lnSplit<Ops>(x);
    const typename Ops::Vec one = Ops::set1(1.0f);
    const typename Ops::Vec s = Ops::div(Ops::sub(split.f, one), Ops::add(split.f, one));
    special = lnSpecialLanes<Ops>(split.e);
    return lnValue<Ops>(split.e, s);
}

/** The stored value of a special lane; computed is the lane's ordinary result. */
template <typename Ops>
float lnSpecial(float x, float computed, int& flag)
{
    const unsigned bits = bitCast<unsigned>(x);
    if (bits == 0)
    {
        flag = flag != 0 ? flag : lnFlagZero;
        return -__builtin_inff();
    }
    if ((bits & 0x80000000u) != 0)
    {
        flag = flag != 0 ? flag : lnFlagNegative;
        return bitCast<float>(0xFFC00000u);
    }
    if ((bits & 0x7F800000u) == 0x7F800000u)
        return x;
    if ((bits & 0x7F800000u) == 0)
    {
        // Subnormal: scaled into the normal range, exactly, and the scale taken off.
        const typename Ops::Vec scaled = Ops::set1(x * 8388608.0f);
        const LnSplit<Ops> split = lnSplit<Ops>(scaled);
        const typename Ops::Vec one = Ops::set1(1.0f);
        const typename Ops::Vec s = Ops::div(Ops::sub(split.f, one), Ops::add(split.f, one));
        return Ops::first(lnValue<Ops>(Ops::isub(split.e, Ops::iset1(23)), s));
    }
    return computed;
}

/** Up to four values by the one-division form; src and dst may be the same array. */
template <typename Ops>
void lnGroup(const float* src, float* dst, int count, int& flag)
{
    static constexpr int fill[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 2}, {0, 1, 2, 3}};
    float in[4];
    for (int j = 0; j < 4; ++j)
        in[j] = src[fill[count - 1][j]];
    int special = 0;
    const typename Ops::Vec result = lnDirect<Ops>(Ops::loadU(in), special);
    float out[4];
    Ops::storeU(out, result);
    for (int j = 0; j < count; ++j)
        dst[j] = special != 0 ? lnSpecial<Ops>(in[j], out[j], flag) : out[j];
}

template <typename Ops>
void lnGroups(const float* src, float* dst, int count, int& flag)
{
    for (int i = 0; i < count; i += 4)
        lnGroup<Ops>(src + i, dst + i, count - i < 4 ? count - i : 4, flag);
}

template <typename Ops>
void lnGroups(float* values, int count, int& flag)
{
    lnGroups<Ops>(values, values, count, flag);
}

/** Exponents and shared-division quotients of the block of 8 at x. */
template <typename Ops>
void lnBlockQuotients(const float* x, typename Ops::IVec& ea, typename Ops::IVec& eb,
                      typename Ops::Vec& sa, typename Ops::Vec& sb)
{
    using Vec = typename Ops::Vec;
    const Vec one = Ops::set1(1.0f);
    const LnSplit<Ops> a = lnSplit<Ops>(Ops::loadA(x));
    const LnSplit<Ops> b = lnSplit<Ops>(Ops::loadA(x + 4));
    const Vec aPlus = Ops::add(a.f, one);
    const Vec bPlus = Ops::add(b.f, one);
    const Vec v = Ops::div(one, Ops::mul(aPlus, bPlus));
    sa = Ops::mul(Ops::mul(Ops::sub(a.f, one), bPlus), v);
    sb = Ops::mul(Ops::mul(Ops::sub(b.f, one), aPlus), v);
    ea = a.e;
    eb = b.e;
}

/** The shared division over `blocks` blocks of 8 from in, results to out
    (which may be in). Pass 1 puts block k's exponents at e + stride k and its
    quotients at q + stride k, writing nothing of out unless q lies there;
    pass 2 turns them into results over out, judging special values on in. */
template <typename Ops>
void lnBlocks(const float* in, float* out, int blocks, float* e, float* q, int stride, int& flag)
{
    using Vec = typename Ops::Vec;
    using IVec = typename Ops::IVec;
    for (int k = 0; k < blocks; ++k)
    {
        IVec ea, eb;
        Vec sa, sb;
        lnBlockQuotients<Ops>(in + 8 * k, ea, eb, sa, sb);
        Ops::storeA(e + stride * k, Ops::floatsOf(ea));
        Ops::storeA(e + stride * k + 4, Ops::floatsOf(eb));
        Ops::storeA(q + stride * k, sa);
        Ops::storeA(q + stride * k + 4, sb);
    }
    for (int k = 0; k < blocks; ++k)
    {
        const IVec ea = Ops::bitsOf(Ops::loadA(e + stride * k));
        const IVec eb = Ops::bitsOf(Ops::loadA(e + stride * k + 4));
        const Vec ra = lnValue<Ops>(ea, Ops::loadA(q + stride * k));
        const Vec rb = lnValue<Ops>(eb, Ops::loadA(q + stride * k + 4));
        float* o = out + 8 * k;
        if ((lnSpecialLanes<Ops>(ea) | lnSpecialLanes<Ops>(eb)) == 0)
        {
            Ops::storeA(o, ra);
            Ops::storeA(o + 4, rb);
            continue;
        }
        float results[8];
        Ops::storeU(results, ra);
        Ops::storeU(results + 4, rb);
        for (int j = 0; j < 8; ++j)
            o[j] = lnSpecial<Ops>(in[8 * k + j], results[j], flag);
    }
}

/** ln of srcDst[0..n-1] in place, 1 <= n <= 256; returns the flag word. */
template <typename Ops>
int lnFloatChunk(float* srcDst, int n, void* scratch)
{
    int flag = 0;
    if (n < 32 || !fourByteAligned(srcDst))
    {
        lnGroups<Ops>(srcDst, n, flag);
        return flag;
    }
    const int head = elementsToByteBoundary(srcDst, 16);
    lnGroups<Ops>(srcDst, head, flag);
    float* body = srcDst + head;
    const int blocks = (n - head) / 8;

    // Exponents and quotients side by side in the work area: the array is
    // not written before pass 2.
    float* work = static_cast<float*>(scratch);
    lnBlocks<Ops>(body, body, blocks, work, work + 8, 16, flag);
    lnGroups<Ops>(body + 8 * blocks, n - head - 8 * blocks, flag);
    return flag;
}

using LnChunkKernel = int (*)(float* srcDst, int n, void* scratch);

/** ln of srcDst[0..n-1] in place, any n, through the chunk kernel 256 values
    at a time: the build's exported one (an LnChunkKernel) where it has one,
    lnFloatChunk otherwise (nullptr); returns the first chunk's nonzero flag
    word, else 0. */
template <typename Ops, auto chunkKernel = nullptr>
int lnFloatsInChunks(float* srcDst, int n, void* scratch)
{
    int flag = 0;
    for (int i = 0; i < n; i += lnChunk)
    {
        const int count = n - i < lnChunk ? n - i : lnChunk;
        int chunkFlag;
        if constexpr (isNone<chunkKernel>)
            chunkFlag = lnFloatChunk<Ops>(srcDst + i, count, scratch);
        else
            chunkFlag = chunkKernel(srcDst + i, count, scratch);
        flag = flag != 0 ? flag : chunkFlag;
    }
    return flag;
}

/** ln of src[0..n-1] into dst, n >= 1; returns the flag word. scratch: 4n
    bytes, 16-byte aligned. The blocks of 8 take the shared division when
    n >= 32, dst is 4-byte aligned and src and dst share their offset from
    a 16-byte boundary: the quotients go to dst, the exponents to scratch,
    and special values are judged on src. When dst is src, the input must
    outlive the first pass, so the work goes through the in-place kernel in
    chunks of 256 with a scratch of its own. */
template <typename Ops>
int lnFloatsOutOfPlace(const float* src, float* dst, int n, void* scratch)
{
    if (src == dst)
    {
        alignas(16) unsigned char own[lnScratchBytes];
        return lnFloatsInChunks<Ops>(dst, n, own);
    }
    int flag = 0;
    const std::uintptr_t offsetSrc = reinterpret_cast<std::uintptr_t>(src) & 15;
    const std::uintptr_t offsetDst = reinterpret_cast<std::uintptr_t>(dst) & 15;
    if (n < 32 || !fourByteAligned(dst) || offsetSrc != offsetDst)
    {
        lnGroups<Ops>(src, dst, n, flag);
        return flag;
    }
    const int head = elementsToByteBoundary(dst, 16);
    lnGroups<Ops>(src, dst, head, flag);
    const float* in = src + head;
    float* out = dst + head;
    const int blocks = (n - head) / 8;
    lnBlocks<Ops>(in, out, blocks, static_cast<float*>(scratch), out, 8, flag);
    lnGroups<Ops>(in + 8 * blocks, out + 8 * blocks, n - head - 8 * blocks, flag);
    return flag;
}

} // namespace
} // namespace orvale::simd::kernels
