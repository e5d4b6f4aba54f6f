#pragma once

#include "Algorithms/AudioBlockView.h"
#include "Algorithms/Vector.h"

#include <cstdint>
#include <new>
#include <utility>

namespace orvale
{

/** An owning multichannel block: all samples in one channel-major run
    (channel c occupies samples c x numSamples up to (c + 1) x numSamples - 1)
    and the table of channel pointers that the view fields describe.

    Copies are deep; moves hand the storage over and leave the source empty.

    @code
    AudioBlock<float> block;
    block.resize (2, 4096);
    block.clear();   // resize does not initialise the samples
    @endcode
*/
template <typename T>
class AudioBlock : public AudioBlockView<T>
{
public:
    AudioBlock() noexcept = default;

    /** A block of numChannels x numSamples samples, as resize. */
    AudioBlock(std::uint64_t numChannels, std::uint64_t samples) { resize(numChannels, samples); }

    AudioBlock(const AudioBlock& other) : AudioBlockView<T>(), storage(), channelTable()
    {
        copyFrom(other);
    }

    AudioBlock(AudioBlock&& other) noexcept
        : AudioBlockView<T>(), storage(std::move(other.storage)),
          channelTable(std::move(other.channelTable))
    {
        describeStorage(other.numSamples);
        other.describeStorage(0);
    }

    AudioBlock& operator=(const AudioBlock& other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }

    AudioBlock& operator=(AudioBlock&& other) noexcept
    {
        if (this != &other)
        {
            storage = std::move(other.storage);
            channelTable = std::move(other.channelTable);
            describeStorage(other.numSamples);
            other.describeStorage(0);
        }
        return *this;
    }

    ~AudioBlock() override = default;

    /** Makes the block hold numChannels channels of samples samples each. The
        storage (with its samples) is kept when the total is unchanged; new
        samples are not initialised. With 0 samples every channel pointer is
        null. Throws std::bad_alloc, leaving the block empty. */
    void resize(std::uint64_t numChannels, std::uint64_t samples)
    {
        try
        {
            if (samples != 0 && numChannels > UINT64_MAX / samples)
                throw std::bad_alloc();
            storage.resize(numChannels * samples);
            channelTable.resize(numChannels);
        }
        catch (...)
        {
            storage.resize(0);
            channelTable.resize(0);
            describeStorage(0);
            throw;
        }
        describeStorage(samples);
    }

private:
    void copyFrom(const AudioBlock& other)
    {
        resize(other.getNumChannels(), other.numSamples);
        std::copy(other.storage.begin(), other.storage.end(), storage.begin());
    }

    /** Points the table and the view fields at the owned storage. */
    void describeStorage(std::uint64_t samples) noexcept
    {
        const std::uint64_t numChannels = channelTable.size();
        for (std::uint64_t c = 0; c < numChannels; ++c)
            channelTable[c] = samples == 0 ? nullptr : storage.data() + c * samples;
        this->singleChannel = nullptr;
        this->channelPointers = VectorView<T* const>(channelTable.data(), numChannels);
        this->numSamples = samples;
        this->startSample = 0;
    }

    Vector<T> storage;
    Vector<T*> channelTable;
};

} // namespace orvale
