#include "PendrelMusicDecoding.h"

#include "PendrelMusicPresence.h"
#include "PendrelObservationModel.h"

#include <cmath>
#include <stdexcept>

namespace orvale
{
namespace
{
/** Appends the times of a part decoded on its own, moved to the part's first frame.
    Each time is recomputed from its frame as the state space writes it, so a beat
    has the same time as when the signal is decoded whole. */
void appendMoved(const std::vector<float>& partTimes, std::uint64_t firstFrame, int hopMs,
                 std::vector<float>& times)
{
    const float frameSeconds = static_cast<float>(hopMs) * 0.001f;
    for (const float t : partTimes)
    {
        const auto frame = static_cast<std::uint64_t>(std::llround(double(t) / frameSeconds));
        times.push_back(frameSeconds * static_cast<float>(firstFrame + frame));
    }
}
} // namespace

void decodePendrelMusic(PendrelTrackerCore& core, VectorView<const float> activations,
                        PendrelDecodeResult& result)
{
    result = PendrelDecodeResult();
    if (!pendrelHearsMusic(activations))
        return;
    const std::vector<PendrelFrameRange> quiet = findQuietStretches(activations);
    if (quiet.empty())
    {
        core.decode(activations, result);
        return;
    }
    const PendrelStateSpace* space = core.getStateSpace();
    if (space == nullptr)
        throw std::logic_error("the tracker core decodes only after setParameters");

    const std::uint64_t numFrames = activations.size() / pendrelActivationColumns;
    std::uint64_t first = 0;
    const auto decodePart = [&](std::uint64_t end)
    {
        if (end <= first)
            return;
        PendrelDecodeResult part;
        core.decode(VectorView<const float>(activations.data() + first * pendrelActivationColumns,
                                            (end - first) * pendrelActivationColumns),
                    part);
        appendMoved(part.downbeatTimes, first, space->getHopMs(), result.downbeatTimes);
        appendMoved(part.beatTimes, first, space->getHopMs(), result.beatTimes);
    };
    for (const PendrelFrameRange& stretch : quiet)
    {
        decodePart(stretch.first);
        first = stretch.end;
    }
    decodePart(numFrames);
}

} // namespace orvale
