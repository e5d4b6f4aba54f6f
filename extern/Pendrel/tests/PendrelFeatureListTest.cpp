#include "PendrelFeatureList.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvale;

TEST(PendrelFeatureList, makesRoomAheadAndKeepsTheValues)
{
    // Rounds of growing size, as blocks of growing length would ask; the list passes
    // several growth steps (about 9 million values in all).
    std::vector<float> features;
    for (std::size_t round = 1; round <= 30; ++round)
    {
        const std::size_t count = 20000 * round;
        reserveFeatureValues(features, count);
        ASSERT_GE(features.capacity(), features.size() + count);
        // Room that is already there is used without moving the list.
        const float* storage = features.data();
        reserveFeatureValues(features, count);
        EXPECT_EQ(features.data(), storage);
        for (std::size_t i = 0; i < count; ++i)
            features.push_back(static_cast<float>(features.size()));
        EXPECT_EQ(features.data(), storage);
    }
    for (std::size_t i = 0; i < features.size(); ++i)
        ASSERT_EQ(features[i], static_cast<float>(i)) << i;
}
