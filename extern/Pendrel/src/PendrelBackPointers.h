#pragma once

#include "Algorithms/Vector.h"
#include "PendrelLargeArray.h"
#include "PendrelTransitionModel.h"

#include <cstdint>
#include <map>

namespace orvale
{

/** The decoder's record of which predecessor won, frame by frame.

    Only states with more than one predecessor (downbeats and beats) get a
    slot; every other state has exactly one predecessor, which the walk back
    reads from the transition model. A slot holds the winner's place in the
    state's predecessor list, in 16 bits, so each frame costs slotCount 16-bit
    entries (532 for 60-240 BPM and bars of 3 and 4) instead of a state index
    per state. Constrained decoding may also pin a frame, whose predecessor is
    then given directly. A transition model with a state of more than 65,536
    predecessors is refused with std::invalid_argument.
*/
class PendrelBackPointers
{
public:
    explicit PendrelBackPointers(const PendrelTransitionModel& model);

    /** Number of states that keep a back pointer per frame. */
    int getSlotCount() const noexcept { return slotCount; }
    /** True when state has exactly one predecessor. */
    bool hasSinglePredecessor(int state) const { return singlePredecessor[toIndex(state)]; }
    /** Slot of a state with several predecessors; -1 for the others. Slots
        follow state order. */
    int slotOf(int state) const { return stateToSlot[toIndex(state)]; }

    /** Sizes the rows for numFrames frames and clears every pin. Row contents
        are not initialised: each decoder writes every slot it may read. */
    void resize(std::uint64_t numFrames);
    std::uint64_t getNumFrames() const noexcept { return numFrames; }

    /** The slotCount back pointers of frame f: each the winning predecessor's
        place k in its state's list (getPreviousStates). */
    std::uint16_t* row(std::uint64_t f) noexcept { return rows.get() + f * rowStride(); }

    /** Frame f starts afresh; predecessor is the state to walk back to from it. */
    void pin(std::uint64_t f, int predecessor);

    /** The state before state at frame f, from the pin, the single predecessor
        or the stored back pointer, in that order. */
    int predecessorOf(int state, std::uint64_t f) const;

    /** Bytes held per frame (back pointers and pin flag). */
    std::uint64_t bytesPerFrame() const noexcept
    {
        return rowStride() * sizeof(std::uint16_t) + sizeof(bool);
    }

private:
    static std::uint64_t toIndex(int state) noexcept { return static_cast<std::uint64_t>(state); }
    std::uint64_t rowStride() const noexcept { return static_cast<std::uint64_t>(slotCount); }

    const PendrelTransitionModel* model;
    int slotCount = 0;
    Vector<bool> singlePredecessor;
    // A flat table rather than a search structure: the decoder looks slots up
    // for every multi-predecessor state in every frame.
    Vector<int> stateToSlot;
    // Not a Vector: that would zero tens of megabytes per decode for nothing.
    PendrelLargeArray<std::uint16_t> rows;
    std::uint64_t rowCapacity = 0;
    Vector<bool> pinnedFrame;
    std::map<std::uint64_t, int> pinnedPredecessor;
    std::uint64_t numFrames = 0;
};

} // namespace orvale
