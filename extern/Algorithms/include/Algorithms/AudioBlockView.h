#pragma once

#include "Algorithms/VectorView.h"
#include "Algorithms/ViewOperations.h"

#include <cassert>
#include <cstdint>
#include <type_traits>

namespace orvale
{

/** A channel count, kept apart from sample counts so that the two cannot be
    swapped in a shape check. */
struct ChannelCount
{
    constexpr explicit ChannelCount(std::uint64_t count) noexcept : value(count) {}
    std::uint64_t value;
};

/** A count of samples per channel. */
struct SampleCount
{
    constexpr explicit SampleCount(std::uint64_t count) noexcept : value(count) {}
    std::uint64_t value;
};

/** A non-owning view of a multichannel block: one pointer per channel, the
    number of samples per channel and a start sample added to every channel
    pointer (sample s of channel c is element startSample + s of channel c).

    A view made from a single channel pointer keeps that pointer in a slot of
    its own. Copying such a view re-points the copy at the copy's own slot, so
    a copy is independent of the view it was taken from.

    @code
    const float* channels[] = { left, right };
    AudioBlockView<const float> block (channels, 2, 1024);
    VectorView<const float> right = block.getChannel (1);
    @endcode
*/
template <typename T>
class AudioBlockView
{
public:
    AudioBlockView() noexcept = default;

    /** A view of numChannels channels of numSamples samples from sample 0. */
    AudioBlockView(T* const* channels, std::uint64_t numChannels, std::uint64_t samples) noexcept
        : channelPointers(channels, numChannels), numSamples(samples)
    {
    }

    /** A one-channel view of samples samples from channel. */
    AudioBlockView(T* channel, std::uint64_t samples) noexcept
        : singleChannel(channel), channelPointers(&singleChannel, 1), numSamples(samples)
    {
    }

    AudioBlockView(const AudioBlockView& other) noexcept { assignFrom(other); }

    /** A view of float converts to a view of const float. */
    template <typename U,
              typename = std::enable_if_t<!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>>>
    AudioBlockView(const AudioBlockView<U>& other) noexcept
    {
        assignFrom(other);
    }

    AudioBlockView& operator=(const AudioBlockView& other) noexcept
    {
        if (this != &other)
            assignFrom(other);
        return *this;
    }

    virtual ~AudioBlockView() = default;

    /** Number of channels. */
    std::uint64_t getNumChannels() const noexcept { return channelPointers.size(); }

    /** Samples per channel in this view. */
    std::uint64_t getNumSamples() const noexcept { return numSamples; }

    /** Offset of sample 0 of this view from every channel pointer. */
    std::uint64_t getStartSample() const noexcept { return startSample; }

    /** True when the view has exactly these channel and sample counts. */
    bool hasDimensions(ChannelCount channels, SampleCount samples) const noexcept
    {
        return getNumChannels() == channels.value && numSamples == samples.value;
    }

    /** The samples of channel c in this view. */
    VectorView<T> getChannel(std::uint64_t c) const noexcept
    {
        assert(c < getNumChannels());
        return VectorView<T>(channelPointers[c] + startSample, numSamples);
    }

    /** The channel pointers, each to the channel's sample 0 (before startSample). */
    VectorView<T* const> getChannelPointers() const noexcept { return channelPointers; }

    /** The view of count samples from sample first of this view, on all channels. */
    AudioBlockView getSubBlock(std::uint64_t first, std::uint64_t count) const noexcept
    {
        assert(first <= numSamples && count <= numSamples - first);
        AudioBlockView sub(*this);
        sub.startSample = startSample + first;
        sub.numSamples = count;
        return sub;
    }

    /** Sets every sample of the view to 0.0. */
    void clear() const noexcept
    {
        for (std::uint64_t c = 0; c < getNumChannels(); ++c)
            orvale::clear(getChannel(c));
    }

protected:
    template <typename U>
    friend class AudioBlockView;

    template <typename U>
    void assignFrom(const AudioBlockView<U>& other) noexcept
    {
        singleChannel = other.singleChannel;
        if (other.channelPointers.data() == &other.singleChannel)
            channelPointers = VectorView<T* const>(&singleChannel, 1);
        else
            channelPointers = other.channelPointers;
        numSamples = other.numSamples;
        startSample = other.startSample;
    }

    T* singleChannel = nullptr;           ///< the pointer of a one-channel view, else null
    VectorView<T* const> channelPointers; ///< one pointer per channel
    std::uint64_t numSamples = 0;         ///< samples per channel in this view
    std::uint64_t startSample = 0;        ///< offset added to every channel pointer
};

} // namespace orvale
