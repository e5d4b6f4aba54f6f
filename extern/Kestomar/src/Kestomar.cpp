#include "Kestomar.h"

#include "KestomarResult.h"

#include "VectorFft/AlignedMemory.h"
#include "VectorFft/CorvfFFT.h"
#include "VectorFft/VectorOps.h"

#include <cmath>

namespace orvkestomar
{

namespace
{
constexpr int engineBlockSize = 16384;
constexpr int engineHopBase = 2048;
constexpr float engineStepFactor = 4.0f;
constexpr int defaultEntryLimit = 65536;
/** The input blocks the resampler is set up for. */
constexpr int resamplerMaxBlock = 32768;
/** Hermite interpolation in the resampler. */
constexpr int resamplerHermite = 1;
} // namespace

Kestomar::Kestomar()
{
    initVectorDispatch(-1);
    reset();
}

Kestomar::~Kestomar()
{
    reset();
}

void* Kestomar::operator new(std::size_t bytes)
{
    return allocateAligned(bytes, 32);
}

void Kestomar::operator delete(void* block) noexcept
{
    freeAligned(block);
}

void Kestomar::reset()
{
    initialised = false;
    featuresComplete = false;
    analysed = false;
    inputFinished = false;
    if (fft != nullptr)
        vectorOps().destroyFft(&fft);
    fft = nullptr;
    mfcc.reset();
    rms.reset();
    logBassEnergy.reset();
    inputQueue.reset();
    phaseSummary.reset();
    noveltySummary.reset();
    similaritySummary.reset();
    resampler.reset();
    entryLimit = defaultEntryLimit;
}

KestomarStatus Kestomar::init(float sampleRate, int channels)
{
    // Written so that a NaN rate fails the test too.
    if (!(sampleRate >= minInputRate && sampleRate <= maxInputRate) || channels <= 0 ||
        channels > maxChannels)
        return KestomarStatusCode::invalidArgument;

    reset();
    inputRate = sampleRate;
    numChannels = channels;
    stepFactor = engineStepFactor;
    internalRate = internalSampleRate;
    blockSize = engineBlockSize;
    hopBase = engineHopBase;
    halfFrame = engineHopBase;

    const int windowLength = frameLength();
    analysisWindow.allocate(1, windowLength);
    float* w = analysisWindow.getRow(0);
    for (int i = 0; i < windowLength; ++i)
        w[i] = 0.5f * (1.0f - std::cos(static_cast<float>(i) * 6.2831855f /
                                       static_cast<float>(windowLength - 1)));

    inputQueue.reset(new CBuffSrc());
    inputQueue->init(channels, blockSize, 0, true);

    const int bins = windowLength / 2;
    mfcc.reset(new MFCC(bins, stepFactor, internalRate));
    logBassEnergy.reset(new LogBassEnergy(bins, internalRate));
    rms.reset(new RMS(windowLength, internalRate));

    numFeatures = mfcc->getNumOutputs() + logBassEnergy->getNumOutputs() + rms->getNumOutputs();
    featureRow.allocate(1, numFeatures);
    frames.init(growthStep, growthStep, numFeatures);

    blockBuffer.allocate(channels, blockSize);
    frameBuffer.allocate(channels, blockSize);
    monoFrame.allocate(1, blockSize);

    const int fftStatus = vectorOps().createFft(&fft, windowLength, 1, fftWindowRectangular);

    if (blockBuffer.isEmpty())
    {
        reset();
        return KestomarStatusCode::outOfMemory;
    }
    if (fftStatus != vectorLibOk || fft == nullptr)
        return KestomarStatusCode::notInitialised;

    // The resampler is made before the engine counts as initialised, and its
    // set-up is checked: an engine without one must not take audio.
    resampler.reset(new CFastResample(channels, 4096, resamplerHermite));
    if (resampler->init(resamplerMaxBlock) != 0)
    {
        reset();
        return KestomarStatusCode::outOfMemory;
    }

    // One resampling step may write at most a block of output: a piece of n
    // input samples gives at most ceil(n / step) of them, so pieces stay below
    // (blockSize - 1) x step, and below the resampler's own block limit.
    const double step = static_cast<double>(inputRate / internalRate);
    const double piece = std::floor(static_cast<double>(blockSize - 1) * step);
    maxInputPerStep = piece < resamplerMaxBlock ? static_cast<int>(piece) : resamplerMaxBlock;
    pieceChannels.assign(static_cast<size_t>(channels), nullptr);

    initialised = true;
    return KestomarStatusCode::ok;
}

int Kestomar::getBeatPhase()
{
    return analysed ? beatPhase : -1;
}

KestomarStatus Kestomar::getResult(KestomarResultIf* result)
{
    // Only an object of our own can be filled; anything else is refused rather
    // than reinterpreted.
    auto* own = dynamic_cast<KestomarResult*>(result);
    if (own == nullptr)
        return KestomarStatusCode::invalidArgument;
    if (!analysed)
        return KestomarStatusCode::notInitialised;

    own->resize(entryCount);
    if (entryCount > 0)
        own->setEntries(entryLabels.getRow(0), entryTimes.getRow(0));
    return KestomarStatusCode::ok;
}

} // namespace orvkestomar
