/*
 * Checks that the dispatched magnitude function gives the same bytes as the SSE3 build it is
 * expected to run, and reports bad arguments by status.
 */
#include <VectorFft/ComplexMagnitude.h>

#include <Simd/SimdMagnitude.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(ComplexMagnitudeDispatch, runsTheSse3BuildWhateverTheTableLevel)
{
    alignas(16) float src[2 * 11];
    for (int i = 0; i < 2 * 11; ++i)
        src[i] = static_cast<float>(i % 7) - 2.5f;
    alignas(16) float viaDispatch[11];
    alignas(16) float direct[11];
    ASSERT_EQ(simdMagnitudeDispatch(src, viaDispatch, 11), statusOk);
    ASSERT_EQ(simdMagnitudeSse3(src, direct, 11), statusOk);
    // Compared as bytes, so a build that rounds differently would show.
    EXPECT_EQ(std::memcmp(viaDispatch, direct, sizeof direct), 0);
}

TEST(ComplexMagnitudeDispatch, passesTheEntryStatusOn)
{
    float src[2] = {3.0f, 4.0f};
    float dst[1] = {-1.0f};
    EXPECT_EQ(simdMagnitudeDispatch(src, dst, 0), statusBadLength);
    EXPECT_EQ(simdMagnitudeDispatch(nullptr, dst, 1), statusNullPointer);
    EXPECT_EQ(simdMagnitudeDispatch(src, nullptr, 1), statusNullPointer);
    // The sentinel shows that refused calls write nothing.
    EXPECT_EQ(dst[0], -1.0f);
}

} // namespace
