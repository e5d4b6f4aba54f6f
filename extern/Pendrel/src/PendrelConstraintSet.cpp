/*
 * Turns known downbeats into the frames and state lists that steer a decoder. The constructor
 * snaps each constraint to a frame with snapToBeatFrame, then stores under that frame one pinned
 * state and the states allowed from there on. getCandidatesAt later finds the entry in force at a
 * frame, falling back to the full state list before the first one.
 */
#include "PendrelConstraintSet.h"

#include "PendrelObservationModel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <stdexcept>

namespace orvale
{

void fillGaussianWindow(std::vector<float>& window)
{
    const auto length = static_cast<double>(window.size());
    const double centre = (length - 1.0) * 0.5;
    for (std::size_t i = 0; i < window.size(); ++i)
    {
        // The centre falls between two entries when the length is even; the standard deviation is
        // a quarter of the length.
        const double x = (static_cast<double>(i) - centre) / (0.25 * length);
        window[i] = static_cast<float>(std::exp(-0.5 * x * x));
    }
}

std::uint64_t snapToBeatFrame(VectorView<const float> activations, float time, float bpm, int hopMs)
{
    // The comparisons are negated so that a NaN, which fails every comparison, is refused too.
    if (!(bpm > 0.0f) || !std::isfinite(bpm) || !(time >= 0.0f) || !std::isfinite(time) ||
        hopMs <= 0)
        throw std::invalid_argument("snapToBeatFrame: time, tempo or hop out of range");

    const std::int64_t numFrames =
        static_cast<std::int64_t>(activations.size() / pendrelActivationColumns);
    const std::int64_t centre =
        std::llround(static_cast<double>(time) * 1000.0 / static_cast<double>(hopMs));
    // The beat is rounded to whole milliseconds before it is quartered: 120 BPM with a 20 ms hop
    // gives 500 ms, 6.25 hops, so half is 6 and the window has 13 frames.
    const std::int64_t half =
        std::llround(static_cast<double>(std::llround(60000.0 / static_cast<double>(bpm))) * 0.25 /
                     static_cast<double>(hopMs));

    std::vector<float> window(static_cast<std::size_t>(2 * half + 1));
    fillGaussianWindow(window);

    // The window stays centred on the requested time; frames before the start
    // of the signal are simply skipped.
    std::int64_t bestFrame = -1;
    float bestValue = 0.0f;
    for (std::int64_t k = 0; k <= 2 * half; ++k)
    {
        const std::int64_t f = centre - half + k;
        if (f < 0)
            continue;
        const float strength =
            f < numFrames
                ? 1.0f - activations[static_cast<std::uint64_t>(f) * pendrelActivationColumns + 2]
                : 0.0f;
        const float value = strength * window[static_cast<std::size_t>(k)];
        // The first frame not before the start is taken even at value 0, so bestFrame is set
        // whenever the loop ends: centre is never negative, and k = half reaches it.
        if (bestFrame < 0 || value > bestValue)
        {
            bestFrame = f;
            bestValue = value;
        }
    }
    return static_cast<std::uint64_t>(bestFrame);
}

PendrelConstraintSet::PendrelConstraintSet(const std::vector<PendrelBeatConstraint>& constraints,
                                           const PendrelStateSpace& space,
                                           VectorView<const float> activations)
{
    allStates.resize(static_cast<std::size_t>(space.getNumStates()));
    std::iota(allStates.begin(), allStates.end(), 0);

    for (const PendrelBeatConstraint& c : constraints)
    {
        if (!(c.bpmTolerance >= 0.0f) || !std::isfinite(c.bpmTolerance))
            throw std::invalid_argument("PendrelConstraintSet: the tolerance must be >= 0");

        const std::uint64_t frame = snapToBeatFrame(activations, c.time, c.bpm, space.getHopMs());
        const int pinned = space.getDownbeatStateForTempo(c.beatsPerBar, c.bpm);
        // The range is clipped to the tempi of the space, so a wide tolerance does not ask for
        // tempi outside it.
        std::vector<int> allowed = space.getStatesInTempoRange(
            c.beatsPerBar, std::max(space.getMinBpm(), c.bpm - c.bpmTolerance),
            std::min(space.getMaxBpm(), c.bpm + c.bpmTolerance));
        // An empty set would leave the decoder with no state to score.
        if (allowed.empty())
            throw std::invalid_argument("PendrelConstraintSet: no state in the tempo range");

        // emplace keeps an existing entry, and both maps receive the same frames, so a pinned
        // state and its candidates come from the same constraint.
        pinnedStates.emplace(frame, pinned);
        candidates.emplace(frame, std::move(allowed));
    }
}

const std::vector<int>& PendrelConstraintSet::getCandidatesAt(std::uint64_t f) const
{
    // upper_bound finds the first entry after f, so the one before it is in force: with entries at
    // 100 and 300, frame 100 already uses the first, and frame 99 uses allStates.
    auto next = candidates.upper_bound(f);
    if (next == candidates.begin())
        return allStates;
    return std::prev(next)->second;
}

} // namespace orvale
