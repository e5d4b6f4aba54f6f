/*
 * Builds the set of bar length, beat interval and position states that a beat decoder moves
 * through, and answers queries on it. The constructor checks its arguments, turns the tempo range
 * into whole-frame intervals, lists the states in a vector with a hash index from key to vector
 * position, and on request regroups both by kind of state. The const queries then read these
 * tables to look up a key, give region sizes and starts, turn a decoded path into seconds or pick
 * states by tempo. Region sizes are computed from numTempi, so it has to hold the number of
 * distinct intervals before the regrouping.
 */
#include "PendrelStateSpace.h"

#include "Algorithms/Vector.h"
#include "Algorithms/ViewOperations.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <stdexcept>

namespace orvale
{

// Hashes field by field, so keys that compare equal also hash equal. The differing shifts keep the
// tempo and position hashes from simply cancelling when they match.
std::size_t PendrelStateKeyHash::operator()(const PendrelStateKey& key) const noexcept
{
    const std::size_t h1 = std::hash<int>{}(key.beatsPerBar);
    const std::size_t h2 = std::hash<float>{}(key.inverseInterval);
    const std::size_t h3 = std::hash<float>{}(key.position);
    return ((h1 ^ (h2 << 1)) >> 1) ^ (h3 << 1);
}

PendrelStateSpace::PendrelStateSpace(int hopMs_, float minBpm_, float maxBpm_, int numTempi_,
                                     std::vector<int> beatsPerBar_, bool sortForEfficiency_)
    : hopMs(hopMs_), minBpm(minBpm_), maxBpm(maxBpm_), numTempi(numTempi_),
      sortForEfficiency(sortForEfficiency_), beatsPerBar(std::move(beatsPerBar_))
{
    if (hopMs <= 0)
        throw std::invalid_argument("PendrelStateSpace: the hop must be positive");
    // The negated comparisons also refuse NaN, for which every ordering test is false.
    if (!(minBpm > 0.0f) || !(maxBpm > minBpm) || !std::isfinite(maxBpm))
        throw std::invalid_argument("PendrelStateSpace: the tempo range must be positive and "
                                    "the slowest tempo below the fastest");
    // One tempo would make the log-spaced grid divide by zero, and with a
    // single interval beat states would lose their choice of predecessors.
    if (numTempi < 2)
        throw std::invalid_argument("PendrelStateSpace: at least two tempi are needed");
    if (beatsPerBar.empty())
        throw std::invalid_argument("PendrelStateSpace: no bar length given");
    for (const int b : beatsPerBar)
    {
        if (b < 1)
            throw std::invalid_argument("PendrelStateSpace: bar lengths must be at least 1");
    }

    // Ascending order fixes the construction order, and it puts repeated lengths side by side,
    // where PendrelTransitionModel looks for them.
    std::sort(beatsPerBar.begin(), beatsPerBar.end());
    intervals = computeIntervals();
    if (intervals.size() < 2)
        throw std::invalid_argument(
            "PendrelStateSpace: the tempo range is too narrow for two beat intervals");
    // From here on numTempi is the count of intervals found, not the count asked for: 100 tempi
    // asked for over 60 to 240 BPM at a 10 ms hop become 76. The region sizes depend on this.
    numTempi = static_cast<int>(intervals.size());

    const std::size_t intervalSum =
        static_cast<std::size_t>(std::accumulate(intervals.begin(), intervals.end(), 0));
    const std::size_t beatSum =
        static_cast<std::size_t>(std::accumulate(beatsPerBar.begin(), beatsPerBar.end(), 0));
    // A bar of B beats has B * n states at interval n. Bar lengths 3 and 4 with intervals 25 to
    // 100 give 7 * 4750 = 33250 states.
    states.reserve(beatSum * intervalSum);
    index.reserve(beatSum * intervalSum);

    for (const int bar : beatsPerBar)
    {
        for (int beat = 0; beat < bar; ++beat)
        {
            for (const int n : intervals)
            {
                const float inverse = 1.0f / static_cast<float>(n);
                for (int step = 0; step < n; ++step)
                {
                    // Keys are compared by exact float equality, so a caller of getStateIndex has
                    // to form the position with this same division and addition. Multiplying step
                    // by inverse can differ in the last bit and miss the entry.
                    const float position =
                        static_cast<float>(step) / static_cast<float>(n) + static_cast<float>(beat);
                    const bool isDownbeat = position == 0.0f;
                    const bool isBeat =
                        std::fmod(static_cast<double>(position), 1.0) == 0.0 && !isDownbeat;
                    index[{bar, inverse, position}] = static_cast<int>(states.size());
                    states.push_back({bar, inverse, position, isDownbeat, isBeat});
                }
            }
        }
    }

    // Has to run after the loop, since it rearranges the finished list and overwrites the index
    // entries made there.
    if (sortForEfficiency)
        sortStatesForEfficiency();
}

double PendrelStateSpace::secondsPerFrame() const noexcept
{
    return static_cast<double>(hopMs) * 0.001;
}

std::vector<int> PendrelStateSpace::computeIntervals() const
{
    const double frameSeconds = secondsPerFrame();
    // The range is widened outwards to whole frames: at a 10 ms hop, 55 BPM is 109.09 frames and
    // becomes 110, and 215 BPM is 27.9 and becomes 27. Narrowing to float first drops tiny double
    // errors that could otherwise push ceil or floor one frame too far.
    const double maxInterval =
        std::ceil(static_cast<float>(60.0 / (static_cast<double>(minBpm) * frameSeconds)));
    const double minInterval =
        std::floor(static_cast<float>(60.0 / (static_cast<double>(maxBpm) * frameSeconds)));
    // An interval of 0 frames would lead to a division by zero below and leave a beat without any
    // step.
    if (minInterval < 1.0)
        throw std::invalid_argument("PendrelStateSpace: the fastest tempo is shorter than a frame");

    // Asked for as many tempi as there are whole intervals, the grid holds every
    // one of them: a steady tempo then always has its own interval, or two
    // neighbouring ones to alternate between, instead of a gap that only half
    // or double the tempo fits.
    const auto wholeIntervals = static_cast<int>(maxInterval - minInterval) + 1;
    if (numTempi >= wholeIntervals)
    {
        std::vector<int> every;
        for (int n = static_cast<int>(maxInterval); n >= static_cast<int>(minInterval); --n)
            every.push_back(n);
        return every;
    }

    // The tempi that the whole-frame intervals at both ends stand for.
    const auto slowest = static_cast<float>(60.0 / (maxInterval * frameSeconds));
    const auto fastest = static_cast<float>(60.0 / (minInterval * frameSeconds));

    Vector<float> tempi(static_cast<std::uint64_t>(numTempi));
    linspace(tempi, static_cast<float>(std::log10(static_cast<double>(slowest))),
             static_cast<float>(std::log10(static_cast<double>(fastest))), true);
    // Multiplying by ln 10 turns the base-10 logarithms into natural ones, so the exponential
    // gives back tempi in BPM.
    multiply(tempi, static_cast<float>(std::log(10.0)));
    expInPlace(tempi);

    std::vector<int> result;
    for (const float t : tempi)
    {
        const auto frames = static_cast<float>(60.0 / (static_cast<double>(t) * frameSeconds));
        const int interval = static_cast<int>(std::round(frames));
        // Tempi rise, so intervals fall and equal ones are neighbours; comparing with the last
        // entry is enough. Frames of 25.4 and 24.9 both round to 25, which is stored once.
        if (result.empty() || result.back() != interval)
            result.push_back(interval);
    }
    return result;
}

// Distributes the states over three regions in one pass, keeping construction order within each.
// With bar lengths 3 and 4 and 76 tempi, downbeats take 0 to 151, beats 152 to 531 and the other
// states start at 532.
void PendrelStateSpace::sortStatesForEfficiency()
{
    firstBeatIndex = getNumDownbeatStates();
    firstNonBeatIndex = firstBeatIndex + getNumBeatStates();

    // The copy is needed because states is overwritten while it is being read.
    const std::vector<PendrelState> constructionOrder = states;
    int nextDownbeat = 0;
    int nextBeat = firstBeatIndex;
    int nextOther = firstNonBeatIndex;
    for (const PendrelState& s : constructionOrder)
    {
        // A reference, so that the increment below advances the counter of the region just written
        // to.
        int& slot = s.isDownbeat ? nextDownbeat : (s.isBeat ? nextBeat : nextOther);
        states[static_cast<std::size_t>(slot)] = s;
        index[{s.beatsPerBar, s.inverseInterval, s.position}] = slot;
        ++slot;
    }
}

int PendrelStateSpace::getStateIndex(const PendrelStateKey& key) const
{
    const auto found = index.find(key);
    if (found == index.end())
        throw std::out_of_range("invalid unordered_map<K, T> key");
    return found->second;
}

// Each pair of bar length and interval has exactly one state at position 0.
int PendrelStateSpace::getNumDownbeatStates() const noexcept
{
    return getNumBarLengths() * numTempi;
}

// A bar of B beats has B - 1 beat starts besides its downbeat, each present once per interval.
int PendrelStateSpace::getNumBeatStates() const noexcept
{
    int beatsAfterDownbeat = 0;
    for (const int b : beatsPerBar)
        beatsAfterDownbeat += b - 1;
    return numTempi * beatsAfterDownbeat;
}

int PendrelStateSpace::getNumNonBeatStates() const noexcept
{
    return getNumStates() - getNumDownbeatStates() - getNumBeatStates();
}

int PendrelStateSpace::getFirstBeatStateIndex() const
{
    // Without sorting the two region starts keep their initial 0, which would pass for a valid
    // index.
    if (!sortForEfficiency)
        throw notSorted;
    return firstBeatIndex;
}

int PendrelStateSpace::getFirstNonBeatStateIndex() const
{
    if (!sortForEfficiency)
        throw notSorted;
    return firstNonBeatIndex;
}

namespace
{

// Keeps the times of those path frames whose state satisfies keep. Frame i starts at i hops, so
// frame 50 at 10 ms gives 0.5 s; multiplying afresh each time keeps rounding errors from adding
// up. An index outside the state list, negative ones included, makes at() throw std::out_of_range.
template <typename Keep>
std::vector<float> framesToSeconds(const std::vector<PendrelState>& states, int hopMs,
                                   VectorView<const int> path, Keep keep)
{
    const float frameSeconds = static_cast<float>(hopMs) * 0.001f;
    std::vector<float> times;
    for (std::uint64_t i = 0; i < path.size(); ++i)
    {
        if (keep(states.at(static_cast<std::size_t>(path[i]))))
            times.push_back(frameSeconds * static_cast<float>(i));
    }
    return times;
}

} // namespace

std::vector<float> PendrelStateSpace::getDownbeatTimes(VectorView<const int> path) const
{
    return framesToSeconds(states, hopMs, path, [](const PendrelState& s) { return s.isDownbeat; });
}

std::vector<float> PendrelStateSpace::getBeatTimes(VectorView<const int> path) const
{
    return framesToSeconds(states, hopMs, path,
                           [](const PendrelState& s) { return s.isBeat || s.isDownbeat; });
}

namespace
{

// The interval is recovered as a whole number so that a tempo that falls
// exactly on a grid interval compares equal to it.
int intervalOf(const PendrelState& s)
{
    return static_cast<int>(std::lround(1.0 / static_cast<double>(s.inverseInterval)));
}

} // namespace

// Both tempo limits are inclusive. An unknown bar length or a range that holds no grid tempo gives
// an empty list, not an exception.
std::vector<int> PendrelStateSpace::getStatesInTempoRange(int barLength, float lowBpm,
                                                          float highBpm) const
{
    std::vector<int> result;
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        const PendrelState& s = states[i];
        if (s.beatsPerBar != barLength)
            continue;
        // Interval 50 at a 10 ms hop gives 60000 / 500 = 120 BPM.
        const double bpm = 60000.0 / (static_cast<double>(hopMs) * intervalOf(s));
        if (bpm >= static_cast<double>(lowBpm) && bpm <= static_cast<double>(highBpm))
            result.push_back(static_cast<int>(i));
    }
    return result;
}

int PendrelStateSpace::getDownbeatStateForTempo(int barLength, float bpm) const
{
    if (!(bpm > 0.0f) || !std::isfinite(bpm))
        throw std::invalid_argument("PendrelStateSpace: the tempo must be positive");
    // Left unrounded, because the distance is measured in frames, not in BPM. At a 10 ms hop 160
    // BPM gives 37.5, halfway between 37 and 38; the strict comparison below keeps 38, as longer
    // intervals come first. A tempo beyond the grid gets the nearest end: 300 BPM gives 20 and
    // picks 25 when that is the shortest interval.
    const double target = 60000.0 / (static_cast<double>(hopMs) * static_cast<double>(bpm));

    int best = -1;
    double bestDistance = 0.0;
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        const PendrelState& s = states[i];
        if (!s.isDownbeat || s.beatsPerBar != barLength)
            continue;
        const double distance = std::fabs(intervalOf(s) - target);
        if (best < 0 || distance < bestDistance)
        {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    if (best < 0)
        throw std::invalid_argument("PendrelStateSpace: the bar length is not in the state space");
    return best;
}

} // namespace orvale
