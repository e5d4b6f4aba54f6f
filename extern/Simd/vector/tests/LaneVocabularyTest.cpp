#include "LaneVocabulary.h"

#include <OrvTest/FloatBits.h>
#include <SimdLanes/Float128.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Every operation of the shared lane vocabularies against literal lane
// values: special values (NaN, signed zeros, infinities, subnormals) where the
// instruction has a rule for them, and the estimates within their documented
// relative error of 1.5 * 2^-12.

namespace
{

using lanetest::LaneOp;
using orvtest::bitsOf;

struct TestTag
{
};

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();
const float T = orvtest::fromBits(0xFFFFFFFFu); // a set mask lane
const float F = 0.0f;                           // a clear mask lane

enum class Match
{
    bits,    // the same bit pattern; any NaN matches a NaN
    estimate // within 1.5 * 2^-12 relative
};

struct Case
{
    const char* name;
    LaneOp op;
    std::array<float, 4> a, b, expected;
    Match match = Match::bits;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"loadStoreAligned",
         LaneOp::loadStoreAligned,
         {1.5f, -2, 3e-40f, -0.0f},
         {},
         {1.5f, -2, 3e-40f, -0.0f}},
        {"set1", LaneOp::set1, {2.5f, 7, 7, 7}, {}, {2.5f, 2.5f, 2.5f, 2.5f}},
        {"zero", LaneOp::zero, {1, 2, 3, 4}, {}, {0, 0, 0, 0}},
        {"add", LaneOp::add, {1, 2, -3, 0.5f}, {10, -20, 3, 0.25f}, {11, -18, 0, 0.75f}},
        {"sub", LaneOp::sub, {1, 2, -3, 0.5f}, {10, -20, 3, 0.25f}, {-9, 22, -6, 0.25f}},
        {"mul", LaneOp::mul, {1, 2, -3, 0.5f}, {10, -20, 3, 0.25f}, {10, -40, -9, 0.125f}},
        {"div", LaneOp::div, {1, -9, 0, 1}, {4, 3, -2, 0}, {0.25f, -3, -0.0f, inf}},
        {"sqrtExact", LaneOp::sqrtExact, {4, 2.25f, -0.0f, -1}, {}, {2, 1.5f, -0.0f, nan}},
        {"rcpEstimate",
         LaneOp::rcpEstimate,
         {2, 4, 0.5f, -8},
         {},
         {0.5f, 0.25f, 2, -0.125f},
         Match::estimate},
        {"rsqrtEstimate",
         LaneOp::rsqrtEstimate,
         {4, 16, 0.25f, 1},
         {},
         {0.5f, 0.25f, 2, 1},
         Match::estimate},
        // The second operand wins for NaN in either and for equal lanes (+0 == -0).
        {"max", LaneOp::max, {1, nan, -0.0f, 3}, {2, 5, 0.0f, nan}, {2, 5, 0.0f, nan}},
        {"min", LaneOp::min, {1, nan, 0.0f, 3}, {2, 5, -0.0f, nan}, {1, 5, -0.0f, nan}},
        {"andBits", LaneOp::andBits, {T, T, F, 1.5f}, {2, -3, 4, T}, {2, -3, 0, 1.5f}},
        {"andNotBits", LaneOp::andNotBits, {T, F, -0.0f, T}, {2, -3, -4, 5}, {0, -3, 4, 0}},
        {"orBits", LaneOp::orBits, {-0.0f, F, 1, F}, {2, -3, F, 0}, {-2, -3, 1, 0}},
        {"xorBits", LaneOp::xorBits, {-0.0f, -0.0f, F, 1}, {2, -3, 4, 1}, {-2, 3, 4, 0}},
        // Ordered comparisons: a NaN lane gives a clear mask.
        {"less", LaneOp::less, {1, 2, nan, -0.0f}, {2, 2, 1, 0.0f}, {T, F, F, F}},
        {"lessEqual", LaneOp::lessEqual, {1, 2, nan, -0.0f}, {2, 2, 1, 0.0f}, {T, T, F, T}},
        {"equal", LaneOp::equal, {1, 2, nan, -0.0f}, {1, 3, nan, 0.0f}, {T, F, F, T}},
        {"maskBits", LaneOp::maskBits, {-1, 2, -0.0f, 3}, {}, {5, 0, 0, 0}},
        {"evenLanes", LaneOp::evenLanes, {1, 2, 3, 4}, {5, 6, 7, 8}, {1, 3, 5, 7}},
        {"oddLanes", LaneOp::oddLanes, {1, 2, 3, 4}, {5, 6, 7, 8}, {2, 4, 6, 8}},
        {"interleaveLow", LaneOp::interleaveLow, {1, 2, 3, 4}, {5, 6, 7, 8}, {1, 5, 2, 6}},
        {"interleaveHigh", LaneOp::interleaveHigh, {1, 2, 3, 4}, {5, 6, 7, 8}, {3, 7, 4, 8}},
        {"swapPairs", LaneOp::swapPairs, {1, 2, 3, 4}, {}, {2, 1, 4, 3}},
    };
    return table;
}

bool matches(float got, float expected, Match match)
{
    if (std::isnan(expected))
        return std::isnan(got);
    if (match == Match::estimate)
        return std::fabs(got - expected) <= std::ldexp(1.5f, -12) * std::fabs(expected);
    return bitsOf(got) == bitsOf(expected);
}

void expectLanes(const std::string& what, const std::vector<float>& got,
                 const std::vector<float>& expected, Match match)
{
    for (size_t j = 0; j < expected.size(); ++j)
        EXPECT_TRUE(matches(got[j], expected[j], match))
            << what << " lane " << j << ": got " << got[j] << " (0x" << std::hex << bitsOf(got[j])
            << std::dec << "), expected " << expected[j];
}

TEST(LaneVocabulary, everyFloat128OperationGivesItsLiteralLanes)
{
    for (const Case& c : cases())
    {
        std::vector<float> out(4);
        lanetest::applyLaneOp<orvale::simd::lanes::Float128<TestTag>>(c.op, c.a.data(), c.b.data(),
                                                                      out.data());
        expectLanes(c.name, out, {c.expected.begin(), c.expected.end()}, c.match);
    }
}

/** The element-wise cases again over eight lanes: each case's four lanes, then
    the same four in reverse order, so both halves are checked. */
TEST(LaneVocabulary, everyFloat256OperationGivesItsLiteralLanes)
{
    ASSERT_TRUE(__builtin_cpu_supports("avx"))
        << "every test machine runs the SSE3, SSE4.1 and AVX builds";
    auto doubled = [](const std::array<float, 4>& x)
    { return std::vector<float>{x[0], x[1], x[2], x[3], x[3], x[2], x[1], x[0]}; };
    for (const Case& c : cases())
    {
        if (c.op >= LaneOp::evenLanes)
            continue; // the lane moves are the 128-bit vocabulary's alone
        const std::vector<float> a = doubled(c.a), b = doubled(c.b);
        std::vector<float> expected = doubled(c.expected);
        if (c.op == LaneOp::maskBits)
            expected = {165, 0, 0, 0, 0, 0, 0, 0}; // lanes 0, 2, 5 and 7 are negative
        if (c.op == LaneOp::set1)
            expected = std::vector<float>(8, c.expected[0]);
        std::vector<float> out(8);
        lanetest::applyFloat256(c.op, a.data(), b.data(), out.data());
        expectLanes(std::string(c.name) + " (8 lanes)", out, expected, c.match);
    }
}

} // namespace
