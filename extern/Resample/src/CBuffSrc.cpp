/*
 * Queues float samples per channel so that a reader can take overlapping frames from input that
 * arrives in blocks of another size. setInput() keeps just the pointers to the caller's block;
 * read() copies from the rings first and then from that block without consuming, advance()
 * consumes in the same order, and flush() copies the unread rest into the rings. The caller's
 * block must therefore stay valid until a flush, a successful setInput() or a reset lets go of it.
 * init() must succeed before input is accepted, and the channels share one fill level.
 */
#include "Resample/CBuffSrc.h"

#include "VectorFft/AlignedMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// 100 gives 128 and 16384 stays as it is. init() caps the request at 2^30, so the shift cannot
// overflow.
int powerOfTwoAtLeast(int n)
{
    int length = 1;
    while (length < n)
        length <<= 1;
    return length;
}

// Copies count samples from a ring starting at index, wrapping at its end.
void copyFromRing(const float* data, int length, int index, float* out, int count)
{
    // With length 64, index 40 and count 40, the first copy takes 24 samples and the second takes
    // 16 from the ring's start. count must not exceed length.
    const int first = std::min(count, length - index);
    std::memcpy(out, data + index, static_cast<std::size_t>(first) * sizeof(float));
    if (count > first)
        std::memcpy(out + first, data, static_cast<std::size_t>(count - first) * sizeof(float));
}

void copyToRing(float* data, int length, int index, const float* in, int count)
{
    const int first = std::min(count, length - index);
    std::memcpy(data + index, in, static_cast<std::size_t>(first) * sizeof(float));
    if (count > first)
        std::memcpy(data, in + first, static_cast<std::size_t>(count - first) * sizeof(float));
}
} // namespace

CBuffSrc::~CBuffSrc()
{
    releaseAll();
}

void CBuffSrc::releaseAll() noexcept
{
    if (rings != nullptr)
    {
        for (int c = 0; c < numChannels; ++c)
            freeAligned(rings[c].data);
        freeAligned(rings);
        rings = nullptr;
    }
    freeAligned(pendingChannels);
    pendingChannels = nullptr;
    pendingRead = 0;
    pendingFrames = 0;
    numChannels = 0;
    capacity = 0;
}

void CBuffSrc::forgetPending() noexcept
{
    if (pendingChannels != nullptr)
        std::fill(pendingChannels, pendingChannels + numChannels, nullptr);
    pendingRead = 0;
    pendingFrames = 0;
}

bool CBuffSrc::init(int channels, int requestedCapacity, int initialFill, bool clear)
{
    if (channels < 1 || requestedCapacity < 1 || requestedCapacity > (1 << 30) || initialFill < 0 ||
        initialFill > requestedCapacity)
        return false;

    // The same channels and capacity reuse the memory; without clear, an initial fill then exposes
    // what the rings held before.
    if (rings == nullptr || channels != numChannels || requestedCapacity != capacity)
    {
        releaseAll();
        const int length = powerOfTwoAtLeast(requestedCapacity);
        try
        {
            pendingChannels =
                static_cast<const float**>(allocateAligned(channels * sizeof(const float*), 16));
            std::fill(pendingChannels, pendingChannels + channels, nullptr);
            void* ringMemory = allocateAligned(channels * sizeof(Ring), 16);
            rings = static_cast<Ring*>(ringMemory);
            for (int c = 0; c < channels; ++c)
                new (&rings[c]) Ring();
            // Set before the sample memory is allocated, so that releaseAll() in the catch block
            // reaches each ring if an allocation throws.
            numChannels = channels;
            for (int c = 0; c < channels; ++c)
            {
                const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(float);
                rings[c].data = static_cast<float*>(allocateAligned(bytes, 32));
                // Zeroed even without clear: an initial fill must never show
                // memory nobody wrote.
                std::memset(rings[c].data, 0, bytes);
                rings[c].length = length;
                // As length is a power of two, index & mask wraps like a modulo: 130 & 127 is 2.
                rings[c].mask = length - 1;
            }
        }
        catch (...)
        {
            releaseAll();
            throw;
        }
        // The limit is the requested size, not the rounded one: a request of 100 gets 128 slots,
        // but flush() refuses to go beyond 100.
        capacity = requestedCapacity;
    }

    forgetPending();
    for (int c = 0; c < numChannels; ++c)
    {
        Ring& ring = rings[c];
        if (clear)
            std::memset(ring.data, 0, static_cast<std::size_t>(ring.length) * sizeof(float));
        ring.readIndex = 0;
        ring.count = initialFill;
    }
    return true;
}

int CBuffSrc::getNumQueued() const noexcept
{
    // Channel 0 speaks for the others, since the counts change by the same amount in each channel.
    return rings != nullptr ? rings[0].count : 0;
}

int CBuffSrc::getNumAvailable() const noexcept
{
    return getNumQueued() + (pendingFrames - pendingRead);
}

bool CBuffSrc::setInput(const float* const* channels, int frames)
{
    if (channels == nullptr || frames < 0 || rings == nullptr)
        return false;
    // Checked before the flush, so a refused call leaves the old block and the rings as they were.
    // An empty block may have null channels.
    for (int c = 0; frames > 0 && c < numChannels; ++c)
        if (channels[c] == nullptr)
            return false;
    // A refused flush keeps the old block pending: dropping its rest here would
    // lose samples without a word.
    if (!flush())
        return false;
    std::copy(channels, channels + numChannels, pendingChannels);
    pendingRead = 0;
    pendingFrames = frames;
    return true;
}

bool CBuffSrc::read(float* const* output, int n) const
{
    if (n < 0 || (n > 0 && output == nullptr))
        return false;
    const int inRings = getNumQueued();
    const int inBlock = pendingFrames - pendingRead;
    const int a = std::min(n, inRings);
    const int b = std::min(inBlock, n - a);
    // Too few samples refuse the whole read before anything is written.
    if (a + b != n)
        return false;
    for (int c = 0; c < numChannels; ++c)
    {
        if (a > 0)
            copyFromRing(rings[c].data, rings[c].length, rings[c].readIndex, output[c], a);
        if (b > 0)
            std::memcpy(output[c] + a, pendingChannels[c] + pendingRead,
                        static_cast<std::size_t>(b) * sizeof(float));
    }
    return true;
}

bool CBuffSrc::advance(int n)
{
    if (n < 0 || n > getNumAvailable())
        return false;
    const int fromRings = std::min(n, getNumQueued());
    for (int c = 0; c < numChannels; ++c)
    {
        rings[c].readIndex = (rings[c].readIndex + fromRings) & rings[c].mask;
        rings[c].count -= fromRings;
    }
    // With 40 queued and n = 70, the rings give 40 and the block's read position moves by 30.
    pendingRead += n - fromRings;
    return true;
}

int CBuffSrc::readAll(float* const* output)
{
    const int n = getNumQueued();
    if (n == 0 || !read(output, n))
        return 0;
    // read() takes the rings first, so exactly the rings' samples were copied.
    advance(n);
    return n;
}

bool CBuffSrc::flush()
{
    // Comes before the check of the rings, so a queue without rings flushes successfully.
    if (pendingFrames == 0)
    {
        forgetPending();
        return true;
    }
    if (rings == nullptr)
        return false;
    const int rest = pendingFrames - pendingRead;
    if (static_cast<long long>(getNumQueued()) + rest > capacity)
        return false;
    for (int c = 0; rest > 0 && c < numChannels; ++c)
    {
        Ring& ring = rings[c];
        // The slot after the newest sample. A full ring and an empty one both give readIndex here;
        // count tells them apart.
        const int writeIndex = (ring.readIndex + ring.count) & ring.mask;
        copyToRing(ring.data, ring.length, writeIndex, pendingChannels[c] + pendingRead, rest);
        ring.count += rest;
    }
    forgetPending();
    return true;
}

bool CBuffSrc::reset(bool freeAll)
{
    // Without freeAll the memory, channel count and capacity survive, so input is accepted again
    // at once.
    forgetPending();
    if (freeAll)
    {
        releaseAll();
        return true;
    }
    for (int c = 0; rings != nullptr && c < numChannels; ++c)
    {
        rings[c].readIndex = 0;
        rings[c].count = 0;
        std::memset(rings[c].data, 0, static_cast<std::size_t>(rings[c].length) * sizeof(float));
    }
    return true;
}
