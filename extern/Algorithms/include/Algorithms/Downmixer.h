#pragma once

#include "Algorithms/AudioBlockView.h"
#include "Algorithms/Precondition.h"
#include "Algorithms/VectorView.h"
#include "Algorithms/ViewOperations.h"

#include <cstdint>

namespace orvale
{

/** Turns a multichannel block into its mono mean. Stateless.

    @code
    Downmixer downmixer;
    downmixer.process (stereoBlock, mono);   // mono.size() == stereoBlock.getNumSamples()
    @endcode
*/
class Downmixer
{
public:
    /** outputBlock[i] = mean over the channels of inputBlock at sample i. Throws
        std::runtime_error ("Cannot process, ...") for an input without channels
        or an output of another length. */
    void process(AudioBlockView<const float> inputBlock, VectorView<float> outputBlock) const
    {
        ORV_PROCESS_CHECK(inputBlock.getNumChannels() >= 1);
        ORV_PROCESS_CHECK(inputBlock.getNumSamples() == outputBlock.size());

        const std::uint64_t numChannels = inputBlock.getNumChannels();
        orvale::copy(outputBlock, inputBlock.getChannel(0));
        for (std::uint64_t c = 1; c < numChannels; ++c)
            orvale::add(outputBlock, inputBlock.getChannel(c));
        orvale::multiply(outputBlock, 1.0f / static_cast<float>(numChannels));
    }
};

} // namespace orvale
