#pragma once

#include "Algorithms/VectorView.h"
#include "PendrelStateSpace.h"

#include <cstdint>
#include <map>
#include <vector>

namespace orvale
{

/** A known downbeat: near time, at about bpm (within bpmTolerance), in a bar of
    beatsPerBar beats. */
struct PendrelBeatConstraint
{
    float time;         ///< seconds
    float bpm;          ///< beats per minute, > 0
    int beatsPerBar;    ///< a bar length of the state space
    float bpmTolerance; ///< >= 0
};

/** Constraints turned into what the constrained decoder needs: per constraint
    a frame at which the path is pinned to a downbeat state, and from that frame
    on the states the path may use (the constraint's bar length within its tempo
    range). Before the first constraint every state is allowed; where two
    constraints land on one frame, the earlier one wins.

    A constraint whose bar length is not in the space, whose tempo or tolerance
    is not usable, or whose tempo range holds no state of the space is refused
    with std::invalid_argument.
*/
class PendrelConstraintSet
{
public:
    /** activations: frames x 3 values (beat, downbeat, no beat), row after row. */
    PendrelConstraintSet(const std::vector<PendrelBeatConstraint>& constraints,
                         const PendrelStateSpace& space, VectorView<const float> activations);

    /** Every state index, in index order. */
    const std::vector<int>& getAllStates() const noexcept { return allStates; }
    /** Frame -> the downbeat state the path is pinned to there. */
    const std::map<std::uint64_t, int>& getPinnedStates() const noexcept { return pinnedStates; }
    /** Frame -> the states allowed from that frame on. */
    const std::map<std::uint64_t, std::vector<int>>& getCandidates() const noexcept
    {
        return candidates;
    }

    /** The states allowed at frame f. */
    const std::vector<int>& getCandidatesAt(std::uint64_t f) const;

private:
    std::vector<int> allStates;
    std::map<std::uint64_t, int> pinnedStates;
    std::map<std::uint64_t, std::vector<int>> candidates;
};

/** The frame near time that looks most like a beat: within a quarter of a beat
    either side, the beat strength 1 - activation[no beat] (0 past the last
    frame) weighted by a Gaussian centred on time; the first frame on ties. */
std::uint64_t snapToBeatFrame(VectorView<const float> activations, float time, float bpm,
                              int hopMs);

/** Fills window (length L, centre (L - 1) / 2) with exp(-0.5 (x / (0.25 L))^2). */
void fillGaussianWindow(std::vector<float>& window);

} // namespace orvale
