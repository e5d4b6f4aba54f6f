#include "PendrelBackPointers.h"

#include <algorithm>

namespace orvale
{

PendrelBackPointers::PendrelBackPointers(const PendrelTransitionModel& model_) : model(&model_)
{
    const VectorView<const int> offsets = model->getOffsets();
    const auto numStates = static_cast<std::uint64_t>(model->getNumStates());
    singlePredecessor.resize(numStates);
    stateToSlot.resize(numStates);
    for (std::uint64_t i = 0; i < numStates; ++i)
    {
        const bool single = offsets[i + 1] - offsets[i] == 1;
        singlePredecessor[i] = single;
        stateToSlot[i] = single ? -1 : slotCount++;
    }
}

void PendrelBackPointers::resize(std::uint64_t frames)
{
    numFrames = frames;
    rows.resize(frames * rowStride());
    pinnedFrame.resize(frames);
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
    if (singlePredecessor[toIndex(state)])
        return model->getPreviousStateTable()[static_cast<std::uint64_t>(
            model->getOffsets()[toIndex(state)])];
    return rows[f * rowStride() + static_cast<std::uint64_t>(stateToSlot[toIndex(state)])];
}

} // namespace orvale
