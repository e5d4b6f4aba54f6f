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

bool pendrelHearsMusic(VectorView<const float> activations)
{
    const std::uint64_t numFrames = activations.size() / pendrelActivationColumns;
    if (numFrames <= 2 * musicEdgeFrames)
        return false;
    const std::uint64_t last = numFrames - musicEdgeFrames;
    const std::uint64_t needed = std::max<std::uint64_t>(
        1, (last - musicEdgeFrames) / (musicSecondsPerFrame * framesPerSecond));

    const float* row = activations.data() + musicEdgeFrames * pendrelActivationColumns;
    std::uint64_t heard = 0;
    std::uint64_t clear = 0;
    for (std::uint64_t f = musicEdgeFrames; f < last; ++f, row += pendrelActivationColumns)
    {
        heard += isHeard(row) ? 1 : 0;
        clear += row[0] + row[1] >= musicClearBeatActivation ? 1 : 0;
    }
    if (heard < needed)
        return false;
    if (clear >= needed)
        return true;
    const float regularity = pendrelBeatRegularity(activations);
    return regularity < 0.0f || regularity >= musicBeatRegularity;
}

float pendrelBeatRegularity(VectorView<const float> activations)
{
    const std::uint64_t numFrames = activations.size() / pendrelActivationColumns;
    if (numFrames < 2 * musicEdgeFrames + regularityFewestFrames)
        return -1.0f;
    const std::uint64_t n = numFrames - 2 * musicEdgeFrames;

    // The beat activation's peaks above its mean around each frame, in double: the
    // sums below run over hundreds of frames.
    std::vector<double> beat(n);
    const float* rows = activations.data() + musicEdgeFrames * pendrelActivationColumns;
    for (std::uint64_t f = 0; f < n; ++f)
        beat[f] = double(rows[f * pendrelActivationColumns]) +
                  double(rows[f * pendrelActivationColumns + 1]);
    std::vector<double> peaks(n);
    constexpr std::uint64_t half = regularityBandFrames / 2;
    double sum = 0.0;
    std::uint64_t from = 0, to = 0; // the frames [from, to) in sum
    for (std::uint64_t f = 0; f < n; ++f)
    {
        const std::uint64_t first = f > half ? f - half : 0;
        const std::uint64_t end = std::min(n, f + half + 1);
        for (; to < end; ++to)
            sum += beat[to];
        for (; from < first; ++from)
            sum -= beat[from];
        peaks[f] = std::max(0.0, beat[f] - sum / double(to - from));
    }
    // A player's beats wander by a few frames from a steady spacing, and a peak one
    // frame wide would miss its neighbour: the peaks are spread over a triangle of
    // regularitySpreadFrames.
    std::vector<double> spread(n, 0.0);
    constexpr auto reach = static_cast<std::int64_t>(regularitySpreadFrames / 2);
    for (std::uint64_t f = 0; f < n; ++f)
        for (std::int64_t k = -reach; k <= reach; ++k)
        {
            const auto g = static_cast<std::int64_t>(f) + k;
            if (g >= 0 && g < static_cast<std::int64_t>(n))
                spread[f] +=
                    double(reach + 1 - (k < 0 ? -k : k)) * peaks[static_cast<std::uint64_t>(g)];
        }

    const std::uint64_t window = std::min(n, regularityWindowFrames);
    std::vector<double> x(window);
    double best = 0.0;
    for (std::uint64_t start = 0; start + window <= n; start += regularityHopFrames)
    {
        double mean = 0.0;
        for (std::uint64_t i = 0; i < window; ++i)
            mean += spread[start + i];
        mean /= double(window);
        double energy = 0.0;
        for (std::uint64_t i = 0; i < window; ++i)
        {
            x[i] = spread[start + i] - mean;
            energy += x[i] * x[i];
        }
        if (!(energy > 1e-12))
            continue;
        // A lag counts by how far its autocorrelation rises above the lowest at a
        // shorter lag: a slow swell left in the peaks has an autocorrelation that
        // only falls over these lags, beats at one spacing one that falls and comes
        // back at their interval.
        const std::uint64_t longest = std::min(regularityLongestLag, window - 1);
        double lowest = 1.0;
        for (std::uint64_t lag = 1; lag < longest; ++lag)
        {
            double r = 0.0;
            for (std::uint64_t i = 0; i + lag < window; ++i)
                r += x[i] * x[i + lag];
            r /= energy;
            if (lag >= regularityShortestLag)
                best = std::max(best, r - std::max(0.0, lowest));
            lowest = std::min(lowest, r);
        }
    }
    return static_cast<float>(best);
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
