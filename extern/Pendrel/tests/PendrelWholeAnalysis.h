#pragma once

#include "Pendrel/Pendrel.h"
#include "PendrelTestAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orvale::pendreltest
{

/** The beats of a whole analysis through the plain functions, in blocks of 1024 as the
    application feeds them; the status of getPendrelBeats in *status. The list starts
    with one made-up beat, so a list the tracker left untouched shows. */
inline std::vector<PendrelBeat> analyseWhole(const std::vector<std::vector<float>>& audio,
                                             double sampleRate, PendrelStatus* status)
{
    constexpr int blockSize = 1024;
    PendrelHandle handle = nullptr;
    std::vector<PendrelBeat> beats{{1.0f, 1, 4}};
    EXPECT_EQ(createPendrel(&handle, static_cast<float>(sampleRate), static_cast<int>(audio.size()),
                            blockSize, 60.0f, 240.0f, {}),
              PendrelStatus::ok);
    const std::size_t length = audio[0].size();
    for (std::size_t start = 0; start < length; start += blockSize)
    {
        const auto pointers = channelPointers(audio, start);
        const auto n = static_cast<int>(std::min<std::size_t>(blockSize, length - start));
        EXPECT_EQ(processPendrel(&handle, pointers.data(), n), PendrelStatus::ok);
    }
    EXPECT_EQ(flushPendrel(&handle, true), PendrelStatus::ok);
    EXPECT_EQ(analysePendrel(&handle), PendrelStatus::ok);
    *status = getPendrelBeats(&handle, &beats);
    destroyPendrel(&handle);
    return beats;
}

} // namespace orvale::pendreltest
