#include "PendrelTrackerCore.h"

#include "PendrelModelJson.h"

#include <stdexcept>
#include <utility>

namespace orvale
{
namespace
{
constexpr int hopMs = 10;

/** Cuts the feature list back to its length on scope exit, also when the flush or the
    network throws: a list left longer would put the flush's zero frames in the middle
    of the signal once more audio follows. */
class FeatureLengthRestorer
{
public:
    explicit FeatureLengthRestorer(std::vector<float>& list) noexcept
        : features(list), length(list.size())
    {
    }
    ~FeatureLengthRestorer() { features.resize(length); } // shrinking never allocates
    FeatureLengthRestorer(const FeatureLengthRestorer&) = delete;
    FeatureLengthRestorer& operator=(const FeatureLengthRestorer&) = delete;

private:
    std::vector<float>& features;
    std::size_t length;
};

} // namespace

PendrelTrackerCore::PendrelTrackerCore() : PendrelTrackerCore(pendrelModelJson) {}

PendrelTrackerCore::PendrelTrackerCore(const std::string& modelJson) : network(modelJson) {}

void PendrelTrackerCore::setParameters(PendrelFrontEndSpec spec,
                                       const PendrelParameters& newParameters)
{
    const PendrelParameters previous = parameters;
    parameters = newParameters;
    try
    {
        buildDecoder();
    }
    catch (...)
    {
        parameters = previous;
        throw;
    }
    frontEnd.prepare(spec);
}

void PendrelTrackerCore::buildDecoder()
{
    const std::vector<int> bars(parameters.beatsPerBar.begin(), parameters.beatsPerBar.end());
    // Built aside and swapped in together: the models point into the space, so a failure
    // halfway must not leave a mix of old and new.
    auto newSpace = std::make_unique<PendrelStateSpace>(
        hopMs, parameters.minBpm, parameters.maxBpm,
        pendrelNumTempi(parameters.minBpm, parameters.maxBpm), bars, true);
    auto newTransitions = std::make_unique<PendrelTransitionModel>(
        *newSpace, parameters.transitionLambda, parameters.meterStayProbability);
    auto newObservations = std::make_unique<PendrelObservationModel>(
        *newSpace, parameters.observationLambda, parameters.downbeatContrast);
    auto newHmm = std::make_unique<PendrelHmm>(*newTransitions, *newObservations);

    hmm = std::move(newHmm);
    observations = std::move(newObservations);
    transitions = std::move(newTransitions);
    space = std::move(newSpace);
}

void PendrelTrackerCore::process(AudioBlockView<const float> block)
{
    started = true;
    frontEnd.process(block, features);
}

void PendrelTrackerCore::runNetwork(bool isFinal)
{
    const FeatureLengthRestorer restorer(features);
    frontEnd.flush(features, isFinal);
    const std::uint64_t numFrames = PendrelFrontEnd::getFeatureShape(features).first;
    networkOutput = network.predict(
        VectorView<const float>(features.data(), numFrames * PendrelFrontEnd::featuresPerFrame));
}

void PendrelTrackerCore::decode(PendrelDecodeResult& result)
{
    decode(networkOutput, result);
}

void PendrelTrackerCore::decode(VectorView<const float> activations, PendrelDecodeResult& result)
{
    if (!hmm)
        throw std::logic_error("the tracker core decodes only after setParameters");
    path = Vector<int>();
    if (constraints.empty())
    {
        hmm->decode(activations, path);
    }
    else
    {
        const PendrelConstraintSet set(constraints, *space, activations);
        hmm->decodeConstrained(activations, path, set);
    }
    result.downbeatTimes = space->getDownbeatTimes(path);
    result.beatTimes = space->getBeatTimes(path);
}

void PendrelTrackerCore::reset()
{
    // Freed, not just emptied: for a long recording the list is the largest thing
    // the tracker holds (7.7 MB a minute).
    std::vector<float>().swap(features);
    started = false;
    frontEnd.reset();
}

} // namespace orvale
