#pragma once

#include "Algorithms/ComplexVectorView.h"
#include "Algorithms/VectorView.h"

#include <cassert>
#include <cstdint>
#include <type_traits>

namespace orvale
{

template <typename T, typename Layout = ComplexInterleavedLayout>
class ComplexAudioBlockView;

/** A non-owning view of multichannel complex spectra: one pointer per channel
    (to the channel's complex element 0), the bins per channel in this view,
    the bins each channel holds (binCapacity) and the first bin of the view.

    A narrower view (fewer bins) shares the storage: it keeps binCapacity and
    only changes numBins.

    @code
    ComplexAudioBlockView<float> full = spectra;                 // 2049 bins
    ComplexAudioBlockView<float> half = full.withNumBins (513);  // bins 0 .. 512
    ComplexVectorView<float> channel0 = half.getChannel (0);
    @endcode
*/
template <typename T>
class ComplexAudioBlockView<T, ComplexInterleavedLayout>
{
public:
    ComplexAudioBlockView() noexcept = default;

    /** A view of numChannels channels, each holding (and showing) bins elements. */
    ComplexAudioBlockView(T* const* channels, std::uint64_t numChannels,
                          std::uint64_t bins) noexcept
        : channelPointers(channels, numChannels), numBins(bins), binCapacity(bins)
    {
    }

    /** A view of float converts to a view of const float. */
    template <typename U,
              typename = std::enable_if_t<!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>>>
    ComplexAudioBlockView(const ComplexAudioBlockView<U, ComplexInterleavedLayout>& other) noexcept
        : channelPointers(other.getChannelPointers()), numBins(other.getNumBins()),
          binCapacity(other.getBinCapacity()), startBin(other.getStartBin())
    {
    }

    ComplexAudioBlockView(const ComplexAudioBlockView&) noexcept = default;
    ComplexAudioBlockView& operator=(const ComplexAudioBlockView&) noexcept = default;
    virtual ~ComplexAudioBlockView() = default;

    /** Number of channels. */
    std::uint64_t getNumChannels() const noexcept { return channelPointers.size(); }

    /** Bins per channel in this view. */
    std::uint64_t getNumBins() const noexcept { return numBins; }

    /** Bins each channel holds. */
    std::uint64_t getBinCapacity() const noexcept { return binCapacity; }

    /** First bin of the view. */
    std::uint64_t getStartBin() const noexcept { return startBin; }

    /** The channel pointers, each to the channel's complex element 0. */
    VectorView<T* const> getChannelPointers() const noexcept { return channelPointers; }

    /** Channel c as a complex vector view of this view's bins. */
    ComplexVectorView<T, ComplexInterleavedLayout> getChannel(std::uint64_t c) const noexcept
    {
        assert(c < getNumChannels());
        return ComplexVectorView<T, ComplexInterleavedLayout>(channelPointers[c], binCapacity,
                                                              startBin, numBins);
    }

    /** The same storage seen with fewer (or as many) bins per channel. */
    ComplexAudioBlockView withNumBins(std::uint64_t bins) const noexcept
    {
        assert(startBin + bins <= binCapacity);
        ComplexAudioBlockView narrower(*this);
        narrower.numBins = bins;
        return narrower;
    }

protected:
    VectorView<T* const> channelPointers; ///< one pointer per channel
    std::uint64_t numBins = 0;            ///< bins per channel in this view
    std::uint64_t binCapacity = 0;        ///< bins each channel holds
    std::uint64_t startBin = 0;           ///< first bin of the view
};

} // namespace orvale
