#pragma once

#include "Algorithms/VectorView.h"

#include <cstddef>
#include <exception>
#include <unordered_map>
#include <vector>

namespace orvale
{

/** One hidden state of the beat decoder: a position inside a bar at one tempo
    and one bar length. A beat interval of n frames is cut into n steps, so the
    decoder advances one step per frame. */
struct PendrelState
{
    int beatsPerBar;       ///< bar length B
    float inverseInterval; ///< 1/n, n the beat interval in frames
    float position;        ///< beats since the bar start: b + j/n
    bool isDownbeat;       ///< position == 0
    bool isBeat;           ///< position is a whole number other than 0
};

/** What identifies a state: bar length, tempo and position. */
struct PendrelStateKey
{
    int beatsPerBar;
    float inverseInterval;
    float position;

    bool operator==(const PendrelStateKey& other) const noexcept
    {
        return beatsPerBar == other.beatsPerBar && inverseInterval == other.inverseInterval &&
               position == other.position;
    }
};

struct PendrelStateKeyHash
{
    std::size_t operator()(const PendrelStateKey& key) const noexcept;
};

/** Thrown by the accessors that only make sense for the sorted layout. */
class StateSpaceNotSortedForEfficiencyException : public std::exception
{
public:
    const char* what() const noexcept override
    {
        return "StateSpace is not sorted for efficiency, but methods assuming this have been "
               "called!";
    }
};

/** The hidden-state set of the beat decoder.

    States are built bar length by bar length (ascending), then beat by beat,
    then interval by interval from the slowest tempo, then step by step. Sorted
    for efficiency, the downbeat states come first, then the beat states, then
    all other states, each region in that order; inside the last region every
    state except the first step after a beat directly follows its predecessor,
    which lets the decoder move those states with one block copy.

    The intervals are whole frames per beat. Asked for at least as many tempi
    as the range has whole intervals, the space holds every one of them (the
    tracker asks for that); asked for fewer, it spreads the tempi evenly on a
    log scale over the range, and neighbouring tempi that round to the same
    interval count once. A range that yields fewer than two intervals, a bar
    length below 1 or a hop or tempo that is not positive is refused with
    std::invalid_argument: the transition model needs at least two tempi to
    give every beat and downbeat state several predecessors.

    @code
    PendrelStateSpace space (10, 60.0f, 240.0f, 76, {3, 4}, true);
    space.getIntervals();      // 100, 99, ..., 25
    space.getNumStates();      // 33250
    @endcode
*/
class PendrelStateSpace
{
public:
    PendrelStateSpace(int hopMs, float minBpm, float maxBpm, int numTempi,
                      std::vector<int> beatsPerBar, bool sortForEfficiency);

    /** Index of the state with this key; std::out_of_range when there is none. */
    int getStateIndex(const PendrelStateKey& key) const;

    int getNumStates() const noexcept { return static_cast<int>(states.size()); }
    /** Number of distinct beat intervals. */
    int getNumTempi() const noexcept { return numTempi; }
    int getNumBarLengths() const noexcept { return static_cast<int>(beatsPerBar.size()); }
    int getNumDownbeatStates() const noexcept;
    int getNumBeatStates() const noexcept;
    int getNumNonBeatStates() const noexcept;

    /** Beat intervals in frames, longest first. */
    std::vector<int> getIntervals() const { return intervals; }
    /** Bar lengths, ascending. */
    std::vector<int> getBeatsPerBar() const { return beatsPerBar; }
    std::vector<PendrelState> getStates() const { return states; }
    /** The states without copying. */
    const std::vector<PendrelState>& viewStates() const noexcept { return states; }

    int getHopMs() const noexcept { return hopMs; }
    float getMinBpm() const noexcept { return minBpm; }
    float getMaxBpm() const noexcept { return maxBpm; }

    bool isSortedForEfficiency() const noexcept { return sortForEfficiency; }
    /** First beat state of the sorted layout (= number of downbeat states). */
    int getFirstBeatStateIndex() const;
    /** First state that is neither a beat nor a downbeat, in the sorted layout. */
    int getFirstNonBeatStateIndex() const;

    /** Seconds of the frames of path (one state per frame) that are downbeats. */
    std::vector<float> getDownbeatTimes(VectorView<const int> path) const;
    /** Seconds of the frames of path that are beats, downbeats included. */
    std::vector<float> getBeatTimes(VectorView<const int> path) const;

    /** States of bar length B whose tempo lies in [lowBpm, highBpm], in index order. */
    std::vector<int> getStatesInTempoRange(int barLength, float lowBpm, float highBpm) const;
    /** The downbeat state of bar length B whose interval is closest to that of
        bpm (the first on ties); std::invalid_argument for an unknown bar length. */
    int getDownbeatStateForTempo(int barLength, float bpm) const;

private:
    std::vector<int> computeIntervals() const;
    void sortStatesForEfficiency();
    double secondsPerFrame() const noexcept;

    StateSpaceNotSortedForEfficiencyException notSorted;
    int hopMs;
    float minBpm;
    float maxBpm;
    int numTempi;
    bool sortForEfficiency;
    int firstNonBeatIndex = 0;
    int firstBeatIndex = 0;
    std::vector<int> beatsPerBar;
    std::vector<int> intervals;
    std::vector<PendrelState> states;
    std::unordered_map<PendrelStateKey, int, PendrelStateKeyHash> index;
};

} // namespace orvale
