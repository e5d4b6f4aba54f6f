#include "Kestomar.h"

#include "VectorFft/CorvfFFT.h"
#include "VectorFft/ScopedFlushDenormals.h"
#include "VectorFft/VectorOps.h"

#include <cstring>

namespace orvkestomar
{

void downmixFrame(float* mono, const float* const* frame, float gain, int numChannels, int n)
{
    const VectorOpTable& ops = vectorOps();
    for (int c = 0; c < numChannels; ++c)
        ops.vecAddInPlace(mono, frame[c], n);
    ops.vecMulScalar(mono, 1.0f / (2.0f * gain), n);
}

KestomarStatus Kestomar::process(const float* const* channels, int numSamples)
{
    // The caller's floating-point mode comes back on return; ours has no subnormals.
    const ScopedFlushDenormals floatMode;
    if (!initialised)
        return KestomarStatusCode::notInitialised;
    if (inputFinished)
        return KestomarStatusCode::inputFinished;
    if (channels == nullptr || numSamples <= 0)
        return KestomarStatusCode::invalidArgument;
    for (int c = 0; c < numChannels; ++c)
        if (channels[c] == nullptr)
            return KestomarStatusCode::invalidArgument;

    // Long blocks are taken in pieces that the block buffer can hold once
    // resampled; the resampler carries its history across pieces as it does
    // across blocks, so the pieces join without a seam.
    for (int offset = 0; offset < numSamples; offset += maxInputPerStep)
    {
        const int n = numSamples - offset < maxInputPerStep ? numSamples - offset : maxInputPerStep;
        for (int c = 0; c < numChannels; ++c)
            pieceChannels[static_cast<size_t>(c)] = channels[c] + offset;
        processPiece(pieceChannels.data(), n);
    }
    return KestomarStatusCode::ok;
}

void Kestomar::processPiece(const float* const* channels, int numSamples)
{
    const float step = inputRate / internalRate;
    const int resampled = resampler->process(channels, numSamples, blockBuffer.getRows(), step);

    // The queue reads the new block in place; frames are read without being
    // consumed and then advanced by the hop, so the overlap is never copied
    // into the queue twice. What is left goes into its rings at the flush.
    inputQueue->setInput(blockBuffer.getRows(), resampled);
    const int length = frameLength();
    const int hop = hopLength();
    float* mono = monoFrame.getRow(0);
    while (inputQueue->read(frameBuffer.getRows(), length))
    {
        std::memset(mono, 0, sizeof(float) * static_cast<size_t>(monoFrame.getLength()));
        downmixFrame(mono, frameBuffer.getRows(), downmixGain, numChannels, length);
        processFrame(mono, length);
        inputQueue->advance(hop);
    }
    inputQueue->flush();
}

void Kestomar::processFrame(float* frame, int n)
{
    const VectorOpTable& ops = vectorOps();
    float* row = featureRow.getRow(0);
    const int rmsOffset = 0;
    const int bassOffset = rmsOffset + rms->getNumOutputs();
    const int mfccOffset = bassOffset + logBassEnergy->getNumOutputs();

    // The level is taken from the time samples before the window.
    rms->process(frame, frameLength());
    rms->getResult(row + rmsOffset);

    ops.vecMulInPlace(frame, analysisWindow.getRow(0), n);
    fft->forward(frame, frame);

    // Magnitudes of bins 0 .. N/2 - 1 (bin 0 the DC value; the Nyquist value
    // is dropped), scaled by 1 / (N/2).
    const int bins = fft->getFftSize() / 2;
    ops.vecMagnitude(frame, frame, bins);
    ops.vecMulScalar(frame, 1.0f / static_cast<float>(bins), bins);

    logBassEnergy->process(frame, bins);
    logBassEnergy->getResult(row + bassOffset);
    mfcc->process(frame, bins);
    mfcc->getResult(row + mfccOffset);

    // The time marks the frame's centre on the resampled time line.
    const int64_t centre = static_cast<int64_t>(hopLength()) * frameIndex + halfFrame;
    frames.appendRow(row, static_cast<float>(centre) / internalRate);

    std::memset(row, 0, sizeof(float) * static_cast<size_t>(numFeatures));
    ++frameIndex;
}

KestomarStatus Kestomar::finishProcess()
{
    const ScopedFlushDenormals floatMode;
    if (!initialised)
        return KestomarStatusCode::notInitialised;
    if (analysed)
        return KestomarStatusCode::alreadyAnalysed;
    if (inputFinished)
        return KestomarStatusCode::inputFinished;

    // What is still queued (less than a frame) becomes one last, zero-padded
    // frame; with nothing queued it is a silent frame.
    float** block = blockBuffer.getRows();
    const int length = frameLength();
    const int rest = inputQueue->readAll(block);
    for (int c = 0; c < numChannels; ++c)
        std::memset(block[c] + rest, 0, sizeof(float) * static_cast<size_t>(length - rest));

    float* mono = monoFrame.getRow(0);
    std::memset(mono, 0, sizeof(float) * static_cast<size_t>(monoFrame.getLength()));
    downmixFrame(mono, block, downmixGain, numChannels, length);
    processFrame(mono, length);

    inputQueue->reset(true);
    blockBuffer.clear();
    inputFinished = true;
    featuresComplete = true;
    return KestomarStatusCode::ok;
}

} // namespace orvkestomar
