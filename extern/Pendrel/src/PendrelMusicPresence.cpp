#include "PendrelMusicPresence.h"

#include "PendrelObservationModel.h"

#include <algorithm>

namespace orvale
{
namespace
{
constexpr std::uint64_t framesPerSecond = 100; // the network's 10 ms hop

bool isHeard(const float* row) noexcept
{
    return row[0] + row[1] >= musicBeatActivation;
}
} // namespace

bool pendrelHearsMusic(VectorView<const float> activations) noexcept
{
    const std::uint64_t numFrames = activations.size() / pendrelActivationColumns;
    if (numFrames <= 2 * musicEdgeFrames)
        return false;
    const std::uint64_t last = numFrames - musicEdgeFrames;
    const std::uint64_t needed = std::max<std::uint64_t>(
        1, (last - musicEdgeFrames) / (musicSecondsPerFrame * framesPerSecond));

    const float* row = activations.data() + musicEdgeFrames * pendrelActivationColumns;
    std::uint64_t heard = 0;
    for (std::uint64_t f = musicEdgeFrames; f < last; ++f, row += pendrelActivationColumns)
        if (isHeard(row) && ++heard == needed)
            return true;
    return false;
}

std::vector<PendrelFrameRange> findQuietStretches(VectorView<const float> activations)
{
    std::vector<PendrelFrameRange> stretches;
    const std::uint64_t numFrames = activations.size() / pendrelActivationColumns;
    if (numFrames <= quietStretchFrames)
        return stretches; // too short for any run to count
    const std::uint64_t last = numFrames - musicEdgeFrames;

    // The run since the last heard frame; none heard yet: the run starts at frame 0
    // and needs no margin on its left.
    bool heardBefore = false;
    std::uint64_t lastHeard = 0;
    const auto closeRun = [&](std::uint64_t end, bool heardAfter)
    {
        const std::uint64_t runStart = heardBefore ? lastHeard + 1 : 0;
        if (end - runStart <= quietStretchFrames)
            return;
        PendrelFrameRange stretch{runStart + (heardBefore ? quietStretchMarginFrames : 0),
                                  end - (heardAfter ? quietStretchMarginFrames : 0)};
        if (stretch.first < stretch.end)
            stretches.push_back(stretch);
    };

    const float* row = activations.data() + musicEdgeFrames * pendrelActivationColumns;
    for (std::uint64_t f = musicEdgeFrames; f < last; ++f, row += pendrelActivationColumns)
    {
        if (!isHeard(row))
            continue;
        closeRun(f, true);
        heardBefore = true;
        lastHeard = f;
    }
    closeRun(numFrames, false);
    return stretches;
}

} // namespace orvale
