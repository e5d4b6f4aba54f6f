#include "PendrelObservationModel.h"

#include <cmath>
#include <stdexcept>

namespace orvale
{

namespace
{

float probabilityOf(float activation) noexcept
{
    if (!(activation > 0.0f))
        return 0.0f; // NaN and negative values carry no evidence
    return activation < 1.0f ? activation : 1.0f;
}

float floored(float score) noexcept
{
    return score > PendrelObservationModel::observationFloor
               ? score
               : PendrelObservationModel::observationFloor;
}

} // namespace

PendrelObservationModel::PendrelObservationModel(const PendrelStateSpace& space,
                                                 float observationLambda)
{
    if (!(observationLambda > 1.0f) || !std::isfinite(observationLambda))
        throw std::invalid_argument("PendrelObservationModel: observationLambda must exceed 1");
    noBeatScale = 1.0f / (observationLambda - 1.0f);

    const std::vector<PendrelState>& states = space.viewStates();
    stateClass.resize(states.size());
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        const PendrelState& s = states[i];
        stateClass[i] = s.isDownbeat ? downbeatClass : (s.isBeat ? beatClass : noBeatClass);
    }
}

Vector<float>
PendrelObservationModel::getObservationProbabilities(VectorView<const float> activations) const
{
    if (activations.size() % pendrelActivationColumns != 0)
        throw std::invalid_argument(
            "PendrelObservationModel: activations must hold three values per frame");

    Vector<float> rows(activations.size());
    for (std::uint64_t i = 0; i < activations.size(); i += pendrelActivationColumns)
    {
        rows[i + beatClass] = floored(probabilityOf(activations[i + beatClass]));
        rows[i + downbeatClass] = floored(probabilityOf(activations[i + downbeatClass]));
        rows[i + noBeatClass] = floored(probabilityOf(activations[i + noBeatClass]) * noBeatScale);
    }
    return rows;
}

} // namespace orvale
