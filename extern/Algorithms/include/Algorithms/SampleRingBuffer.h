#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/VectorView.h"

#include <cstdint>

namespace orvale
{

/** A mono first-in-first-out buffer of samples that starts with a number of
    silent samples (its initial latency). It decouples a producer of variable
    block sizes from a consumer of fixed ones.

    One slot always stays empty, so a ring of length L holds at most L - 1
    samples and equal indices mean empty. The object is plain data: a copy
    carries the whole state (indices and samples), which is how an owner saves
    and restores it. Failures throw std::runtime_error before any index
    changes.

    @code
    SampleRingBuffer ring;
    ring.prepare (1, 1024 + 441, 157);   // holds 157 zeros
    ring.write (resampled);
    while (ring.getNumAvailable() >= 441)
        ring.read (hop);
    @endcode
*/
class SampleRingBuffer
{
public:
    /** Sizes the ring to numChannels x bufferLength samples and empties it
        into initialLatency zeros (see setInitialLatency). A ring of length 0
        stays unprepared; after a refused latency the ring is prepared and
        empty. Throws std::bad_alloc, leaving it unprepared. */
    void prepare(std::uint64_t numChannels, std::uint64_t bufferLength,
                 std::uint64_t initialLatency);

    /** Empties the ring and fills it with initialLatency zeros. Throws
        "instance is not initialized" before prepare and "initialLatency must
        be less than bufferLength" for a latency that does not fit. */
    void setInitialLatency(std::uint64_t initialLatency);

    /** Samples held. */
    std::uint64_t getNumAvailable() const noexcept;

    /** Appends all samples of input. Throws for a ring of other than one
        channel and when the samples do not fit. */
    void write(VectorView<const float> input);

    /** Removes output.size() samples into output. Throws for a ring of other
        than one channel and when fewer samples are held. */
    void read(VectorView<float> output);

    /** Ring length in samples; 0 until prepared. */
    std::uint64_t getBufferLength() const noexcept { return bufferLength; }

private:
    void requireOneChannel() const;

    std::uint64_t bufferLength = 0;
    std::int64_t readIndex = 0;
    std::int64_t writeIndex = 0;
    AudioBlock<float> buffer;
};

} // namespace orvale
