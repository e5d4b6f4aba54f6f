#pragma once

#include "Algorithms/ComplexAudioBlockView.h"
#include "Algorithms/ComplexVector.h"
#include "Algorithms/Vector.h"

#include <cstdint>
#include <utility>

namespace orvale
{

template <typename T, typename Layout = ComplexInterleavedLayout>
class ComplexAudioBlock;

/** Owning multichannel complex spectra: one owned complex vector per channel
    and the table of channel pointers that the view fields describe.

    Copies are deep; moves hand the storage over and leave the source empty.

    @code
    ComplexAudioBlock<float> spectra;
    spectra.resize (1, 2049);      // room for a 4096-point transform
    fft.process (frame, spectra.withNumBins (513));
    @endcode
*/
template <>
class ComplexAudioBlock<float, ComplexInterleavedLayout>
    : public ComplexAudioBlockView<float, ComplexInterleavedLayout>
{
public:
    ComplexAudioBlock() noexcept = default;

    /** A block of numChannels channels of bins elements, as resize. */
    ComplexAudioBlock(std::uint64_t numChannels, std::uint64_t bins) { resize(numChannels, bins); }

    ComplexAudioBlock(const ComplexAudioBlock& other) : ComplexAudioBlockView() { copyFrom(other); }

    ComplexAudioBlock(ComplexAudioBlock&& other) noexcept
        : ComplexAudioBlockView(), channels(std::move(other.channels)),
          channelTable(std::move(other.channelTable))
    {
        describeStorage();
        other.describeStorage();
    }

    ComplexAudioBlock& operator=(const ComplexAudioBlock& other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }

    ComplexAudioBlock& operator=(ComplexAudioBlock&& other) noexcept
    {
        if (this != &other)
        {
            channels = std::move(other.channels);
            channelTable = std::move(other.channelTable);
            describeStorage();
            other.describeStorage();
        }
        return *this;
    }

    ~ComplexAudioBlock() override = default;

    /** Makes the block hold numChannels channels of bins uninitialised
        elements; channel storage of an unchanged size is kept. (0, 0) empties
        the block. Throws std::bad_alloc, leaving the block empty. */
    void resize(std::uint64_t numChannels, std::uint64_t bins)
    {
        try
        {
            channels.resize(numChannels);
            channelTable.resize(numChannels);
            for (std::uint64_t c = 0; c < numChannels; ++c)
                channels[c].resize(bins);
        }
        catch (...)
        {
            channels.resize(0);
            channelTable.resize(0);
            describeStorage();
            throw;
        }
        describeStorage();
    }

private:
    void copyFrom(const ComplexAudioBlock& other)
    {
        try
        {
            channels = other.channels;
            channelTable.resize(channels.size());
        }
        catch (...)
        {
            channels.resize(0);
            channelTable.resize(0);
            describeStorage();
            throw;
        }
        describeStorage();
    }

    /** Points the table and the view fields at the owned channels. */
    void describeStorage() noexcept
    {
        const std::uint64_t numChannels = channels.size();
        const std::uint64_t bins = numChannels > 0 ? channels[0].getNumBins() : 0;
        for (std::uint64_t c = 0; c < numChannels; ++c)
            channelTable[c] = channels[c].getData() + 2 * channels[c].getOffset();
        channelPointers = VectorView<float* const>(channelTable.data(), numChannels);
        numBins = bins;
        binCapacity = bins;
        startBin = 0;
    }

    Vector<ComplexVector<float, ComplexInterleavedLayout>> channels;
    Vector<float*> channelTable;
};

} // namespace orvale
