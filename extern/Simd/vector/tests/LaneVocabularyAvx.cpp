#include "LaneVocabulary.h"

#include <SimdLanes/Float256.h>

// Compiled for AVX (see the tests in CMakeLists.txt), and holding nothing that
// runs before main: the test calls in only after it has seen AVX.

namespace
{
struct TestTag
{
};
} // namespace

void lanetest::applyFloat256(LaneOp op, const float* a, const float* b, float* out)
{
    applyLaneOp<orvale::simd::lanes::Float256<TestTag>>(op, a, b, out);
}
