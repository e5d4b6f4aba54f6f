#include "PendrelNetworkKernels.h"
#include "PendrelModel.h"

#include "VectorFft/CpuFeatures.h"
#include "VectorFft/VectorOps.h"

#include <TestVectorLevel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using orvale::paddedGateWidth;
using orvale::PendrelNetworkKernels;

namespace
{

constexpr int units = orvale::PendrelNetworkShape::lstmUnits;
constexpr int gateWidth = orvale::PendrelNetworkShape::gateWidth;

struct Build
{
    std::string name;
    PendrelNetworkKernels kernels;
};

/** Every build this processor runs, and the one the network picks among them. */
std::vector<Build> builds()
{
    std::vector<Build> result{{"Sse2", orvale::pendrelNetworkKernelsSse2()},
                              {"chosen", orvale::choosePendrelNetworkKernels()}};
    if (simdAvxUsable() == 1)
        result.push_back({"Avx", orvale::pendrelNetworkKernelsAvx()});
    return result;
}

/** Weights laid out as the network lays them out: 100 random columns, then zero padding. */
std::vector<float> paddedRows(int numRows, std::mt19937& random, float scale)
{
    std::uniform_real_distribution<float> value(-scale, scale);
    std::vector<float> rows(static_cast<std::size_t>(numRows) * paddedGateWidth, 0.0f);
    for (int r = 0; r < numRows; ++r)
        for (int j = 0; j < gateWidth; ++j)
            rows[static_cast<std::size_t>(r) * paddedGateWidth + j] = value(random);
    return rows;
}

std::vector<float> randomValues(std::size_t n, std::mt19937& random, float low, float high)
{
    std::uniform_real_distribution<float> value(low, high);
    std::vector<float> values(n);
    for (auto& v : values)
        v = value(random);
    return values;
}

/** start + sum of a[i] * b[i * stride] in double precision, and the sum of the magnitudes of
    every term, which bounds the single-precision rounding error. */
struct Reference
{
    double value = 0.0;
    double magnitude = 0.0;
};

Reference referenceSum(float start, const float* a, const float* b, int n, int stride)
{
    Reference result{start, std::fabs(start)};
    for (int i = 0; i < n; ++i)
    {
        const double term = static_cast<double>(a[i]) * b[static_cast<std::size_t>(i) * stride];
        result.value += term;
        result.magnitude += std::fabs(term);
    }
    return result;
}

/** The classic bound of a product-sum of n terms formed one after the other in single
    precision: n + 1 roundings of at most 2^-24 relative each, over the sum of the magnitudes. */
double roundingBound(int n, double magnitude)
{
    return (n + 1) * std::ldexp(1.0, -24) * magnitude;
}

} // namespace

TEST(PendrelNetworkKernels, inputProjectionAgreesWithTheDoubleReferenceInEveryBuild)
{
    std::mt19937 random(17);
    // Frame counts around the tiles of four (SSE2) and six (AVX) frames, and a whole block; the
    // first layer's 320 inputs, the later layers' 50, and a single input.
    for (const int numInputs : {320, 50, 1})
        for (const std::uint64_t numRows : {1u, 3u, 4u, 5u, 6u, 7u, 13u, 256u})
        {
            const auto x = randomValues(numRows * numInputs, random, 0.0f, 1.5f);
            const auto kernel = paddedRows(numInputs, random, 0.3f);
            const auto bias = paddedRows(1, random, 1.0f);
            std::vector<float> first;
            for (const Build& build : builds())
            {
                std::vector<float> out(numRows * paddedGateWidth, -7.0f);
                build.kernels.project(x.data(), numRows, numInputs, kernel.data(), bias.data(),
                                      out.data());
                for (std::uint64_t r = 0; r < numRows; ++r)
                    for (int j = 0; j < gateWidth; ++j)
                    {
                        const Reference expected =
                            referenceSum(bias[j], x.data() + r * numInputs, kernel.data() + j,
                                         numInputs, paddedGateWidth);
                        ASSERT_NEAR(out[r * paddedGateWidth + j], expected.value,
                                    roundingBound(numInputs, expected.magnitude))
                            << build.name << ", " << numInputs << " inputs, frame " << r
                            << ", column " << j;
                    }
                // Plain multiplications and additions in one order: every build's bits.
                if (first.empty())
                    first = out;
                ASSERT_EQ(std::memcmp(out.data(), first.data(), out.size() * sizeof(float)), 0)
                    << build.name << " differs from " << builds().front().name;
            }
        }
}

TEST(PendrelNetworkKernels, recurrentGatesAgreeWithTheDoubleReferenceInEveryBuild)
{
    std::mt19937 random(23);
    const auto recurrentKernel = paddedRows(units, random, 0.5f);
    for (int step = 0; step < 20; ++step)
    {
        const auto projection = paddedRows(1, random, 3.0f);
        const auto hidden = randomValues(units, random, -1.0f, 1.0f);
        std::vector<float> first;
        for (const Build& build : builds())
        {
            std::vector<float> gates(paddedGateWidth, -7.0f);
            build.kernels.addRecurrent(projection.data(), hidden.data(), recurrentKernel.data(),
                                       gates.data());
            for (int j = 0; j < gateWidth; ++j)
            {
                const Reference expected =
                    referenceSum(projection[j], hidden.data(), recurrentKernel.data() + j, units,
                                 paddedGateWidth);
                ASSERT_NEAR(gates[j], expected.value, roundingBound(units, expected.magnitude))
                    << build.name << ", step " << step << ", gate " << j;
            }
            if (first.empty())
                first = gates;
            ASSERT_EQ(std::memcmp(gates.data(), first.data(), gates.size() * sizeof(float)), 0)
                << build.name << " differs from " << builds().front().name;
        }
    }
}

TEST(PendrelNetworkKernels, theChoiceFollowsTheProcessorAndTheTableLevel)
{
    const bool avxLevel = simdAvxUsable() == 1 && currentVectorLevel() >= vectorLevelAvx;
    const PendrelNetworkKernels expected =
        avxLevel ? orvale::pendrelNetworkKernelsAvx() : orvale::pendrelNetworkKernelsSse2();
    const PendrelNetworkKernels chosen = orvale::choosePendrelNetworkKernels();
    EXPECT_EQ(chosen.project, expected.project);
    EXPECT_EQ(chosen.addRecurrent, expected.addRecurrent);
    if (orvale::testing::vectorLevelCap() < 0 && simdAvxUsable() == 1)
    {
        EXPECT_EQ(chosen.project, orvale::pendrelNetworkKernelsAvx().project);
    }
}

// Runs in a child process: lowering the table is for good.
TEST(PendrelNetworkKernels, aTableLoweredBelowAvxChoosesTheBaselineBuild)
{
    EXPECT_EXIT(
        {
            initVectorDispatch(vectorLevelSse4);
            const PendrelNetworkKernels chosen = orvale::choosePendrelNetworkKernels();
            const PendrelNetworkKernels baseline = orvale::pendrelNetworkKernelsSse2();
            std::exit(chosen.project == baseline.project &&
                              chosen.addRecurrent == baseline.addRecurrent
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
