#pragma once

#include "Algorithms/Vector.h"
#include "PendrelTransitionModel.h"

#include <cstdint>
#include <map>

namespace orvale
{

/** The decoder's record of which predecessor won, frame by frame.

    Only states with more than one predecessor (downbeats and beats) get a
    slot; every other state has exactly one predecessor, which the walk back
    reads from the transition model. So each frame costs slotCount ints
    (336 for 60-240 BPM and bars of 3 and 4) instead of one per state.
    Constrained decoding may also pin a frame, whose predecessor is then
    given directly.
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
        are left as they are: each decoder writes every slot it may read. */
    void resize(std::uint64_t numFrames);
    std::uint64_t getNumFrames() const noexcept { return numFrames; }

    /** The slotCount back pointers of frame f. */
    int* row(std::uint64_t f) noexcept { return rows.data() + f * rowStride(); }

    /** Frame f starts afresh; predecessor is the state to walk back to from it. */
    void pin(std::uint64_t f, int predecessor);

    /** The state before state at frame f, from the pin, the single predecessor
        or the stored back pointer, in that order. */
    int predecessorOf(int state, std::uint64_t f) const;

    /** Bytes held per frame (back pointers and pin flag). */
    std::uint64_t bytesPerFrame() const noexcept
    {
        return rowStride() * sizeof(int) + sizeof(bool);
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
    Vector<int> rows;
    Vector<bool> pinnedFrame;
    std::map<std::uint64_t, int> pinnedPredecessor;
    std::uint64_t numFrames = 0;
};

} // namespace orvale
