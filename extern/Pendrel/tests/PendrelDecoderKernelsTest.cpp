#include "PendrelDecoderKernels.h"

#include "VectorFft/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using orvale::firstMaxProductScan;
using orvale::MaxProductColumns;

namespace
{

/** Every build this processor runs, and the one the decoder picks among them. */
std::vector<MaxProductColumns> builds()
{
    std::vector<MaxProductColumns> result{orvale::maxProductColumnsSse2,
                                          orvale::chooseMaxProductColumns()};
    if (simdAvxUsable() == 1)
        result.push_back(orvale::maxProductColumnsAvx);
    return result;
}

/** A group's search: values, and per target a column of weights. */
struct Group
{
    std::vector<float> values;
    std::vector<std::vector<float>> columns; // one per target, values.size() weights each

    /** The weights laid out target-minor, rows padded to a multiple of the
        block, and their block bounds. */
    std::vector<float> layOut(int& stride, std::vector<float>& bounds) const
    {
        const auto targets = static_cast<int>(columns.size());
        const auto n = static_cast<int>(values.size());
        stride = (targets + orvale::maxProductBlock - 1) / orvale::maxProductBlock *
                 orvale::maxProductBlock;
        std::vector<float> rows(values.size() * static_cast<std::size_t>(stride), 0.0f);
        for (std::size_t t = 0; t < columns.size(); ++t)
            for (std::size_t k = 0; k < values.size(); ++k)
                rows[k * static_cast<std::size_t>(stride) + t] = columns[t][k];
        bounds.assign(static_cast<std::size_t>(stride / orvale::maxProductBlock *
                                               orvale::maxProductBoundStride(n)),
                      -1.0f);
        orvale::layOutMaxProductBounds(rows.data(), n, targets, stride, bounds.data());
        return rows;
    }
};

/** Every target's result has the scan's index and the scan's bits, in every build. */
void expectSameAsScan(const Group& g)
{
    int stride = 0;
    std::vector<float> bounds;
    const std::vector<float> rows = g.layOut(stride, bounds);
    const auto n = static_cast<int>(g.values.size());
    for (const MaxProductColumns build : builds())
    {
        std::vector<float> best(static_cast<std::size_t>(stride), -1.0f);
        std::vector<float> index(static_cast<std::size_t>(stride), -1.0f);
        build(g.values.data(), n, rows.data(), stride, bounds.data(), best.data(), index.data());
        for (std::size_t t = 0; t < g.columns.size(); ++t)
        {
            float scan = -2.0f;
            const int at = firstMaxProductScan(g.values.data(), g.columns[t].data(), n, scan);
            ASSERT_EQ(static_cast<int>(index[t]), at) << "n = " << n << ", target " << t;
            ASSERT_EQ(std::memcmp(&best[t], &scan, sizeof(float)), 0)
                << "n = " << n << ", target " << t;
        }
    }
}

} // namespace

TEST(PendrelDecoderKernels, everyMaxProductTargetAgreesWithThePlainScan)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    std::uniform_int_distribution<int> level(0, 3);
    // Group sizes around the vector and block edges, and the decoder's own (76 and 152
    // predecessors for 76 targets).
    for (const int targets : {1, 3, 4, 5, 8, 9, 16, 31, 33, 76})
    {
        for (const int n : {1, 2, 7, 8, 9, 33, 76, 152})
        {
            for (int trial = 0; trial < 4; ++trial)
            {
                // Odd trials draw from a few levels, so equal products (ties) turn up
                // at several places.
                const bool coarse = trial % 2 == 1;
                Group g;
                for (int k = 0; k < n; ++k)
                    g.values.push_back(coarse ? 0.25f * static_cast<float>(level(random))
                                              : uniform(random));
                for (int t = 0; t < targets; ++t)
                {
                    std::vector<float> column;
                    for (int k = 0; k < n; ++k)
                        column.push_back(coarse ? 0.5f : uniform(random));
                    g.columns.push_back(column);
                }
                expectSameAsScan(g);
            }
        }
    }
}

TEST(PendrelDecoderKernels, maxProductSkipsOnlyCandidatesThatCannotWin)
{
    // The decoder's kind of search, where most candidates are skipped: scores
    // over many orders of magnitude (some 0, some peaks, equal runs), weights
    // falling off with the distance between candidate and target as tempo
    // changes do, some underflowing to 0, and 76 targets against 76 or 152
    // candidates (beats and downbeats of two bar lengths).
    std::mt19937 random(23);
    std::uniform_real_distribution<float> exponent(-60.0f, 0.0f);
    std::uniform_int_distribution<int> pick(0, 9);
    for (const int n : {76, 152})
    {
        for (int trial = 0; trial < 40; ++trial)
        {
            const float lambda = trial % 4 == 0 ? 400.0f : 100.0f;
            Group g;
            for (int k = 0; k < n; ++k)
            {
                const int kind = pick(random);
                g.values.push_back(kind == 0   ? 0.0f
                                   : kind == 1 ? 0.125f
                                               : std::exp2(exponent(random)));
            }
            for (int t = 0; t < 76; ++t)
            {
                std::vector<float> column;
                for (int k = 0; k < n; ++k)
                {
                    const float from = 25.0f + static_cast<float>(k % 76);
                    const float to = 25.0f + static_cast<float>(t);
                    column.push_back((k < 76 ? 0.9f : 0.1f) *
                                     std::exp(-lambda * std::fabs(from / to - 1.0f)));
                }
                g.columns.push_back(column);
            }
            expectSameAsScan(g);
        }
    }
}

TEST(PendrelDecoderKernels, maxProductTiesAndEdgesGoToTheFirstIndex)
{
    struct Case
    {
        std::vector<float> values;
        int expected;
    };
    const Case cases[] = {
        {{0.5f}, 0},
        {std::vector<float>(12, 0.0f), 0},               // all zero
        {std::vector<float>(13, 0.3f), 0},               // all equal
        {{1, 2, 3, 4, 5, 6, 7, 9, 9, 9, 1, 2}, 7},       // first of a run of ties
        {{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 9}, 12},   // the maximum last
        {{9, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 9}, 0},    // first of three
        {{1e-30f, 1e-38f, 0, 0, 0, 0, 0, 0, 1e-30f}, 0}, // tiny and subnormal values
    };
    for (const Case& c : cases)
    {
        // The same values for nine targets, so some lanes of every build and a padded
        // block take part.
        Group g{c.values,
                std::vector<std::vector<float>>(9, std::vector<float>(c.values.size(), 1.0f))};
        int stride = 0;
        std::vector<float> bounds;
        const std::vector<float> rows = g.layOut(stride, bounds);
        for (const MaxProductColumns build : builds())
        {
            std::vector<float> best(static_cast<std::size_t>(stride));
            std::vector<float> index(static_cast<std::size_t>(stride));
            build(c.values.data(), static_cast<int>(c.values.size()), rows.data(), stride,
                  bounds.data(), best.data(), index.data());
            for (std::size_t t = 0; t < 9; ++t)
                EXPECT_EQ(static_cast<int>(index[t]), c.expected);
        }
        expectSameAsScan(g);
    }
}

TEST(PendrelDecoderKernels, scaleFlushSumWritesTheReferenceValuesAndTheirSum)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> exponent(-45.0f, 0.0f);
    const std::vector<orvale::ScaleFlushSum> scaleBuilds = []
    {
        std::vector<orvale::ScaleFlushSum> result{orvale::scaleFlushSumSse2,
                                                  orvale::chooseScaleFlushSum()};
        if (simdAvxUsable() == 1)
            result.push_back(orvale::scaleFlushSumAvx);
        return result;
    }();
    // Lengths around the vector widths; values from 1 down to well below the
    // smallest normal float once scaled, and exact zeros.
    for (const std::size_t n : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 33u, 1000u})
    {
        std::vector<float> from(n);
        for (std::size_t j = 0; j < n; ++j)
            from[j] = j % 5 == 4 ? 0.0f : std::pow(10.0f, exponent(random));
        const float factor = 3e-3f;
        std::vector<float> expected(n);
        const float expectedSum =
            orvale::scaleFlushSumScan(from.data(), factor, expected.data(), n);
        for (const float v : expected)
            ASSERT_TRUE(v == 0.0f || v >= orvale::smallestNormalScore) << "a subnormal result";
        for (const orvale::ScaleFlushSum build : scaleBuilds)
        {
            std::vector<float> to(n, -1.0f);
            const float sum = build(from.data(), factor, to.data(), n);
            ASSERT_EQ(to, expected) << "n = " << n;
            // The sum is accumulated in another order: within rounding of the reference.
            ASSERT_NEAR(sum, expectedSum, 1e-6f * std::fabs(expectedSum)) << "n = " << n;
        }
    }
}
