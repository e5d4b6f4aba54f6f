#pragma once

#include "ElementAccess.h"
#include "ElementwiseLoop.h"
#include "ThresholdKernel.h"

#include <type_traits>

/** The element-wise float kernels, written once over a build's operations type.

    Each build instantiates these templates with the Ops or Ops128 of its own
    operations header (OpsSse3.h, OpsSse41.h, OpsAvx.h), so every copy is
    compiled with that build's instruction set only. A kernel's results never
    depend on the width it is instantiated with or on the arrays' alignment:
    every element goes through the same vector rule (ElementwiseLoop.h).

    The traits members used here: Vec, width, alignment, loadA, loadU, storeA,
    storeU, set1, add, sub, mul, andBits, fromBits, select, less, lessEqual,
    maskBits, and storeMasked for the operations marked ChangedLanesOnly.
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

/** dst[i] = op(dst[i], i) for i < n, two vectors per turn (ElementwiseLoop.h).

    Op supplies `template <typename Ops, typename At> Vec vector(Vec d, const
    At& at)`, the rule for the Ops::width elements at position at, reading
    its other arrays with at.read(p); the elements before dst's vector
    boundary and after the last whole vector go through the same rule. A dst
    that is not 4-byte aligned runs with unaligned stores throughout. */
template <typename Ops, typename Op>
void inPlace(float* dst, int n, const Op& op)
{
    using Lanes = FloatLanes<Ops>;
    // A copy the stores cannot reach: through the caller's reference every
    // store to dst would make the loop load the operation's pointers again.
    const Op rule = op;
    const int head = headOf<Lanes>(dst, Ops::alignment);
    const bool aligned = (address(dst + head) & (Ops::alignment - 1)) == 0;
    elementwiseLoop<Lanes, 2, Stores::aligned>(
        n, head, aligned ? Stores::aligned : Stores::unaligned,
        [&](const auto& at)
        {
            const typename Ops::Vec d = at.readDst(dst);
            if constexpr (std::is_base_of_v<ChangedLanesOnly, Op>)
                at.writeChanged(dst, rule.template changed<Ops>(d),
                                rule.template replacement<Ops>());
            else
                at.write(dst, rule.template vector<Ops>(d, at));
        });
}

// The operations of inPlace(). Operand order follows the entries' tables:
// srcDst[i] - src[i], never the reverse.

enum class Arithmetic
{
    add,
    sub,
    mul
};

template <typename Ops, Arithmetic op>
typename Ops::Vec arithmetic(typename Ops::Vec a, typename Ops::Vec b)
{
    if constexpr (op == Arithmetic::add)
        return Ops::add(a, b);
    else if constexpr (op == Arithmetic::sub)
        return Ops::sub(a, b);
    else
        return Ops::mul(a, b);
}

/** d op c for one scalar c. */
template <Arithmetic op>
struct WithScalar
{
    float c;
    template <typename Ops, typename At>
    typename Ops::Vec vector(typename Ops::Vec d, const At&) const
    {
        return arithmetic<Ops, op>(d, Ops::set1(c));
    }
};

/** d op src[i]. */
template <Arithmetic op>
struct WithArray
{
    const float* src;
    template <typename Ops, typename At>
    typename Ops::Vec vector(typename Ops::Vec d, const At& at) const
    {
        return arithmetic<Ops, op>(d, at.read(src));
    }
};

using AddScalar = WithScalar<Arithmetic::add>;
using MulScalar = WithScalar<Arithmetic::mul>;
using AddArray = WithArray<Arithmetic::add>;
using SubArray = WithArray<Arithmetic::sub>;
using MulArray = WithArray<Arithmetic::mul>;

/** d + a*b with the product rounded first: no fused multiply-add anywhere. */
struct MultiplyAccumulate
{
    const float* a;
    const float* b;
    template <typename Ops, typename At>
    typename Ops::Vec vector(typename Ops::Vec d, const At& at) const
    {
        return Ops::add(Ops::mul(at.read(a), at.read(b)), d);
    }
};

/** The sign bit cleared, so NaN payloads survive and -0.0 becomes +0.0. */
struct Abs
{
    template <typename Ops, typename At>
    typename Ops::Vec vector(typename Ops::Vec d, const At&) const
    {
        return Ops::andBits(d, Ops::fromBits(0x7FFFFFFF));
    }
};

/** Values below level, and NaN, become value (level <= x keeps x). */
struct ReplaceBelow
{
    float level, value;
    template <typename Ops, typename At>
    typename Ops::Vec vector(typename Ops::Vec d, const At&) const
    {
        return ReplaceBelowRule<Ops>{Ops::set1(level), Ops::set1(value)}(d);
    }
};

/** Values above level become value; NaN stays. */
struct ReplaceAbove
{
    float level, value;
    template <typename Ops, typename At>
    typename Ops::Vec vector(typename Ops::Vec d, const At&) const
    {
        return ReplaceAboveRule<Ops>{Ops::set1(level), Ops::set1(value)}(d);
    }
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
