#pragma once

#include "Algorithms/Vector.h"
#include "PendrelStateSpace.h"

#include <cstdint>

namespace orvale
{

/** Columns of the network output per frame: beat (not a downbeat), downbeat, no beat. */
constexpr std::uint64_t pendrelActivationColumns = 3;

/** Maps the network's three output columns to the three kinds of state.

    Downbeat states are scored with the downbeat activation, beat states with
    the beat activation and every other state with the no-beat activation
    divided by observationLambda - 1, since one beat's worth of other states
    shares what a single beat state gets.

    With a downbeatContrast k other than 1, a frame's beat evidence s = beat +
    downbeat is split more sharply by the network's own share q = downbeat / s:
    downbeat states get s * q^k and beat states s * (1 - q)^k. A frame the
    network calls clearly one or the other keeps nearly all of s; a frame it is
    unsure of (q near 1/2) loses weight for both, so a path that needs a
    downbeat where the network heard a plain beat pays more for it.

    The activations are probabilities. NaN and values outside [0, 1] are pulled
    into that range, and every score is kept at or above observationFloor: a
    saturated row such as {1, 0, 0} would otherwise score whole classes of
    states 0, and a few such frames leave the decoder nothing to normalise.
    Real network output stays far above the floor, so it is scored unchanged.
*/
class PendrelObservationModel
{
public:
    /** The smallest score any state gets in any frame. */
    static constexpr float observationFloor = 1e-20f;

    /** State classes as used by the observation rows. */
    enum StateClass : int
    {
        beatClass = 0,
        downbeatClass = 1,
        noBeatClass = 2,
    };

    /** observationLambda must be above 1 and downbeatContrast positive
        (std::invalid_argument otherwise). */
    PendrelObservationModel(const PendrelStateSpace& space, float observationLambda,
                            float downbeatContrast = 1.0f);

    /** One row {beat, downbeat, no beat x noBeatScale} per frame of activations
        (frames x 3 values, row after row; std::invalid_argument when the count
        is not a multiple of 3). */
    Vector<float> getObservationProbabilities(VectorView<const float> activations) const;

    /** The class of every state, in state order. */
    VectorView<const int> getStateClasses() const noexcept { return stateClass; }
    float getNoBeatScale() const noexcept { return noBeatScale; }
    float getDownbeatContrast() const noexcept { return downbeatContrast; }

private:
    Vector<int> stateClass;
    float noBeatScale;
    float downbeatContrast;
};

} // namespace orvale
