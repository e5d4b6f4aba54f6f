/*
 * Holds the float minimum and maximum searches of each runnable build to a plain sequential scan,
 * both in the form that reports an index and in the value-only form. searchOf and valueSearchOf
 * pick a build's function, sequentialScan computes the expected pair, and expectMatchesScan
 * compares them for one window of an array. The random and infinity tests go through that helper,
 * while the others spell out their expected results for ties, NaN, signed zeros, very long arrays,
 * a null index and refused arguments.
 */
#include "BuildSet.h"

#include <Simd/SimdReductions.h>
#include <Simd/SimdStatus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{

using simdtest::Build;

using Search = int (*)(const float*, int, float*, int*);
using ValueSearch = int (*)(const float*, int, float*);

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

Search searchOf(Build b, bool isMax)
{
    return isMax ? simdtest::entries(b).maxWithIndex : simdtest::entries(b).minWithIndex;
}

ValueSearch valueSearchOf(Build b, bool isMax)
{
    return isMax ? simdtest::entries(b).maxValue : simdtest::entries(b).minValue;
}

// The defining scan: strict comparisons from element 0.
void sequentialScan(const float* x, int n, bool isMax, float& value, int& index)
{
    value = x[0];
    index = 0;
    for (int i = 1; i < n; ++i)
    {
        // The strict comparison keeps the first of equal elements and is false when either side is
        // NaN. So {3, 7, 7, 1} gives a maximum of 7 at index 1, a later NaN is passed over, and a
        // NaN in x[0] stays the result with index 0.
        if (isMax ? x[i] > value : x[i] < value)
        {
            value = x[i];
            index = i;
        }
    }
}

// Unlike ==, this tells -0.0 from +0.0 and accepts two NaNs that carry the same bits.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Needs n >= 1, because the scan reads x[0] unconditionally. A failed ASSERT returns from this
// helper alone, so the caller's loops go on to the next case.
void expectMatchesScan(Build b, const float* x, int n)
{
    for (bool isMax : {true, false})
    {
        float expected;
        int expectedIndex;
        sequentialScan(x, n, isMax, expected, expectedIndex);
        float got = -1.0f;
        int gotIndex = -1;
        ASSERT_EQ(searchOf(b, isMax)(x, n, &got, &gotIndex), statusOk);
        ASSERT_TRUE(sameBits(got, expected))
            << (isMax ? "max " : "min ") << got << " vs " << expected << ", n " << n;
        ASSERT_EQ(gotIndex, expectedIndex) << (isMax ? "max" : "min") << ", n " << n;
        float valueOnly = -1.0f;
        ASSERT_EQ(valueSearchOf(b, isMax)(x, n, &valueOnly), statusOk);
        // The value-only result is held to less than the indexed one: a NaN may have other bits,
        // and a zero may have either sign because ASSERT_EQ on floats uses ==.
        if (std::isnan(expected))
            ASSERT_TRUE(std::isnan(valueOnly));
        else
            ASSERT_EQ(valueOnly, expected) << "value-only, n " << n;
    }
}

std::vector<int> searchLengths()
{
    std::vector<int> lengths;
    for (int n = 1; n <= 100; ++n)
        lengths.push_back(n);
    for (int n = 2047; n <= 2050; ++n)
        lengths.push_back(n);
    for (int n = 4096; n <= 4100; ++n)
        lengths.push_back(n);
    return lengths;
}

TEST(SimdSearch, reportsTheSequentialScanForEveryLengthAndOffset)
{
    std::mt19937 random(23);
    // Few distinct values, so ties across lanes and chunks are common.
    std::uniform_int_distribution<int> level(-40, 40);
    for (Build b : simdtest::runnableBuilds())
    {
        for (int n : searchLengths())
        {
            // Eight consecutive float offsets reach each position a float can have within 32
            // bytes, so aligned and unaligned starts are both met wherever the allocation lies.
            for (int offset = 0; offset < 8; ++offset)
            {
                SCOPED_TRACE(::testing::Message() << buildName(b) << ", offset " << offset);
                std::vector<float> buffer(static_cast<size_t>(n + 8));
                for (float& v : buffer)
                    v = static_cast<float>(level(random)) * 0.25f;
                expectMatchesScan(b, buffer.data() + offset, n);
            }
        }
    }
}

TEST(SimdSearch, arraysOfOneInfinityGiveThatInfinity)
{
    for (Build b : simdtest::runnableBuilds())
    {
        // No element lies strictly beyond a running maximum of -inf or a running minimum of +inf,
        // yet index 0 must still come out, so a search cannot rely on some element beating such a
        // starting value.
        for (float fill : {-inf, inf})
        {
            for (int n : {1, 7, 33, 34, 35, 40, 100, 2050})
            {
                for (int offset = 0; offset < 8; ++offset)
                {
                    SCOPED_TRACE(::testing::Message() << buildName(b) << ", fill " << fill << ", n "
                                                      << n << ", offset " << offset);
                    std::vector<float> buffer(static_cast<size_t>(n + 8), fill);
                    expectMatchesScan(b, buffer.data() + offset, n);
                }
            }
        }
    }
}

TEST(SimdSearch, edgeCases)
{
    struct Case
    {
        const char* name;
        std::vector<float> x;
        float max;
        int maxIndex;
        float min;
        int minIndex;
    };
    std::vector<float> lastIs33(33, 1.0f), lastIs34(34, 1.0f), twoLanes(40, 0.0f);
    lastIs33.back() = 5.0f;
    lastIs34.back() = 5.0f;
    // Counted in groups of four, index 9 falls in lane 1 and index 2 in lane 2, so taking the
    // first lane that holds 3.0 would give 9 where 2 is expected.
    twoLanes[9] = 3.0f;
    twoLanes[2] = 3.0f;
    // The NaN must not become the running value: later comparisons would then all fail, and the 9
    // at 151 and the -9 at 152 would be missed.
    std::vector<float> nanInChunk(300, 1.0f);
    nanInChunk[150] = nan;
    nanInChunk[151] = 9.0f;
    nanInChunk[152] = -9.0f;
    std::vector<float> nanFirst(300, 1.0f);
    nanFirst[0] = nan;
    nanFirst[200] = 9.0f;
    const std::vector<Case> cases = {
        {"{3, 7, 7, 1}", {3, 7, 7, 1}, 7, 1, 1, 3},
        {"all equal", std::vector<float>(50, 2.0f), 2, 0, 2, 0},
        {"n = 33, maximum last", lastIs33, 5, 32, 1, 0},
        {"n = 34, maximum last", lastIs34, 5, 33, 1, 0},
        {"maximum in two lanes", twoLanes, 3, 2, 0, 0},
        {"{-0.0, +0.0}", {-0.0f, 0.0f}, -0.0f, 0, -0.0f, 0},
        {"NaN beside the chunk's extremum", nanInChunk, 9, 151, -9, 152},
        {"NaN first", nanFirst, nan, 0, nan, 0},
    };
    for (Build b : simdtest::runnableBuilds())
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << buildName(b) << ": " << c.name);
            const int n = static_cast<int>(c.x.size());
            float v;
            int k;
            ASSERT_EQ(searchOf(b, true)(c.x.data(), n, &v, &k), statusOk);
            // Comparing bits is what gives the {-0.0, +0.0} case its meaning, as == would accept
            // either zero. An expected NaN is met by a NaN of any payload.
            EXPECT_TRUE(sameBits(v, c.max) || (std::isnan(v) && std::isnan(c.max))) << v;
            EXPECT_EQ(k, c.maxIndex);
            ASSERT_EQ(searchOf(b, false)(c.x.data(), n, &v, &k), statusOk);
            EXPECT_TRUE(sameBits(v, c.min) || (std::isnan(v) && std::isnan(c.min))) << v;
            EXPECT_EQ(k, c.minIndex);
        }
    }
}

TEST(SimdSearch, fiveThousandElementsReportTheFirstBlockThatHoldsTheMaximum)
{
    struct Case
    {
        int first, second;
    };
    for (Build b : simdtest::runnableBuilds())
    {
        for (Case c : {Case{100, 4500}, Case{4097, 4500}})
        {
            std::vector<float> x(5000, 0.0f);
            x[static_cast<size_t>(c.first)] = 1.0f;
            x[static_cast<size_t>(c.second)] = 1.0f;
            float v;
            int k;
            ASSERT_EQ(searchOf(b, true)(x.data(), 5000, &v, &k), statusOk);
            EXPECT_EQ(k, c.first) << buildName(b);
        }
    }
}

TEST(SimdSearch, indicesStayExactBeyondTwoToThe24)
{
    const int n = (1 << 24) + 64;
    std::vector<float> x(static_cast<size_t>(n), 0.0f);
    // Floats just above 2^24 are 2 apart, so an index of 16777253 that passed through a float
    // would come back one off.
    const int at = (1 << 24) + 37; // not representable as a float
    x[static_cast<size_t>(at)] = 1.0f;
    x[static_cast<size_t>(at + 1)] = -1.0f;
    for (Build b : simdtest::runnableBuilds())
    {
        float v;
        int k;
        ASSERT_EQ(searchOf(b, true)(x.data(), n, &v, &k), statusOk);
        EXPECT_EQ(k, at) << buildName(b);
        ASSERT_EQ(searchOf(b, false)(x.data(), n, &v, &k), statusOk);
        EXPECT_EQ(k, at + 1) << buildName(b);
    }
}

TEST(SimdSearch, nullIndexWritesTheValueOnly)
{
    const float x[] = {1, 9, 3};
    for (Build b : simdtest::runnableBuilds())
    {
        float v = 0;
        ASSERT_EQ(searchOf(b, true)(x, 3, &v, nullptr), statusOk);
        EXPECT_EQ(v, 9.0f);
        int k = -5;
        ASSERT_EQ(searchOf(b, true)(x, 1, &v, &k), statusOk);
        EXPECT_EQ(k, 0);
        EXPECT_EQ(v, 1.0f);
    }
}

TEST(SimdSearch, refusesBadArgumentsWithoutWriting)
{
    const float x[] = {1, 2};
    for (Build b : simdtest::runnableBuilds())
    {
        for (bool isMax : {true, false})
        {
            float v = -3.0f;
            int k = -3;
            // The pointer is null and the length is 0 here, so this also fixes that the null
            // pointer is reported first.
            EXPECT_EQ(searchOf(b, isMax)(nullptr, 0, &v, &k), statusNullPointer);
            EXPECT_EQ(searchOf(b, isMax)(x, 2, nullptr, &k), statusNullPointer);
            EXPECT_EQ(searchOf(b, isMax)(x, 0, &v, &k), statusBadLength);
            EXPECT_EQ(searchOf(b, isMax)(x, -4, &v, nullptr), statusBadLength);
            EXPECT_EQ(valueSearchOf(b, isMax)(x, 0, &v), statusBadLength);
            EXPECT_EQ(valueSearchOf(b, isMax)(nullptr, 2, &v), statusNullPointer);
            // Neither element of x is -3, so a write by one of the refused calls above would show
            // here.
            EXPECT_EQ(v, -3.0f);
            EXPECT_EQ(k, -3);
        }
    }
}

} // namespace
