/*
 * Compares firstMaxProduct, which finds the first index with the largest product of value and
 * weight, with a plain scan of the same data. Random inputs cover many lengths, and fixed ones pin
 * where ties go. Both functions return the index and write the product to their last argument.
 */
#include "PendrelMaxProduct.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using orvale::firstMaxProduct;
using orvale::firstMaxProductScan;

namespace
{

/** Same index and the same bits as the plain scan. */
void expectSameAsScan(const std::vector<float>& values, const std::vector<float>& weights)
{
    const int n = static_cast<int>(values.size());
    // The two start values differ, so a function that fails to write its result is caught by the
    // comparison below.
    float fast = -1.0f;
    float scan = -2.0f;
    const int fastAt = firstMaxProduct(values.data(), weights.data(), n, fast);
    const int scanAt = firstMaxProductScan(values.data(), weights.data(), n, scan);
    ASSERT_EQ(fastAt, scanAt) << "n = " << n;
    // Comparing bytes is stricter than ==, which treats 0.0 and -0.0 as equal.
    ASSERT_EQ(std::memcmp(&fast, &scan, sizeof(float)), 0) << "n = " << n;
}

} // namespace

TEST(PendrelMaxProduct, agreesWithThePlainScan)
{
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> score(0.0f, 1.0f);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    std::uniform_int_distribution<int> level(0, 3);
    // Running through each length up to 100 covers the different numbers of elements left over
    // after whole vectors.
    for (int n = 1; n <= 100; ++n)
    {
        for (int trial = 0; trial < 20; ++trial)
        {
            std::vector<float> values(static_cast<std::size_t>(n));
            std::vector<float> weights(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k)
            {
                // Half of the trials draw from a few levels, so equal products
                // (ties) turn up at several places.
                const bool coarse = trial % 2 == 1;
                values[k] = coarse ? 0.25f * static_cast<float>(level(random)) : score(random);
                weights[k] = coarse ? 0.5f : weight(random);
            }
            expectSameAsScan(values, weights);
        }
    }
}

TEST(PendrelMaxProduct, tiesAndEdgesGoToTheFirstIndex)
{
    struct Case
    {
        std::vector<float> values;
        int expected;
    };
    const Case cases[] = {
        {{0.5f}, 0},
        {std::vector<float>(12, 0.0f), 0},             // all zero
        {std::vector<float>(13, 0.3f), 0},             // all equal
        {{1, 2, 3, 4, 5, 6, 7, 9, 9, 9, 1, 2}, 7},     // tie across the vector edge
        {{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 9}, 12}, // maximum in the scalar tail
        {{9, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 9}, 0},  // first of three
        {{1e-30f, 1e-38f, 0, 0, 0, 0, 0, 0, 1e-30f}, 0},
    };
    for (const Case& c : cases)
    {
        // With weights of 1 each product equals its value, so the expected index can be read off
        // the row.
        const std::vector<float> weights(c.values.size(), 1.0f);
        float best = 0.0f;
        EXPECT_EQ(firstMaxProduct(c.values.data(), weights.data(),
                                  static_cast<int>(c.values.size()), best),
                  c.expected);
        expectSameAsScan(c.values, weights);
    }
}
