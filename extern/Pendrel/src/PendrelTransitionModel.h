#pragma once

#include "Algorithms/Vector.h"
#include "PendrelStateSpace.h"

namespace orvale
{

/** Which states may precede each state one frame earlier, and with what weight.

    Inside a beat the position advances one step (weight 1). At a beat start
    the previous beat may have had another tempo, weighted by
    exp(-lambda * |n/n' - 1|) for intervals n (this beat) and n' (the previous
    one); at a bar start the previous bar may also have had another length,
    weighted by meterStayProbability for the same length and by
    1 - meterStayProbability for any other. The weights are not normalised: the
    decoder only compares products of them.

    Stored as a compressed sparse row table so that the decoder gathers each
    state's predecessors from contiguous memory: state i's predecessors are
    previousState[offsets[i]] .. previousState[offsets[i + 1] - 1], their
    weights the same range of probability. A downbeat state lists the bar
    ends of every bar length (ascending) and interval (slowest first), a beat
    state the previous beat's end at every interval of its bar length.

    The space must not repeat a bar length (std::invalid_argument otherwise).
    The model keeps a pointer to the space, which must outlive it.
*/
class PendrelTransitionModel
{
public:
    PendrelTransitionModel(const PendrelStateSpace& space, float transitionLambda,
                           float meterStayProbability);

    int getNumStates() const noexcept { return space->getNumStates(); }
    /** State i's predecessors. */
    VectorView<const int> getPreviousStates(int i) const;
    const PendrelStateSpace& getStateSpace() const noexcept { return *space; }

    /** Number of predecessor entries over all states. */
    int getNumTransitions() const noexcept { return static_cast<int>(previousState.size()); }
    float getTransitionLambda() const noexcept { return transitionLambda; }
    float getMeterStayProbability() const noexcept { return meterStayProbability; }

    /** The table itself, for the decoder: predecessor indices grouped per state. */
    VectorView<const int> getPreviousStateTable() const noexcept { return previousState; }
    /** S + 1 entries; offsets[0] = 0. */
    VectorView<const int> getOffsets() const noexcept { return offsets; }
    /** Weights, parallel to the predecessor table. */
    VectorView<const float> getProbabilities() const noexcept { return probability; }

private:
    Vector<int> previousState;
    Vector<int> offsets;
    Vector<float> probability;
    const PendrelStateSpace* space;
    float transitionLambda;
    float meterStayProbability;
};

} // namespace orvale
