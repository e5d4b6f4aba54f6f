/*
 * Stores the decoder's winning predecessors in a compact table and answers the walk back from it.
 * The constructor gives slots to the states that need them, resize prepares the rows for a decode,
 * the decoder fills rows and pins, and predecessorOf then reads them.
 */
#include "PendrelBackPointers.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace orvale
{

// Keeps a pointer to the model, which must outlive this object.
PendrelBackPointers::PendrelBackPointers(const PendrelTransitionModel& model_) : model(&model_)
{
    const VectorView<const int> offsets = model->getOffsets();
    const auto numStates = static_cast<std::uint64_t>(model->getNumStates());
    singlePredecessor.resize(numStates);
    stateToSlot.resize(numStates);
    for (std::uint64_t i = 0; i < numStates; ++i)
    {
        // Places count from 0, so 65,536 predecessors still fit: the last place is 65,535.
        if (offsets[i + 1] - offsets[i] - 1 > std::numeric_limits<std::uint16_t>::max())
            throw std::invalid_argument(
                "PendrelBackPointers: a state has more predecessors than a slot can name");
        const bool single = offsets[i + 1] - offsets[i] == 1;
        singlePredecessor[i] = single;
        stateToSlot[i] = single ? -1 : slotCount++;
    }
}

void PendrelBackPointers::resize(std::uint64_t frames)
{
    const std::uint64_t size = frames * rowStride();
    // A decode that fits reuses the rows, old contents included.
    if (size > rowCapacity)
    {
        // The old rows go first, so the peak is never both; should the new
        // allocation fail, the record is empty rather than too short.
        rows = PendrelLargeArray<std::uint16_t>();
        rowCapacity = 0;
        numFrames = 0;
        rows = PendrelLargeArray<std::uint16_t>(size);
        rowCapacity = size;
    }
    pinnedFrame.resize(frames);
    numFrames = frames;
    // Frames kept from an earlier decode would otherwise keep their pins.
    std::fill(pinnedFrame.begin(), pinnedFrame.end(), false);
    pinnedPredecessor.clear();
}

void PendrelBackPointers::pin(std::uint64_t f, int predecessor)
{
    pinnedFrame[f] = true;
    pinnedPredecessor[f] = predecessor;
}

int PendrelBackPointers::predecessorOf(int state, std::uint64_t f) const
{
    if (pinnedFrame[f])
        return pinnedPredecessor.at(f);
    // Must come before the slot lookup, since such a state has slot -1.
    if (singlePredecessor[toIndex(state)])
        return model->getPreviousStateTable()[static_cast<std::uint64_t>(
            model->getOffsets()[toIndex(state)])];
    const std::uint16_t k =
        rows[f * rowStride() + static_cast<std::uint64_t>(stateToSlot[toIndex(state)])];
    return model->getPreviousStateTable()[static_cast<std::uint64_t>(
        model->getOffsets()[toIndex(state)] + k)];
}

} // namespace orvale
