#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvale
{

/** What the tracker's decoder may choose from, and how its models weigh the choices.
    Copied by value; the defaults are the tracker's own settings. */
struct PendrelParameters
{
    float minBpm = 60.0f;                        ///< slowest tempo of the state space
    float maxBpm = 240.0f;                       ///< fastest tempo
    std::vector<std::int64_t> beatsPerBar{3, 4}; ///< bar lengths the decoder may choose
    /// Steepness of the tempo-change penalty. With every whole interval in the grid a
    /// tempo between two of them alternates between both; 70 lets it do so (a step
    /// from 50 to 49 frames weighs e^-1.4) where 180 sent such songs to half tempo.
    float transitionLambda = 70.0f;
    float meterStayProbability = 0.95f; ///< weight of keeping the bar length at a bar end
    float observationLambda = 40.0f;    ///< the no-beat activation is divided by this minus 1
    /// How sharply a beat frame's evidence is split between beat and downbeat states
    /// (1 = as the network splits it). Slow songs without drums often get beat
    /// activations of 0.2-0.4 on their off-beats, which pull the decoder to twice the
    /// tempo; such a path must also put a downbeat on every second true beat, and
    /// squaring the split makes that cost count: with 2, 132 instead of 125 of 172
    /// real validation songs and 273 instead of 264 of 288 drum-less sweep songs
    /// kept their tempo (1.5 and 2.5 kept fewer real songs, 3 and more lost them to
    /// half the tempo and 3:2).
    float downbeatContrast = 2.0f;
};

/** How many tempi the decoder's state space asks for: one per whole beat interval of
    10 ms frames from the slowest tempo's (rounded up) to the fastest's (rounded
    down), 76 for 60-240 BPM, so that the grid holds every interval a steady tempo
    needs; 0 for a range that is not positive. Any positive range gives at least 2. */
int pendrelNumTempi(float minBpm, float maxBpm) noexcept;

/// The tempo range and bar lengths the tracker takes (createPendrel refuses others).
constexpr float pendrelLowestBpm = 50.0f;
constexpr float pendrelHighestBpm = 250.0f;
constexpr int pendrelLongestBar = 10;

/** Why the decoder cannot be built from these parameters, as a sentence that names the
    field, its value and the values it may take; empty when it can. Tools that let a
    user choose the parameters ask this first: a tempo range wider than the tracker's
    makes a state space of gigabytes, and the models take any number as given. */
std::string findPendrelParameterFault(const PendrelParameters& parameters);

} // namespace orvale
