#pragma once

#include "Algorithms/Vector.h"
#include "PendrelHmm.h"
#include "PendrelObservationModel.h"
#include "PendrelStateSpace.h"
#include "PendrelTransitionModel.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace orvale::pendreltest
{

/** A decoder over 10 ms frames, 60-240 BPM and bars of 3 and 4 whose tempo grid
    asks for 50 tempi, fewer than the 76 whole intervals of the range: the
    intervals then spread on a log scale (48 distinct ones). Its tables are
    small enough for the structure tests to pin entry by entry; the tracker
    itself asks for every whole interval. */
struct LogGridDecoder
{
    PendrelStateSpace space{10, 60.0f, 240.0f, 50, {3, 4}, true};
    PendrelTransitionModel transitions{space, 180.0f, 0.95f};
    PendrelObservationModel observations{space, 40.0f};
    PendrelHmm hmm{transitions, observations};

    /** Built once per test program: the tables do not change between tests. */
    static LogGridDecoder& shared()
    {
        static LogGridDecoder decoder;
        return decoder;
    }
};

/** Made-up network output: beat and downbeat peaks at the given frames over a
    noisy background in which the no-beat column dominates, as in a trained
    network's output. A peak is three frames wide and highest at its frame, so
    that a beat one frame off still finds most of it. Rows add up to 1 like the
    network's softmax. */
inline Vector<float> makeActivations(std::uint64_t numFrames, const std::vector<int>& beatFrames,
                                     const std::vector<int>& downbeatFrames, unsigned seed,
                                     float background = 1e-4f)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> jitter(0.5f, 1.5f);
    std::vector<float> beat(numFrames), downbeat(numFrames);
    for (std::uint64_t f = 0; f < numFrames; ++f)
    {
        beat[f] = background * jitter(random);
        downbeat[f] = background * jitter(random);
    }
    std::uniform_real_distribution<float> peakJitter(0.97f, 1.0f);
    const auto addPeak = [&](std::vector<float>& column, int centre)
    {
        const float shape[3] = {0.9f, 0.98f, 0.9f};
        for (int k = -1; k <= 1; ++k)
        {
            const std::int64_t f = centre + k;
            if (f >= 0 && static_cast<std::uint64_t>(f) < numFrames)
                column[static_cast<std::size_t>(f)] = shape[k + 1] * peakJitter(random);
        }
    };
    for (const int b : beatFrames)
    {
        if (std::find(downbeatFrames.begin(), downbeatFrames.end(), b) == downbeatFrames.end())
            addPeak(beat, b);
    }
    for (const int d : downbeatFrames)
        addPeak(downbeat, d);

    Vector<float> out(numFrames * pendrelActivationColumns);
    for (std::uint64_t f = 0; f < numFrames; ++f)
    {
        const float noBeat = std::max(1.0f - beat[f] - downbeat[f], 0.005f);
        const float total = beat[f] + downbeat[f] + noBeat;
        out[f * 3 + 0] = beat[f] / total;
        out[f * 3 + 1] = downbeat[f] / total;
        out[f * 3 + 2] = noBeat / total;
    }
    return out;
}

/** Uniformly random rows that add up to 1. */
inline Vector<float> makeRandomActivations(std::uint64_t numFrames, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    Vector<float> out(numFrames * pendrelActivationColumns);
    for (std::uint64_t f = 0; f < numFrames; ++f)
    {
        const float row[3] = {value(random), value(random), value(random)};
        const float total = row[0] + row[1] + row[2];
        for (std::uint64_t c = 0; c < 3; ++c)
            out[f * 3 + c] = row[c] / total;
    }
    return out;
}

/** Frames start, start + interval, ... below numFrames. */
inline std::vector<int> everyNth(int start, int interval, int numFrames)
{
    std::vector<int> frames;
    for (int f = start; f < numFrames; f += interval)
        frames.push_back(f);
    return frames;
}

/** Frames of the path whose states are beats or downbeats (onlyDownbeats: downbeats only). */
inline std::vector<int> framesOf(const PendrelStateSpace& space, const Vector<int>& path,
                                 bool onlyDownbeats)
{
    const std::vector<PendrelState>& states = space.viewStates();
    std::vector<int> frames;
    for (std::uint64_t f = 0; f < path.size(); ++f)
    {
        const PendrelState& s = states[static_cast<std::size_t>(path[f])];
        if (s.isDownbeat || (!onlyDownbeats && s.isBeat))
            frames.push_back(static_cast<int>(f));
    }
    return frames;
}

} // namespace orvale::pendreltest
