#include "PendrelFrontEnd.h"

#include "PendrelFeatureList.h"

#include "Algorithms/Precondition.h"
#include "Algorithms/ViewOperations.h"
#include "VectorFft/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace orvale
{
namespace
{
// log10(x) = ln(x) * log10(e); this is the float nearest log10(e).
constexpr float log10OfE = 0.4342945f;

// The analysis block's centre: every frame size takes its window around this
// sample.
constexpr int blockCentre = PendrelFrontEnd::analysisBlockSize / 2;

// Hops whose block centre still lies before the start of the caller's signal:
// with 157 samples of latency, hop h is centred on input sample 441 (h - 5), so
// hops 1 to 4 are dropped and frame n sits at exactly n x 10 ms.
constexpr int hopsBeforeFirstFrame = 4;

constexpr std::int64_t maxSupportedBlockSize = std::int64_t{1} << 24;

// A non-final flush must leave the front end as it found it, whether it
// completes or throws, so that the next block continues the same signal.
class FlushStateGuard
{
public:
    FlushStateGuard(SampleRingBuffer& ringIn, Hopping& hoppingIn, bool& startedIn, int& skipIn,
                    bool& bypassIn, SampleRingBuffer& savedRingIn, Hopping& savedHoppingIn)
        : ring(ringIn), hopping(hoppingIn), started(startedIn), hopsToSkip(skipIn),
          bypass(bypassIn), savedRing(savedRingIn), savedHopping(savedHoppingIn),
          savedStarted(startedIn), savedHopsToSkip(skipIn)
    {
        savedRing = ring;
        savedHopping = hopping;
        bypass = true;
    }

    ~FlushStateGuard()
    {
        ring = savedRing;
        hopping = savedHopping;
        started = savedStarted;
        hopsToSkip = savedHopsToSkip;
        bypass = false;
    }

    FlushStateGuard(const FlushStateGuard&) = delete;
    FlushStateGuard& operator=(const FlushStateGuard&) = delete;

private:
    SampleRingBuffer& ring;
    Hopping& hopping;
    bool& started;
    int& hopsToSkip;
    bool& bypass;
    SampleRingBuffer& savedRing;
    Hopping& savedHopping;
    bool savedStarted;
    int savedHopsToSkip;
};

} // namespace

PendrelFrontEnd::PendrelFrontEnd()
{
    spectrum.resize(1, static_cast<std::uint64_t>(fftSizes[2] / 2 + 1));
    magnitudes.resize(static_cast<std::uint64_t>(fftSizes[2] / 2 + 1));
    loadFilterbanks();
}

void PendrelFrontEnd::loadFilterbanks()
{
    filterBands = readPendrelFilterbanks(pendrelFilterbankJson(), numBands);

    // A band beyond the spectrum would read past the magnitudes; refuse such a
    // table here rather than trust it on every frame.
    for (int r = 0; r < numResolutions; ++r)
        for (const auto& band : filterBands[static_cast<std::size_t>(r)])
            if (band.firstBin < 0 ||
                band.firstBin + static_cast<std::int64_t>(band.weights.size()) >
                    fftSizes[static_cast<std::size_t>(r)] / 2 + 1)
                throw std::runtime_error("filterbank band beyond the spectrum of frame size " +
                                         std::to_string(fftSizes[static_cast<std::size_t>(r)]));
}

void PendrelFrontEnd::prepare(PendrelFrontEndSpec newSpec)
{
    ORV_PREPARE_CHECK(newSpec.sampleRate > 0.0f && std::isfinite(newSpec.sampleRate));
    // The vector table counts in 32-bit ints; a limit well inside that keeps the resampled
    // block and the ring inside it too.
    ORV_PREPARE_CHECK(newSpec.maxBlockSize > 0 && newSpec.maxBlockSize <= maxSupportedBlockSize);

    prepared = false;
    spec = newSpec;
    const auto maxBlock = static_cast<std::uint64_t>(spec.maxBlockSize);
    monoBuffer.resize(maxBlock);
    silence.resize(maxBlock);
    clear(silence);

    resampling = spec.sampleRate != internalSampleRate;
    std::uint64_t largestContribution = maxBlock;
    if (resampling)
    {
        Resampler::Parameters parameters;
        parameters.numChannels = 1;
        parameters.inputSampleRate = spec.sampleRate;
        parameters.outputSampleRate = internalSampleRate;
        parameters.useFixedInputBlockSize = true;
        parameters.maxFixedBlockSize = maxBlock;
        parameters.interpolatorLength = 3;
        resampler.prepare(parameters);
        resampledBuffer.resize(resampler.getMaxOutputBlockSize());
        largestContribution = resampledBuffer.size();
    }

    ring.prepare(1, largestContribution + hopSize, initialLatency);

    hopping.prepare({analysisBlockSize, hopSize, 1});
    hopBuffer.resize(hopSize);
    frameBuffer.resize(analysisBlockSize);

    for (std::size_t r = 0; r < ffts.size(); ++r)
        ffts[r].prepare({static_cast<std::uint64_t>(fftSizes[r]), fillHannWindow, 1, 0});

    // The saved copies get their storage now, so that flushes allocate nothing.
    savedRing = ring;
    savedHopping = hopping;

    started = false;
    hopsToSkip = 0;
    resamplerBypass = false;
    prepared = true;
}

void PendrelFrontEnd::process(AudioBlockView<const float> block, std::vector<float>& features)
{
    ORV_PROCESS_CHECK(prepared);
    ORV_PROCESS_CHECK(block.getNumSamples() >= 1 &&
                      block.getNumSamples() <= static_cast<std::uint64_t>(spec.maxBlockSize));

    for (const float* channel : block.getChannelPointers())
        ORV_PROCESS_CHECK(channel != nullptr);

    const std::uint64_t numSamples = block.getNumSamples();
    const VectorView<float> mono = monoBuffer.getSubView(0, numSamples);
    downmixer.process(block, mono);

    VectorView<const float> contribution = mono;
    if (resampling)
    {
        resampler.setFixedBlockSize(numSamples);
        const std::uint64_t m = resampler.getOutputBlockSize();
        const VectorView<float> resampled = resampledBuffer.getSubView(0, m);
        // While a non-final flush runs, its zeros must not reach the resampler's history.
        if (resamplerBypass)
            clear(resampled);
        else
            resampler.process(AudioBlockView<const float>(mono.data(), numSamples),
                              AudioBlockView<float>(resampled.data(), m));
        contribution = resampled;
    }

    ring.write(contribution);

    if (!started)
    {
        started = true;
        hopsToSkip = hopsBeforeFirstFrame;
    }

    // Every frame this block completes, appended without the list growing in between.
    const std::uint64_t hops = ring.getNumAvailable() / static_cast<std::uint64_t>(hopSize);
    const std::uint64_t skipped = std::min(hops, static_cast<std::uint64_t>(hopsToSkip));
    reserveFeatureValues(features, (hops - skipped) * featuresPerFrame);

    while (ring.getNumAvailable() >= static_cast<std::uint64_t>(hopSize))
    {
        ring.read(hopBuffer);
        hopping.process(AudioBlockView<const float>(hopBuffer.data(), hopSize),
                        AudioBlockView<float>(frameBuffer.data(), analysisBlockSize));
        if (hopsToSkip >= 1)
        {
            --hopsToSkip;
            continue;
        }
        appendFrame(features);
    }
}

void PendrelFrontEnd::appendFrame(std::vector<float>& features)
{
    const std::size_t frameStart = features.size();
    features.resize(frameStart + featuresPerFrame);
    try
    {
        appendResolutions(features, frameStart);
    }
    catch (...)
    {
        // A frame is appended whole or not at all.
        features.resize(frameStart);
        throw;
    }
}

void PendrelFrontEnd::appendResolutions(std::vector<float>& features, std::size_t frameStart)
{
    const VectorOpTable& ops = vectorOps();
    std::size_t logStart = frameStart;
    for (int r = 0; r < numResolutions; ++r)
    {
        const auto ri = static_cast<std::size_t>(r);
        const int m = numBands[ri];
        float* logValues = features.data() + logStart;
        computeBandEnergies(logValues, r);

        // log10(1 + energy), in single precision and in this order. After the
        // addition every value is at least 1, so the floor never acts.
        ops.vecAddScalar(logValues, 1.0f, m);
        ops.vecLogFloored(logValues, 0.0f, 0.0f, m);
        ops.vecMulScalar(logValues, log10OfE, m);

        // Index of the frame being built: the frames completed before it.
        const std::size_t diffStart = logStart + static_cast<std::size_t>(m);
        const std::size_t frameIndex = diffStart / featuresPerFrame;
        const std::size_t lagValues = static_cast<std::size_t>(featuresPerFrame * diffLags[ri]);
        float* diff = features.data() + diffStart;
        if (frameIndex >= static_cast<std::size_t>(diffLags[ri]) && logStart >= lagValues)
        {
            copy(VectorView<float>(diff, static_cast<std::uint64_t>(m)),
                 VectorView<const float>(logValues, static_cast<std::uint64_t>(m)));
            ops.vecSubInPlace(diff, logValues - lagValues, m);
            ops.vecReplaceBelow(diff, 0.0f, 0.0f, m);
        }
        else
        {
            fill(VectorView<float>(diff, static_cast<std::uint64_t>(m)), 0.0f);
        }
        logStart = diffStart + static_cast<std::size_t>(m);
    }
}

void PendrelFrontEnd::computeBandEnergies(float* energies, int r)
{
    const auto ri = static_cast<std::size_t>(r);
    const int n = fftSizes[ri];
    const auto numBins = static_cast<std::uint64_t>(n / 2 + 1);

    const float* window = frameBuffer.data() + (blockCentre - n / 2);
    const auto output = spectrum.withNumBins(numBins);
    ffts[ri].process(AudioBlockView<const float>(window, static_cast<std::uint64_t>(n)), output);
    magnitude(output.getChannel(0), magnitudes.getSubView(0, numBins));

    for (const auto& band : filterBands[ri])
    {
        const VectorView<const float> bins(magnitudes.data() + band.firstBin, band.weights.size());
        *energies++ = dotProduct(band.weights, bins);
    }
}

void PendrelFrontEnd::flush(std::vector<float>& features, bool isFinal)
{
    ORV_PROCESS_CHECK(prepared);

    std::optional<FlushStateGuard> guard;
    if (!isFinal)
        guard.emplace(ring, hopping, started, hopsToSkip, resamplerBypass, savedRing, savedHopping);

    // Enough zeros, at the caller's rate, to push the newest sample past the
    // centre of a block: the frames up to the end of the signal then exist.
    const std::uint64_t pending = ring.getNumAvailable();
    const float zeros =
        spec.sampleRate / internalSampleRate * static_cast<float>(pending + blockCentre);
    std::uint64_t count = static_cast<std::uint64_t>(std::lround(zeros));

    const auto maxBlock = static_cast<std::uint64_t>(spec.maxBlockSize);
    while (count > 0)
    {
        const std::uint64_t n = count < maxBlock ? count : maxBlock;
        process(AudioBlockView<const float>(silence.data(), n), features);
        count -= n;
    }
}

void PendrelFrontEnd::reset()
{
    if (!prepared)
        return;
    if (resampling)
        resampler.reset();
    ring.setInitialLatency(initialLatency);
    started = false;
    hopsToSkip = 0;
    hopping.reset();
}

std::pair<std::uint64_t, int> PendrelFrontEnd::getFeatureShape(const std::vector<float>& features)
{
    // Integer division: exact for lists of any length.
    return {static_cast<std::uint64_t>(features.size() / featuresPerFrame), featuresPerFrame};
}

const PendrelFilterBandList& PendrelFrontEnd::getFilterBands(int r) const
{
    if (r < 0 || r >= numResolutions)
        throw std::out_of_range("filterbank resolution " + std::to_string(r));
    return filterBands[static_cast<std::size_t>(r)];
}

} // namespace orvale
