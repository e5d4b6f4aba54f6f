/*
 * Turns network activations into per-class scores that a decoder can look up by state. The
 * constructor checks its settings, derives the no-beat scale and gives each state a class number
 * that is also a column index. Scoring then takes each frame alone: clamp, optionally sharpen the
 * beat/downbeat split, scale the no-beat value, and apply the floor last. Nothing is written after
 * construction, so scoring calls do not affect each other.
 */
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
    // A NaN fails the comparison and so becomes the floor too.
    return score > PendrelObservationModel::observationFloor
               ? score
               : PendrelObservationModel::observationFloor;
}

/** Splits beat + downbeat by the downbeat's share raised to the contrast; the plain
    scores stay where there is no beat evidence to split. */
void sharpenSplit(float contrast, float& beat, float& downbeat)
{
    // With both values 0 the share would be 0/0, so they are left for the floor to lift.
    const float sum = beat + downbeat;
    if (!(sum > 0.0f))
        return;
    const float share = downbeat / sum;
    // With contrast 2, beat 0.3 and downbeat 0.1 give sum 0.4 and share 0.25, so beat becomes 0.4
    // * 0.5625 = 0.225 and downbeat 0.4 * 0.0625 = 0.025.
    beat = sum * std::pow(1.0f - share, contrast);
    downbeat = sum * std::pow(share, contrast);
}

} // namespace

PendrelObservationModel::PendrelObservationModel(const PendrelStateSpace& space,
                                                 float observationLambda, float contrast)
    : downbeatContrast(contrast)
{
    if (!(observationLambda > 1.0f) || !std::isfinite(observationLambda))
        throw std::invalid_argument("PendrelObservationModel: observationLambda must exceed 1");
    if (!(downbeatContrast > 0.0f) || !std::isfinite(downbeatContrast))
        throw std::invalid_argument("PendrelObservationModel: downbeatContrast must be positive");
    // A lambda of 40 gives 1/39; below 2 the scale exceeds 1, so no-beat scores may too.
    noBeatScale = 1.0f / (observationLambda - 1.0f);

    const std::vector<PendrelState>& states = space.viewStates();
    stateClass.resize(states.size());
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        const PendrelState& s = states[i];
        // The downbeat flag is tested first, so a state with both flags set counts as a downbeat.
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
        float beat = probabilityOf(activations[i + beatClass]);
        float downbeat = probabilityOf(activations[i + downbeatClass]);
        // A contrast of 1 skips the split, which keeps the clamped values free of rounding from
        // the division and powers.
        if (downbeatContrast != 1.0f)
            sharpenSplit(downbeatContrast, beat, downbeat);
        rows[i + beatClass] = floored(beat);
        rows[i + downbeatClass] = floored(downbeat);
        rows[i + noBeatClass] = floored(probabilityOf(activations[i + noBeatClass]) * noBeatScale);
    }
    return rows;
}

} // namespace orvale
