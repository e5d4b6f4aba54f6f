#include "PendrelMusicPresence.h"

#include "PendrelObservationModel.h"

#include <algorithm>

namespace orvale
{
namespace
{
constexpr std::uint64_t framesPerSecond = 100; // the network's 10 ms hop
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
        if (row[0] + row[1] >= musicBeatActivation && ++heard == needed)
            return true;
    return false;
}

} // namespace orvale
