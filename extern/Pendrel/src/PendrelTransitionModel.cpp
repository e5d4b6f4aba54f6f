/*
 * Builds the table of allowed predecessors and their weights for each state of a
 * PendrelStateSpace. The constructor first groups the states into one position-ordered run per bar
 * length and interval, then walks the states in index order and finds each predecessor by its
 * place in such a run. Each state's end offset is the next one's start, so the walk cannot be
 * reordered. Afterwards the table is only read.
 */
#include "PendrelTransitionModel.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

namespace orvale
{

namespace
{

/** The states of each (bar length, inverse interval) pair, ordered by position,
    so that entry q of a run is the state at position q/n. */
using StateGroups = std::map<int, std::map<float, std::vector<int>>>;

// The maps iterate by ascending key, which gives ascending bar lengths and, as the key is 1/n, the
// longest interval first. The table's predecessor order comes from this.
StateGroups groupStatesByBarAndTempo(const PendrelStateSpace& space)
{
    const std::vector<PendrelState>& states = space.viewStates();
    StateGroups groups;
    for (std::size_t i = 0; i < states.size(); ++i)
        groups[states[i].beatsPerBar][states[i].inverseInterval].push_back(static_cast<int>(i));

    for (auto& bar : groups)
    {
        for (auto& run : bar.second)
        {
            std::vector<int>& list = run.second;
            // In the sorted layout the beat starts sit in regions of their own, so index order is
            // not position order and the runs have to be sorted.
            std::stable_sort(list.begin(), list.end(),
                             [&states](int a, int b)
                             {
                                 return states[static_cast<std::size_t>(a)].position <
                                        states[static_cast<std::size_t>(b)].position;
                             });
        }
    }
    return groups;
}

// The reference points into groups and is valid only as long as that map.
const std::vector<int>& runOf(const StateGroups& groups, int barLength, float inverseInterval)
{
    const auto bar = groups.find(barLength);
    if (bar == groups.end())
        throw std::out_of_range("invalid map<K, T> key");
    const auto run = bar->second.find(inverseInterval);
    if (run == bar->second.end())
        throw std::out_of_range("invalid map<K, T> key");
    return run->second;
}

// q is signed so that a step before the start of the run arrives as -1 and is caught before the
// cast.
int entryOf(const std::vector<int>& run, long q)
{
    if (q < 0 || q >= static_cast<long>(run.size()))
        throw std::out_of_range("invalid vector subscript");
    return run[static_cast<std::size_t>(q)];
}

/** exp(-lambda * |ratio - 1|) in single precision, in this order of operations. */
float tempoChangeWeight(float previousInverse, float inverse, float lambda)
{
    // The ratio equals n/n', so a change and its reverse weigh differently. With lambda 100, going
    // from 48 to 50 frames gives exp(-4.17), about 0.015, and from 50 to 48 exp(-4), about 0.018.
    const float ratio = previousInverse / inverse;
    return std::exp(std::fabs(ratio - 1.0f) * -lambda);
}

} // namespace

PendrelTransitionModel::PendrelTransitionModel(const PendrelStateSpace& space_,
                                               float transitionLambda_, float meterStayProbability_)
    : space(&space_), transitionLambda(transitionLambda_),
      meterStayProbability(meterStayProbability_)
{
    const std::vector<int> bars = space->getBeatsPerBar();
    for (std::size_t b = 1; b < bars.size(); ++b)
    {
        // A repeated length would mix both copies' states in one run and leave
        // downbeat predecessor slots empty.
        if (bars[b] == bars[b - 1])
            throw std::invalid_argument("PendrelTransitionModel: bar lengths must be distinct");
    }

    const std::vector<PendrelState>& states = space->viewStates();
    const int numStates = space->getNumStates();
    const int numBars = space->getNumBarLengths();
    const int numTempi = space->getNumTempi();
    const StateGroups groups = groupStatesByBarAndTempo(*space);

    // Downbeats have one entry per bar length and interval, beats one per interval, other states a
    // single one. With bar lengths 3 and 4 and 76 intervals that is 152 * 152 + 380 * 76 + 32718 =
    // 84702.
    const long numEntries = static_cast<long>(space->getNumDownbeatStates()) * numBars * numTempi +
                            static_cast<long>(space->getNumBeatStates()) * numTempi +
                            space->getNumNonBeatStates();
    previousState.resize(static_cast<std::uint64_t>(numEntries));
    probability.resize(static_cast<std::uint64_t>(numEntries));
    offsets.resize(static_cast<std::uint64_t>(numStates) + 1);
    offsets[0] = 0;

    // Each other bar length gets this weight in full, it is not shared out: with three lengths and
    // 0.9 the weights are 0.9, 0.1 and 0.1.
    const float otherMeterProbability = 1.0f - meterStayProbability;
    for (int i = 0; i < numStates; ++i)
    {
        const PendrelState& s = states[static_cast<std::size_t>(i)];
        const int first = offsets[static_cast<std::uint64_t>(i)];

        if (s.isDownbeat)
        {
            offsets[static_cast<std::uint64_t>(i) + 1] = first + numBars * numTempi;
            int l = 0;
            for (const auto& bar : groups)
            {
                const float meterWeight =
                    bar.first == s.beatsPerBar ? meterStayProbability : otherMeterProbability;
                int c = 0;
                for (const auto& run : bar.second)
                {
                    const auto slot = static_cast<std::uint64_t>(first + l * numTempi + c);
                    // The run's last entry is the final step of the bar: for 4 beats of 50 frames,
                    // entry 199 at position 3.98.
                    previousState[slot] = run.second.back();
                    probability[slot] =
                        tempoChangeWeight(run.first, s.inverseInterval, transitionLambda) *
                        meterWeight;
                    ++c;
                }
                ++l;
            }
        }
        else if (s.isBeat)
        {
            offsets[static_cast<std::uint64_t>(i) + 1] = first + numTempi;
            int c = 0;
            for (const auto& run : groups.at(s.beatsPerBar))
            {
                // The last step of the previous beat at interval n'.
                const long q = std::lround(s.position / run.first);
                const auto slot = static_cast<std::uint64_t>(first + c);
                // For beat 2 and a previous interval of 48, q is 96 and entry 95 is taken.
                // Rounding is needed because 1/n' is inexact in float. A beat state lies at
                // position 1 or later, so q - 1 is not negative.
                previousState[slot] = entryOf(run.second, q - 1);
                probability[slot] =
                    tempoChangeWeight(run.first, s.inverseInterval, transitionLambda);
                ++c;
            }
        }
        else
        {
            offsets[static_cast<std::uint64_t>(i) + 1] = first + 1;
            // Recovers the step count from the bar start: position 1.06 at interval 50 gives 53,
            // so the predecessor is entry 52 of the same run. For the first step after a beat that
            // entry is the beat or downbeat state itself.
            const long q = std::lround(s.position / s.inverseInterval);
            const auto slot = static_cast<std::uint64_t>(first);
            previousState[slot] = entryOf(runOf(groups, s.beatsPerBar, s.inverseInterval), q - 1);
            probability[slot] = 1.0f;
        }
    }
}

// The view points into the model's own table and must not be used after the model is gone. It
// holds at least one entry, since every kind of state is given a predecessor.
VectorView<const int> PendrelTransitionModel::getPreviousStates(int i) const
{
    if (i < 0 || i >= getNumStates())
        throw std::out_of_range("PendrelTransitionModel: no such state");
    const int first = offsets[static_cast<std::uint64_t>(i)];
    const int last = offsets[static_cast<std::uint64_t>(i) + 1];
    return VectorView<const int>(previousState.data() + first,
                                 static_cast<std::uint64_t>(last - first));
}

} // namespace orvale
