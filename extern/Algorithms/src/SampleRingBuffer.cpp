/*
 * Passes samples between a writer and a reader whose block sizes may differ, using a ring with one
 * read and one write index. prepare allocates the ring and sets the starting latency; write and
 * read then check the room or the fill level, copy in one or two pieces, and advance their own
 * index. Equal indices mean empty, so a ring of length L holds at most L - 1 samples.
 */
#include "Algorithms/SampleRingBuffer.h"

#include "Algorithms/ViewOperations.h"

#include <stdexcept>

namespace orvale
{

void SampleRingBuffer::prepare(std::uint64_t numChannels, std::uint64_t newBufferLength,
                               std::uint64_t initialLatency)
{
    // Indices of a longer earlier ring must never survive into a shorter one,
    // whichever step below fails.
    readIndex = 0;
    writeIndex = 0;
    // While the length is 0 the ring counts as not prepared, which is the state a throwing resize
    // leaves behind.
    bufferLength = 0;
    buffer.resize(numChannels, newBufferLength);
    bufferLength = newBufferLength;
    setInitialLatency(initialLatency);
}

void SampleRingBuffer::setInitialLatency(std::uint64_t initialLatency)
{
    if (bufferLength == 0)
        throw std::runtime_error("instance is not initialized");
    if (initialLatency >= bufferLength)
        throw std::runtime_error("initialLatency must be less than bufferLength");

    readIndex = 0;
    writeIndex = static_cast<std::int64_t>(initialLatency);
    // The first initialLatency samples read are these zeros.
    for (std::uint64_t c = 0; c < buffer.getNumChannels(); ++c)
        orvale::clear(buffer.getChannel(c).getSubView(0, initialLatency));
}

std::uint64_t SampleRingBuffer::getNumAvailable() const noexcept
{
    // With length 8, write index 2 and read index 6, the difference is -4 and 4 samples are held.
    std::int64_t held = writeIndex - readIndex;
    if (held < 0)
        held += static_cast<std::int64_t>(bufferLength);
    return static_cast<std::uint64_t>(held);
}

void SampleRingBuffer::requireOneChannel() const
{
    if (buffer.getNumChannels() != 1)
        throw std::runtime_error(
            "Instance was initialized with more than one channel. You need to provide multi-mono "
            "data.");
}

void SampleRingBuffer::write(VectorView<const float> input)
{
    const std::uint64_t n = input.size();
    requireOneChannel();
    const std::uint64_t capacity = bufferLength > 0 ? bufferLength - 1 : 0;
    if (capacity - getNumAvailable() < n)
        throw std::runtime_error("Block is too big to copy it to the buffer.");
    // Returning here also keeps a ring of length 0 away from the modulo below.
    if (n == 0)
        return;

    const VectorView<float> ring = buffer.getChannel(0);
    const auto start = static_cast<std::uint64_t>(writeIndex);
    // With length 8, start 6 and n = 4, two samples go to the end, two to the front, and the index
    // becomes 10 % 8 = 2. A block that ends exactly at the end takes the single copy, and the
    // modulo brings the index back to 0.
    if (start + n > bufferLength)
    {
        const std::uint64_t toEnd = bufferLength - start;
        orvale::copy(ring.getSubView(start, toEnd), input.getSubView(0, toEnd));
        orvale::copy(ring.getSubView(0, n - toEnd), input.getSubView(toEnd, n - toEnd));
    }
    else
    {
        orvale::copy(ring.getSubView(start, n), input);
    }
    writeIndex = static_cast<std::int64_t>((start + n) % bufferLength);
}

void SampleRingBuffer::read(VectorView<float> output)
{
    const std::uint64_t n = output.size();
    requireOneChannel();
    if (getNumAvailable() < n)
        throw std::runtime_error("Not enough samples to fill the block.");
    if (n == 0)
        return;

    const VectorView<const float> ring = buffer.getChannel(0);
    const auto start = static_cast<std::uint64_t>(readIndex);
    // Splits at the ring's end in the same way as write, so samples come out in the order they
    // went in.
    if (start + n > bufferLength)
    {
        const std::uint64_t toEnd = bufferLength - start;
        orvale::copy(output.getSubView(0, toEnd), ring.getSubView(start, toEnd));
        orvale::copy(output.getSubView(toEnd, n - toEnd), ring.getSubView(0, n - toEnd));
    }
    else
    {
        orvale::copy(output, ring.getSubView(start, n));
    }
    readIndex = static_cast<std::int64_t>((start + n) % bufferLength);
}

} // namespace orvale
