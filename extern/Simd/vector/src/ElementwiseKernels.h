#pragma once

#include "ElementAccess.h"

#include <type_traits>

/** The element-wise float kernels, written once over a build's operations type.

    Each build instantiates these templates with the Ops or Ops128 of its own
    operations header (OpsSse3.h, OpsSse41.h, OpsAvx.h), so every copy is
    compiled with that build's instruction set only. A kernel's results never
    depend on the width it is instantiated with or on the arrays' alignment,
    except where an estimate instruction is involved (division, square root),
    and there only as the comments below say.

    The traits members used here: Vec, width, alignment, loadA, loadU, storeA,
    storeU, set1, zero, add, sub, mul, div, rcpEstimate, rsqrtEstimate,
    sqrtExact, andBits, fromBits, select, less, lessEqual, equal, maskBits,
    sqrtScalar, and storeMasked for the operations marked ChangedLanesOnly.
*/
namespace orvale::simd::kernels
{
// Internal linkage: each build's translation unit gets its own copy of every
// helper here, compiled with its own instruction set, and the linker can never
// merge an AVX copy into an SSE caller.
namespace
{

/** Marks an operation whose vector steps write only the lanes it changes,
    with a masked store of one replacement value: it supplies
    `template <typename Ops> Vec changed(Vec d)` (the mask of those lanes) and
    `template <typename Ops> Vec replacement()`, and Ops must have storeMasked. */
struct ChangedLanesOnly
{
};

/** dst[i] = op(dst[i], i) for i < n, two vectors per step.

    Op supplies `template <typename Ops> Vec vector(Vec d, int i)` for the
    Ops::width elements from i and `float scalar(float d, int i)`, which must
    be the same IEEE operations, so every path gives the same bits. Elements
    up to dst's vector boundary and after the last whole step take the scalar
    form; a dst that is not 4-byte aligned runs the steps with unaligned
    stores. */
template <typename Ops, typename Op>
void inPlace(float* dst, int n, const Op& op)
{
    using Vec = typename Ops::Vec;
    constexpr int step = 2 * Ops::width;
    int i = 0;
    const int peel = elementsToVectorBoundary<Ops>(dst);
    if (n >= peel + step)
    {
        for (; i < peel; ++i)
            writeAt(dst + i, op.scalar(readAt(dst + i), i));
        const bool aligned = (address(dst + i) & (Ops::alignment - 1)) == 0;
        for (; i + step <= n; i += step)
        {
            float* p = dst + i;
            const Vec a = aligned ? Ops::loadA(p) : Ops::loadU(p);
            const Vec b = aligned ? Ops::loadA(p + Ops::width) : Ops::loadU(p + Ops::width);
            if constexpr (std::is_base_of_v<ChangedLanesOnly, Op>)
            {
                Ops::storeMasked(p, op.template changed<Ops>(a), op.template replacement<Ops>());
                Ops::storeMasked(p + Ops::width, op.template changed<Ops>(b),
                                 op.template replacement<Ops>());
                continue;
            }
            const Vec ra = op.template vector<Ops>(a, i);
            const Vec rb = op.template vector<Ops>(b, i + Ops::width);
            if (aligned)
            {
                Ops::storeA(p, ra);
                Ops::storeA(p + Ops::width, rb);
            }
            else
            {
                Ops::storeU(p, ra);
                Ops::storeU(p + Ops::width, rb);
            }
        }
    }
    for (; i < n; ++i)
        writeAt(dst + i, op.scalar(readAt(dst + i), i));
}

// The operations of inPlace(). Operand order follows the entries' tables:
// srcDst[i] - src[i], never the reverse.

struct AddScalar
{
    float c;
    template <typename Ops>
    typename Ops::Vec vector(typename Ops::Vec d, int) const
    {
        return Ops::add(d, Ops::set1(c));
    }
    float scalar(float d, int) const { return d + c; }
};

struct MulScalar
{
    float c;
    template <typename Ops>
    typename Ops::Vec vector(typename Ops::Vec d, int) const
    {
        return Ops::mul(d, Ops::set1(c));
    }
    float scalar(float d, int) const { return d * c; }
};

struct AddArray
{
    const float* src;
    template <typename Ops>
    typename Ops::Vec vector(typename Ops::Vec d, int i) const
    {
        return Ops::add(d, Ops::loadU(src + i));
    }
    float scalar(float d, int i) const { return d + readAt(src + i); }
};

struct SubArray
{
    const float* src;
    template <typename Ops>
    typename Ops::Vec vector(typename Ops::Vec d, int i) const
    {
        return Ops::sub(d, Ops::loadU(src + i));
    }
    float scalar(float d, int i) const { return d - readAt(src + i); }
};

struct MulArray
{
    const float* src;
    template <typename Ops>
    typename Ops::Vec vector(typename Ops::Vec d, int i) const
    {
        return Ops::mul(d, Ops::loadU(src + i));
    }
    float scalar(float d, int i) const { return d * readAt(src + i); }
};

/** d + a*b with the product rounded first: no fused multiply-add anywhere. */
struct MultiplyAccumulate
{
    const float* a;
    const float* b;
    template <typename Ops>
    typename Ops::Vec vector(typename Ops::Vec d, int i) const
    {
        return Ops::add(Ops::mul(Ops::loadU(a + i), Ops::loadU(b + i)), d);
    }
    float scalar(float d, int i) const
    {
        const float product = readAt(a + i) * readAt(b + i);
        return product + d;
    }
};

/** The sign bit cleared, so NaN payloads survive and -0.0 becomes +0.0. */
struct Abs
{
    template <typename Ops>
    typename Ops::Vec vector(typename Ops::Vec d, int) const
    {
        return Ops::andBits(d, Ops::fromBits(0x7FFFFFFF));
    }
    float scalar(float d, int) const
    {
        return bitCast<float>(bitCast<std::uint32_t>(d) & 0x7FFFFFFFu);
    }
};

/** Values below level, and NaN, become value (level <= x keeps x). */
struct ReplaceBelow
{
    float level, value;
    template <typename Ops>
    typename Ops::Vec vector(typename Ops::Vec d, int) const
    {
        return Ops::select(Ops::lessEqual(Ops::set1(level), d), d, Ops::set1(value));
    }
    float scalar(float d, int) const { return level <= d ? d : value; }
};

/** Values above level become value; NaN stays. */
struct ReplaceAbove
{
    float level, value;
    template <typename Ops>
    typename Ops::Vec vector(typename Ops::Vec d, int) const
    {
        return Ops::select(Ops::less(Ops::set1(level), d), Ops::set1(value), d);
    }
    float scalar(float d, int) const { return level < d ? value : d; }
};

/** ReplaceAbove that leaves every lane at or below level (and NaN) unwritten. */
struct ReplaceAboveMasked : ReplaceAbove, ChangedLanesOnly
{
    template <typename Ops>
    typename Ops::Vec changed(typename Ops::Vec d) const
    {
        return Ops::less(Ops::set1(level), d);
    }
    template <typename Ops>
    typename Ops::Vec replacement() const
    {
        return Ops::set1(value);
    }
};

} // namespace
} // namespace orvale::simd::kernels
