/*
 * Resamples blocks of float channels by four-point cubic interpolation, at a step given with each
 * call. process() copies a block behind three carried samples, writes one output per position
 * until the position leaves the block, then makes the position relative to the next block and
 * saves the last three samples. The output thus runs on across block borders and lags the input by
 * two samples. init() must come before process(); it allocates the buffers, sets the largest block
 * and restarts the stream.
 */
#include "Resample/CFastResample.h"

#include "VectorFft/AlignedMemory.h"
#include "VectorFft/VectorOps.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace
{
// Each channel buffer starts 4 floats into its allocation: 3 carried samples
// and one float of padding keep sample 0 on a 16-byte boundary.
constexpr int headroom = 4;

[[noreturn]] void refuse(const std::string& why)
{
    throw std::invalid_argument("CFastResample::process: " + why);
}
} // namespace

// Mode 1 picks the Hermite weights, any other value the plain cubic. init() later replaces
// maxBlock and makes the buffers.
CFastResample::CFastResample(int channels, int maxBlock, int mode)
    : numChannels(channels), maxBlockSize(maxBlock), hermite(mode == 1)
{
    initVectorDispatch(-1);
}

CFastResample::~CFastResample()
{
    release();
}

void CFastResample::release() noexcept
{
    if (channelBuffers == nullptr)
        return;
    // The stored pointers lie headroom floats inside their allocations, so the offset is taken
    // back before freeing.
    for (int c = 0; c < numChannels; ++c)
        if (channelBuffers[c] != nullptr)
            freeAligned(channelBuffers[c] - headroom);
    freeAligned(channelBuffers);
    channelBuffers = nullptr;
}

int CFastResample::init(int maxBlock)
{
    // Refused arguments return before release(), which leaves earlier buffers and the position
    // usable.
    if (numChannels < 1 || maxBlock < 1 || maxBlock > (1 << 28))
        return vectorLibInvalidArgument;
    release();
    maxBlockSize = maxBlock;

    const std::size_t bytes = (static_cast<std::size_t>(maxBlockSize) + headroom) * sizeof(float);
    channelBuffers = static_cast<float**>(allocateAligned(numChannels * sizeof(float*), 16));
    // Null entries tell release() which channels have no buffer yet if an allocation below throws.
    for (int c = 0; c < numChannels; ++c)
        channelBuffers[c] = nullptr;
    try
    {
        for (int c = 0; c < numChannels; ++c)
        {
            float* block = static_cast<float*>(allocateAligned(bytes, 32));
            std::memset(block, 0, bytes);
            channelBuffers[c] = block + headroom;
        }
    }
    catch (...)
    {
        release();
        throw;
    }
    position = 0.0;
    integerPosition = 0;
    fraction = 0.f;
    return vectorLibOk;
}

int CFastResample::getNumOutputSamples(int inputSamples, float step) const
{
    // Gives 0 where process() would throw for a bad step; the negated comparison also catches NaN.
    if (!(step > 0.f) || !std::isfinite(step) || inputSamples <= 0)
        return 0;
    // The same position arithmetic as process(), so the count matches exactly.
    double p = position;
    int ip = integerPosition;
    int count = 0;
    while (ip < inputSamples)
    {
        ++count;
        p = static_cast<double>(step) + p;
        ip = static_cast<int>(p);
    }
    return count;
}

int CFastResample::process(const float* const* input, int inputSamples, float* const* output,
                           float step)
{
    if (channelBuffers == nullptr)
        refuse("the instance has not been initialised");
    if (inputSamples < 0 || inputSamples > maxBlockSize)
        refuse(std::to_string(inputSamples) + " input samples exceed the largest block of " +
               std::to_string(maxBlockSize));
    if (!(step > 0.f) || !std::isfinite(step))
        refuse("the step must be positive and finite");
    if (inputSamples > 0 && (input == nullptr || output == nullptr))
        refuse("null channel array");
    for (int c = 0; inputSamples > 0 && c < numChannels; ++c)
        if (input[c] == nullptr || output[c] == nullptr)
            refuse("null channel pointer");

    // The input is copied in full before any output is written, so both may share arrays. The new
    // samples start at index 0, with the history at -3 to -1.
    for (int c = 0; c < numChannels; ++c)
        if (inputSamples > 0)
            std::memcpy(channelBuffers[c], input[c],
                        static_cast<std::size_t>(inputSamples) * sizeof(float));

    int produced = 0;
    while (integerPosition < inputSamples)
    {
        const int i = integerPosition;
        const float c = fraction;
        const float c2 = c * c;
        const float c3 = c2 * c;
        // The weights depend only on the position, so all channels share them.
        if (hermite)
        {
            const float h00 = (2.f * c3 - 3.f * c2) + 1.f;
            const float h10 = (c3 - 2.f * c2) + c;
            const float h11 = c3 - c2;
            const float h01 = 3.f * c2 - 2.f * c3;
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const float* x = channelBuffers[ch] + i;
                // The output lies between y1 and y2, so with fraction 0 position i yields the
                // sample at i - 2.
                const float y0 = x[-3], y1 = x[-2], y2 = x[-1], y3 = x[0];
                // m0 and m1 are the slopes at y1 and y2, half the difference of their neighbours:
                // y0 = 1 and y2 = 5 give m0 = 2.
                const float m0 = ((y1 - y0 + y2) - y1) * 0.5f;
                const float m1 = ((y2 - y1 + y3) - y2) * 0.5f;
                output[ch][produced] = ((y1 * h00 + m0 * h10) + m1 * h11) + y2 * h01;
            }
        }
        else
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const float* x = channelBuffers[ch] + i;
                const float y0 = x[-3], y1 = x[-2], y2 = x[-1], y3 = x[0];
                // The polynomial gives y1 at c = 0 and y2 at c = 1, so neighbouring segments join.
                const float a0 = ((y3 - y2) - y0) + y1;
                const float a1 = (y0 - y1) - a0;
                const float a2 = y2 - y0;
                const float a3 = y1;
                output[ch][produced] = ((a0 * c * c2 + a1 * c2) + a2 * c) + a3;
            }
        }
        ++produced;
        position = static_cast<double>(step) + position;
        integerPosition = static_cast<int>(position);
        fraction = static_cast<float>(position - integerPosition);
    }

    // At a step of 4.3537, 1024 samples end at about 1027.48, so the next block starts at 3.48.
    // fraction stays right because a whole number is taken off.
    position = position - inputSamples;
    // The last three samples become the history; for a block shorter than three
    // the older history samples shift along (the ranges overlap).
    for (int ch = 0; ch < numChannels; ++ch)
        std::memmove(channelBuffers[ch] - 3, channelBuffers[ch] + inputSamples - 3,
                     3 * sizeof(float));
    integerPosition = static_cast<int>(position);
    return produced;
}
