#pragma once

/** One lane operation of a shared lane vocabulary (Float128.h, Float256.h)
    applied to lanes loaded from a and b, for tests that check each operation
    against literal lane values. Compiled in the test's own translation unit
    for Float128 and in LaneVocabularyAvx.cpp for Float256. */
namespace lanetest
{

enum class LaneOp
{
    loadStoreAligned, // out = a through loadA and storeA
    set1,             // out = a[0] in every lane
    zero,
    add,
    sub,
    mul,
    div,
    sqrtExact,
    rcpEstimate,
    rsqrtEstimate,
    max,
    min,
    andBits,
    andNotBits,
    orBits,
    xorBits,
    less,
    lessEqual,
    equal,
    maskBits, // out[0] = the mask bits of a, as a float
    evenLanes,
    oddLanes,
    interleaveLow,
    interleaveHigh,
    swapPairs,
};

/** out = op(a, b) over L::width lanes; a, b and out hold at least that many floats. */
template <typename L>
void applyLaneOp(LaneOp op, const float* a, const float* b, float* out)
{
    using Vec = typename L::Vec;
    alignas(32) float aligned[L::width];
    const Vec x = L::loadU(a), y = L::loadU(b);
    Vec r = L::zero();
    switch (op)
    {
    case LaneOp::loadStoreAligned:
        L::storeA(aligned, x);
        r = L::loadA(aligned);
        break;
    case LaneOp::set1:
        r = L::set1(a[0]);
        break;
    case LaneOp::zero:
        r = L::zero();
        break;
    case LaneOp::add:
        r = L::add(x, y);
        break;
    case LaneOp::sub:
        r = L::sub(x, y);
        break;
    case LaneOp::mul:
        r = L::mul(x, y);
        break;
    case LaneOp::div:
        r = L::div(x, y);
        break;
    case LaneOp::sqrtExact:
        r = L::sqrtExact(x);
        break;
    case LaneOp::rcpEstimate:
        r = L::rcpEstimate(x);
        break;
    case LaneOp::rsqrtEstimate:
        r = L::rsqrtEstimate(x);
        break;
    case LaneOp::max:
        r = L::max(x, y);
        break;
    case LaneOp::min:
        r = L::min(x, y);
        break;
    case LaneOp::andBits:
        r = L::andBits(x, y);
        break;
    case LaneOp::andNotBits:
        r = L::andNotBits(x, y);
        break;
    case LaneOp::orBits:
        r = L::orBits(x, y);
        break;
    case LaneOp::xorBits:
        r = L::xorBits(x, y);
        break;
    case LaneOp::less:
        r = L::less(x, y);
        break;
    case LaneOp::lessEqual:
        r = L::lessEqual(x, y);
        break;
    case LaneOp::equal:
        r = L::equal(x, y);
        break;
    case LaneOp::maskBits:
        for (int j = 0; j < L::width; ++j)
            out[j] = 0.0f;
        out[0] = static_cast<float>(L::maskBits(x));
        return;
    default:
        if constexpr (L::width == 4)
        {
            if (op == LaneOp::evenLanes)
                r = L::evenLanes(x, y);
            else if (op == LaneOp::oddLanes)
                r = L::oddLanes(x, y);
            else if (op == LaneOp::interleaveLow)
                r = L::interleaveLow(x, y);
            else if (op == LaneOp::interleaveHigh)
                r = L::interleaveHigh(x, y);
            else if (op == LaneOp::swapPairs)
                r = L::swapPairs(x);
        }
        break;
    }
    L::storeU(out, r);
}

/** Float256's lanes, from the AVX-compiled LaneVocabularyAvx.cpp; call only
    on a processor with AVX. */
void applyFloat256(LaneOp op, const float* a, const float* b, float* out);

} // namespace lanetest
