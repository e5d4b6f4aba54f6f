#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/AudioBlockView.h"
#include "Algorithms/Precondition.h"
#include "Algorithms/ViewOperations.h"

#include <cstdint>

namespace orvale
{

/** Turns a stream of hops (short blocks) into overlapping analysis blocks.

    Each hop moves the current block hopSize samples towards its start and
    fills its last hopSize samples; the whole block is then the output. The
    block starts as zeros, so the first outputs begin with silence. Copies
    carry the whole state (block and counters), which is how an owner saves
    and restores it.

    @code
    Hopping hopping;
    hopping.prepare ({ 4096, 441, 1 });
    hopping.process (hop, frame);   // hop: 1 x 441, frame: 1 x 4096
    @endcode
*/
class Hopping
{
public:
    struct PrepareParameters
    {
        std::uint64_t blockSize = 0;   ///< samples per output block
        std::uint64_t hopSize = 0;     ///< new samples per output block
        std::uint64_t numChannels = 0; ///< channels of hops and blocks
    };

    /** Checks the sizes, then starts over with a block of zeros and a hop
        count of 0. Throws std::runtime_error ("Cannot prepare, ...") for bad
        sizes (nothing changed) and std::bad_alloc (left unprepared). */
    void prepare(const PrepareParameters& prepareParameters)
    {
        ORV_PREPARE_CHECK(prepareParameters.blockSize > 0);
        ORV_PREPARE_CHECK(prepareParameters.hopSize > 0);
        ORV_PREPARE_CHECK(prepareParameters.hopSize <= prepareParameters.blockSize);
        ORV_PREPARE_CHECK(prepareParameters.numChannels > 0);

        // Unprepared sizes while the block is being allocated, so that an
        // allocation failure cannot leave sizes that promise a block.
        blockSize = SampleCount{0};
        hopSize = SampleCount{0};
        numChannels = ChannelCount{0};
        block.resize(prepareParameters.numChannels, prepareParameters.blockSize);
        block.clear();
        blockSize = SampleCount{prepareParameters.blockSize};
        hopSize = SampleCount{prepareParameters.hopSize};
        numChannels = ChannelCount{prepareParameters.numChannels};
        hopCount = 0;
    }

    /** Appends inputHop (numChannels x hopSize) to the block and copies the
        block to outputBlock (numChannels x blockSize). Throws
        std::runtime_error ("Cannot process, ...") for other shapes, before
        any sample moves. */
    void process(AudioBlockView<const float> inputHop, AudioBlockView<float> outputBlock)
    {
        // clang-format off
        ORV_PROCESS_CHECK(inputHop.hasDimensions (numChannels, hopSize));
        ORV_PROCESS_CHECK(outputBlock.hasDimensions (numChannels, blockSize));
        // clang-format on

        for (std::uint64_t c = 0; c < numChannels.value; ++c)
        {
            orvale::pushBack(block.getChannel(c), inputHop.getChannel(c));
            orvale::copy(outputBlock.getChannel(c), block.getChannel(c));
        }
        ++hopCount;
    }

    /** Sets the block to zeros and the hop count to 0, keeping the sizes. */
    void reset() noexcept
    {
        block.clear();
        hopCount = 0;
    }

    /** Hops processed since prepare (or since the owner last set it). */
    std::uint64_t getHopCount() const noexcept { return hopCount; }
    void setHopCount(std::uint64_t count) noexcept { hopCount = count; }

    std::uint64_t getBlockSize() const noexcept { return blockSize.value; }
    std::uint64_t getHopSize() const noexcept { return hopSize.value; }
    std::uint64_t getNumChannels() const noexcept { return numChannels.value; }

    /** The current analysis block (numChannels x blockSize). */
    const AudioBlock<float>& getBlock() const noexcept { return block; }

private:
    AudioBlock<float> block;
    SampleCount blockSize{0};
    SampleCount hopSize{0};
    ChannelCount numChannels{0};
    std::uint64_t hopCount = 0;
};

} // namespace orvale
