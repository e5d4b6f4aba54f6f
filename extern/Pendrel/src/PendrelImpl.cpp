#include "PendrelImpl.h"

#include "PendrelBeatList.h"
#include "PendrelMusicDecoding.h"
#include "VectorFft/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvale
{
namespace
{
constexpr float lowestSampleRate = 11025.0f;
constexpr int fewestTempi = 2; // the decoder needs a tempo change to choose from

PendrelParameters makeParameters(float minBpm, float maxBpm, const std::vector<int>& bars)
{
    PendrelParameters parameters;
    parameters.minBpm = minBpm;
    parameters.maxBpm = maxBpm;
    parameters.beatsPerBar.assign(bars.begin(), bars.end());
    parameters.meterStayProbability = 0.95f;
    parameters.observationLambda = 40.0f;
    return parameters;
}

} // namespace

PendrelStatus checkPendrelSettings(float sampleRate, int numChannels, int maxBlockSize,
                                   float minBpm, float maxBpm, const std::vector<int>& beatsPerBar)
{
    // Written so that NaN fails every test.
    if (!(sampleRate >= lowestSampleRate && std::isfinite(sampleRate)) || numChannels <= 0 ||
        maxBlockSize <= 0)
        return PendrelStatus::invalidArgument;
    if (!(minBpm >= pendrelLowestBpm && minBpm < maxBpm && maxBpm <= pendrelHighestBpm) ||
        pendrelNumTempi(minBpm, maxBpm) < fewestTempi)
        return PendrelStatus::invalidTempoRange;

    for (const int bar : beatsPerBar)
        if (bar < 1 || bar > pendrelLongestBar)
            return PendrelStatus::invalidBeatsPerBar;
    // A repeated bar length would double its states and split the meter's weight between
    // two copies of one bar.
    std::vector<int> sorted = beatsPerBar;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return PendrelStatus::invalidBeatsPerBar;
    return PendrelStatus::ok;
}

PendrelImpl::PendrelImpl(float rate, int channels, int blockSize, float minBpm, float maxBpm,
                         const std::vector<int>& beatsPerBar, const std::string& modelJson)
    : sampleRate(rate), numChannels(channels), maxBlockSize(blockSize), core(modelJson)
{
    initVectorDispatch(-1);
    core.setParameters({sampleRate, static_cast<std::int64_t>(maxBlockSize)},
                       makeParameters(minBpm, maxBpm, beatsPerBar));
}

PendrelStatus PendrelImpl::process(const float* const* channels, int numSamples)
{
    if (finished)
        return PendrelStatus::alreadyFinished;
    if (channels == nullptr || numSamples <= 0 || numSamples > maxBlockSize)
        return PendrelStatus::invalidArgument;
    for (int c = 0; c < numChannels; ++c)
        if (channels[c] == nullptr)
            return PendrelStatus::invalidArgument;

    core.process(AudioBlockView<const float>(channels, static_cast<std::uint64_t>(numChannels),
                                             static_cast<std::uint64_t>(numSamples)));
    return PendrelStatus::ok;
}

PendrelStatus PendrelImpl::flush(bool isFinal)
{
    if (finished)
        return PendrelStatus::alreadyFinished;
    if (!core.isStarted())
        return PendrelStatus::nothingProcessed;
    // Set first: a final flush that fails has still ended the signal.
    if (isFinal)
        finished = true;
    core.runNetwork(isFinal);
    // After the final flush nothing reads the features again (blocks and flushes are
    // refused until a reset, which empties them), and the decoding is about to need
    // as much memory again: they go now.
    if (isFinal)
        core.reset();
    return PendrelStatus::ok;
}

PendrelStatus PendrelImpl::analyse()
{
    if (!core.hasNetworkOutput())
        return PendrelStatus::noNetworkOutput;
    downbeatTimes.clear();
    beatTimes.clear();
    // Without music the decoder would still lay a beat every second; no beats is the
    // answer, and the decoding is skipped, as it is for the stretches without music
    // of a file that holds music elsewhere.
    PendrelDecodeResult result;
    decodePendrelMusic(core, core.getNetworkOutput(), result);
    downbeatTimes = std::move(result.downbeatTimes);
    beatTimes = std::move(result.beatTimes);
    analysed = true;
    return PendrelStatus::ok;
}

PendrelStatus PendrelImpl::getBeats(std::vector<PendrelBeat>* beats) const
{
    if (beats == nullptr)
        return PendrelStatus::invalidArgument;
    if (!analysed)
        return PendrelStatus::notAnalysed;
    if (beatTimes.empty())
    {
        beats->clear();
        return PendrelStatus::noBeats;
    }
    buildBeatList(beatTimes, downbeatTimes, *beats);
    return PendrelStatus::ok;
}

PendrelStatus PendrelImpl::reset()
{
    finished = false;
    core.reset();
    downbeatTimes.clear();
    beatTimes.clear();
    analysed = false;
    return PendrelStatus::ok;
}

} // namespace orvale
