#include "Resample/CResampleBase.h"

#include "VectorFft/AlignedMemory.h"
#include "VectorFft/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace
{
// Every buffer of the resampler is 32-byte aligned, so a grown staging buffer
// keeps the alignment it was first allocated with.
constexpr int bufferAlignment = 32;

// Frames of reserve in front of the history start, per unit of L + 1: room for
// the history to grow backwards when a stream downsamples.
constexpr int reserveFramesPerHalfSpan = 1000;

// Extra frames kept free on both sides of the history beyond what the index
// arithmetic can reach, so that no read of the kernel or of the history move
// ever leaves the allocation.
constexpr int safetyFrames = 8;

bool isValidRate(float rate)
{
    return rate > 0.f && std::isfinite(rate);
}

[[noreturn]] void refuse(const char* operation, const std::string& why)
{
    throw std::invalid_argument(std::string("CResample ") + operation + ": " + why);
}
} // namespace

void* CResampleBase::operator new(std::size_t bytes)
{
    return allocateAligned(bytes, bufferAlignment);
}

void CResampleBase::operator delete(void* block) noexcept
{
    freeAligned(block);
}

CResampleBase::CResampleBase(int length, int maxBlock, int channels, std::size_t sampleBytes)
    : interpolatorLength(length), maxBlockFrames(maxBlock), numChannels(channels),
      elementSize(sampleBytes)
{
    if (length < 1 || length > 120)
        throw std::invalid_argument("CResample: interpolator length must lie in 1 .. 120");
    if (maxBlock < 1 || channels < 1)
        throw std::invalid_argument("CResample: block size and channel count must be positive");

    const std::int64_t reserve =
        static_cast<std::int64_t>(channels) * ((length + 1) * reserveFramesPerHalfSpan + 1);
    const std::int64_t buffer = static_cast<std::int64_t>(channels) *
                                    (static_cast<std::int64_t>(maxBlock) + 2 * length + 2) +
                                reserve;
    // Element indices stay 32-bit, so the whole allocation must fit them.
    if (reserve + buffer > std::numeric_limits<int>::max() / 2)
        throw std::invalid_argument("CResample: block size times channel count is too large");

    filterLength = 256 * length;
    historyFrames = 2 * (length + 1);
    writeFrame = historyFrames;
    readFrame = historyFrames;
    phasesPerZeroCrossing = 256;
    pendingFrames = 0;
    halfSpan = length + 1;
    reserveUsed = 0;
    reserveSize = static_cast<int>(reserve);
    bufferSize = static_cast<int>(buffer);
    firstBlock = true;
    cutoff = (static_cast<float>(length) * 0.025f) * 0.03125f + 0.9f;
    kaiserBeta = 9.0f;
    outputGain = 0.99f;
    position = historyFrames;
    carriedFrames = 0;
    stagingCapacity = 512;
    staging = nullptr;
    historyAlloc = nullptr;
    historyOffset = reserveSize;
}

CResampleBase::~CResampleBase()
{
    releaseHistory();
    releaseStaging();
}

// --- buffers ---------------------------------------------------------------

void CResampleBase::allocateHistory()
{
    releaseHistory();
    const std::size_t bytes = static_cast<std::size_t>(reserveSize + bufferSize) * elementSize;
    historyAlloc = allocateAligned(bytes, bufferAlignment);
    std::memset(historyAlloc, 0, bytes);
    historyOffset = reserveSize;
    reserveUsed = 0;
}

void CResampleBase::releaseHistory() noexcept
{
    freeAligned(historyAlloc);
    historyAlloc = nullptr;
}

void CResampleBase::allocateStaging()
{
    releaseStaging();
    const std::size_t bytes = static_cast<std::size_t>(stagingCapacity) * elementSize;
    staging = allocateAligned(bytes, bufferAlignment);
    std::memset(staging, 0, bytes);
}

void CResampleBase::releaseStaging() noexcept
{
    freeAligned(staging);
    staging = nullptr;
}

// --- filter design -----------------------------------------------------------

float CResampleBase::besselI0(float x)
{
    float sum = 1.f;
    float term = 1.f;
    int k = 1;
    const float half = x * 0.5f;
    do
    {
        const float factor = half / static_cast<float>(k);
        term = term * (factor * factor);
        ++k;
        sum = sum + term;
    } while (static_cast<double>(term) >= static_cast<double>(sum) * 1e-21);
    return sum;
}

float CResampleBase::sincKernel(float x) const
{
    if (x == 0.f)
        return 1.f;
    const float a = x * 3.1415927f;
    return std::sin(a * cutoff) / a;
}

float CResampleBase::kaiserWindow(int i, int n) const
{
    const float v = (1.f / static_cast<float>(n - 1)) * static_cast<float>(i);
    const float w = 1.f - v * v;
    return besselI0(std::sqrt(w) * kaiserBeta) * (1.f / besselI0(kaiserBeta));
}

// --- index arithmetic ----------------------------------------------------------

int CResampleBase::countOutputs(int available, float ratio)
{
    if (ratio >= 1.f)
    {
        const long e = std::lrint(static_cast<float>(available) * ratio * 100.f);
        return e <= 0 ? 0 : static_cast<int>((e + 99) / 100);
    }
    if (available <= 0)
        return 0;

    // The smallest K >= 1 whose span K x d (rounded to 1/100 frame) covers the
    // available frames. lrint of K x d is monotonic in K, so a walk from an
    // estimate just below the answer finds it in a step or two.
    const float d = 1.f / ratio;
    const long long target = 100LL * available;
    auto covers = [d, target](int k)
    { return static_cast<long long>(std::lrint(static_cast<float>(k) * d * 100.f)) >= target; };
    int k = std::max(1, static_cast<int>(static_cast<double>(available) * ratio) - 2);
    while (k > 1 && covers(k - 1))
        --k;
    while (!covers(k))
        ++k;
    return k;
}

int CResampleBase::historyFor(float ratio) const
{
    const float stretch = std::max(1.f, 1.f / ratio);
    const float needed = stretch * static_cast<float>(halfSpan) + 1.f;
    return static_cast<int>(std::max(static_cast<float>(historyFrames), needed));
}

void CResampleBase::checkRates(float inRate, float outRate, const char* operation) const
{
    if (!isValidRate(inRate) || !isValidRate(outRate))
        refuse(operation, "sample rates must be positive and finite");
}

bool CResampleBase::fits(int history, int reserveFramesUsed, float ratio) const
{
    // Reads reach back to about frame -S - 1/ratio (frames the read position
    // ran ahead are dropped one call late) and forward to the write end, at
    // most 2 S + M: the kernel's reach of L / ratio frames past the last
    // output position stays inside it because S > (L + 1) / ratio.
    const long long step = static_cast<long long>(std::ceil(std::max(1.0, 1.0 / ratio)));
    const long long framesBefore = reserveSize / numChannels - reserveFramesUsed;
    const long long framesAfter = bufferSize / numChannels + reserveFramesUsed;
    return framesBefore >= history + step + safetyFrames &&
           framesAfter >= 2LL * history + maxBlockFrames + safetyFrames;
}

bool CResampleBase::supportsRates(float inRate, float outRate) const
{
    if (!isValidRate(inRate) || !isValidRate(outRate))
        return false;
    const float ratio = outRate / inRate;
    if (!(ratio > 0.f) || !std::isfinite(ratio))
        return false;

    // A fresh stream: the history start sits at the end of the reserve, the
    // read position S frames behind it.
    const float stretch = std::max(1.f, inRate / outRate);
    const int viaRates = static_cast<int>(
        std::max(static_cast<float>(2 * halfSpan), stretch * static_cast<float>(halfSpan) + 1.f));
    const int viaRatio =
        static_cast<int>(std::max(static_cast<float>(2 * halfSpan),
                                  std::max(1.f, 1.f / ratio) * static_cast<float>(halfSpan) + 1.f));
    return fits(std::max(viaRates, viaRatio), 0, ratio);
}

// --- streaming -------------------------------------------------------------------

int CResampleBase::reset()
{
    if (historyAlloc != nullptr)
        std::memset(historyAlloc, 0,
                    static_cast<std::size_t>(reserveSize + bufferSize) * elementSize);
    historyOffset = reserveSize;
    pendingFrames = 0;
    reserveUsed = 0;
    carriedFrames = 0;
    historyFrames = 2 * halfSpan;
    writeFrame = historyFrames;
    readFrame = historyFrames;
    position = historyFrames;
    phasesPerZeroCrossing = 256;
    firstBlock = true;
    return 0;
}

void CResampleBase::setRates(double startPosition, float inRate, float outRate)
{
    checkRates(inRate, outRate, "setRates");
    if (!supportsRates(inRate, outRate))
        refuse("setRates", "the conversion ratio needs more history than the buffers hold");

    reset();
    const float stretch = std::max(1.f, inRate / outRate);
    const int needed = static_cast<int>(
        std::max(static_cast<float>(historyFrames), stretch * static_cast<float>(halfSpan) + 1.f));
    // The zeroed history already holds the extra silent frames in front of the
    // first input frame, so only the indices move.
    const int grow = needed - historyFrames;
    if (grow != 0)
    {
        writeFrame += grow;
        readFrame += grow;
        position = startPosition + (grow + position);
    }
    else
    {
        position = startPosition + position;
    }
    historyFrames = needed;
}

int CResampleBase::getNumOutputSamples(int inputFrames, float inRate, float outRate) const
{
    if (inputFrames < 0 || !isValidRate(inRate) || !isValidRate(outRate))
        return 0;
    const float ratio = outRate / inRate;
    int available = pendingFrames + inputFrames;
    if (firstBlock)
        available -= historyFor(ratio);
    return countOutputs(available, ratio);
}

int CResampleBase::getNumInputSamplesNeeded(int outputFrames, float inRate, float outRate) const
{
    if (outputFrames <= 0 || !isValidRate(inRate) || !isValidRate(outRate))
        return 0;
    const float q = inRate / outRate;

    double estimate;
    if (firstBlock)
    {
        const double span = std::max(static_cast<double>(historyFrames),
                                     static_cast<double>(std::max(1.f, q)) * halfSpan + 1.0);
        // Frames of a short first block are still waiting: they count as input.
        estimate = std::ceil(static_cast<double>(static_cast<float>(outputFrames) * q) + span -
                             pendingFrames);
    }
    else
    {
        estimate =
            std::ceil(static_cast<float>(outputFrames) * q - static_cast<float>(pendingFrames) -
                      static_cast<float>(carriedFrames) * q);
    }
    int needed = estimate > 0.0 ? static_cast<int>(std::min(estimate, 1e9)) : 0;

    // A fixed-output call must always fill its block, so the estimate is
    // checked against the exact count the next call produces and raised
    // should rounding ever leave it short.
    while (carriedFrames + getNumOutputSamples(needed, inRate, outRate) < outputFrames)
        ++needed;
    return needed;
}

int CResampleBase::process(const void* input, void* output, float inRate, float outRate,
                           int channels, int inputFrames)
{
    checkRates(inRate, outRate, "process");
    if (historyAlloc == nullptr)
        refuse("process", "the instance has not been initialised");
    if (channels != numChannels)
        refuse("process", "channel count " + std::to_string(channels) +
                              " differs from the constructed " + std::to_string(numChannels));
    if (inputFrames < 0 || inputFrames > maxBlockFrames)
        refuse("process", std::to_string(inputFrames) +
                              " input frames exceed the largest block of " +
                              std::to_string(maxBlockFrames));
    if (input == nullptr && inputFrames > 0)
        refuse("process", "null input");
    if (output == nullptr && getNumOutputSamples(inputFrames, inRate, outRate) > 0)
        refuse("process", "null output");

    const float ratio = outRate / inRate;
    const int newHistory = historyFor(ratio);
    const int grow = newHistory - historyFrames;
    if (grow != 0)
    {
        // Growing history moves the history start back into the reserve; every
        // frame index moves up with it.
        if (!fits(newHistory, reserveUsed / numChannels + grow, ratio))
            refuse("process", "the conversion ratio needs more history than the buffers hold");

        reserveUsed += grow * numChannels;
        historyOffset -= grow * numChannels;
        writeFrame += grow;
        readFrame += grow;
        position += grow;
        historyFrames = newHistory;
    }
    const int S = historyFrames;

    float gain = outputGain;
    if (ratio < 1.f)
        gain *= ratio;

    if (inputFrames > 0)
        std::memcpy(frameBytes(writeFrame + pendingFrames), input,
                    static_cast<std::size_t>(inputFrames) * numChannels * elementSize);

    int available = pendingFrames + inputFrames;
    if (firstBlock)
    {
        available -= S;
        if (available < 0)
        {
            // Not yet S frames since the stream began: keep collecting. Emitting
            // anything now would read frames that have not arrived.
            pendingFrames += inputFrames;
            return 0;
        }
        firstBlock = false;
    }
    pendingFrames = writeFrame + pendingFrames + inputFrames;

    const int produced = countOutputs(available, ratio);
    const double step = positionStepFor(ratio);
    const int phaseStep = static_cast<int>(std::min(256.f, 256.f * ratio) * 128.f + 0.5f);
    if (produced > 0)
        interpolate(output, produced, position, step, phaseStep, gain);
    for (int k = 0; k < produced; ++k)
        position += step;

    readFrame += available;
    pendingFrames = pendingFrames - available - 2 * S;
    position -= available;
    const int excess = static_cast<int>(position - S);
    if (excess != 0)
    {
        readFrame += excess;
        position -= excess;
    }

    // Drop the consumed frames: frame readFrame - S + k becomes frame k for k
    // from -S up to the last frame written.
    const int kept = pendingFrames + available + 4 * S - readFrame;
    if (kept > 0)
        std::memmove(frameBytes(-S), frameBytes(readFrame - 2 * S),
                     static_cast<std::size_t>(kept) * numChannels * elementSize);

    writeFrame = 3 * S - readFrame + available;
    readFrame = S;
    return produced;
}

int CResampleBase::processFixedOutput(const void* input, void* output, float inRate, float outRate,
                                      int channels, int inputFrames, int outputFrames)
{
    checkRates(inRate, outRate, "processFixedOutput");
    if (outputFrames < 0)
        refuse("processFixedOutput", "negative output frame count");
    if (output == nullptr && outputFrames > 0)
        refuse("processFixedOutput", "null output");
    if (staging == nullptr)
        refuse("processFixedOutput", "the instance has not been initialised");

    // The carried frames add to what this call produces; a caller that passes
    // more input than asked for makes them grow, so the staging buffer is sized
    // for both and never just for the requested block.
    const long long produceAtMost = getNumOutputSamples(inputFrames, inRate, outRate);
    const long long neededElements =
        std::max(static_cast<long long>(outputFrames) + 256, carriedFrames + produceAtMost) *
        numChannels;
    if (neededElements > std::numeric_limits<int>::max())
        refuse("processFixedOutput", "output block too large");
    if (neededElements > stagingCapacity)
    {
        staging = reallocateAligned(staging, static_cast<std::size_t>(neededElements) * elementSize,
                                    bufferAlignment);
        stagingCapacity = static_cast<int>(neededElements);
    }

    const std::size_t frameBytesCount = static_cast<std::size_t>(numChannels) * elementSize;
    char* stage = static_cast<char*>(staging);
    const int produced = process(input, stage + carriedFrames * frameBytesCount, inRate, outRate,
                                 channels, inputFrames);

    const int total = carriedFrames + produced;
    const int delivered = std::min(outputFrames, total);
    if (delivered > 0)
        std::memcpy(output, stage, static_cast<std::size_t>(delivered) * frameBytesCount);

    const int left = total - outputFrames;
    if (left < 0)
    {
        carriedFrames = 0;
        return delivered;
    }
    carriedFrames = left;
    if (left > 0)
        std::memmove(stage, stage + static_cast<std::size_t>(outputFrames) * frameBytesCount,
                     static_cast<std::size_t>(left) * frameBytesCount);
    return outputFrames;
}

int CResampleBase::setInput(const void* input, int channels, int frames)
{
    if (historyAlloc == nullptr || channels != numChannels || frames < 0 ||
        frames > maxBlockFrames || (input == nullptr && frames > 0))
        return vectorLibInvalidArgument;
    if (frames > 0)
        std::memcpy(frameBytes(0), input,
                    static_cast<std::size_t>(frames) * numChannels * elementSize);
    writeFrame = frames;
    return vectorLibOk;
}
