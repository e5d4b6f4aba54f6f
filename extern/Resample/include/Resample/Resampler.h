#pragma once

#include "Algorithms/AudioBlockView.h"
#include "Algorithms/Vector.h"

#include <cstdint>
#include <optional>

class CResampleBase;

namespace orvale
{

/** Converts a multichannel block stream from one sample rate to another with
    the classic windowed-sinc resampler, one CResampleFloat per channel.

    One side has a fixed block size, chosen at prepare(): with a fixed input
    side the caller passes blocks of that size and receives what the resampler
    produced for them; with a fixed output side the caller receives blocks of
    that size and passes exactly the input asked for. Before every block the
    other side's size comes from getOutputBlockSize() or getInputBlockSize();
    it changes from block to block.

    @code
    Resampler resampler;
    resampler.prepare ({ 1, 48000.f, 44100.f, true, 1024, 3 });
    AudioBlock<float> out (1, resampler.getMaxOutputBlockSize());
    auto outView = out.getSubBlock (0, resampler.getOutputBlockSize());
    resampler.process (in, outView);        // in: 1 x 1024
    @endcode

    Failed checks throw std::runtime_error ("Cannot prepare, ..." or "Cannot
    process, ...") before anything changes.
*/
class Resampler
{
public:
    struct Parameters
    {
        std::uint64_t numChannels = 0;
        float inputSampleRate = 0.f;
        float outputSampleRate = 0.f;
        bool useFixedInputBlockSize =
            true; ///< true: the input side is fixed; false: the output side
        std::uint64_t maxFixedBlockSize = 0;
        std::optional<std::int32_t> interpolatorLength; ///< L (1 to 120); 16 when not given
    };

    Resampler() = default;
    ~Resampler();

    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    /** Checks the parameters, then creates one resampler per channel with the
        fixed size at its maximum. A failed prepare leaves the previous state
        working; allocation failures throw std::bad_alloc, likewise. */
    void prepare(const Parameters& parameters);

    /** Converts one block per channel; the blocks must have the channel count
        and the sizes that getInputBlockSize() and getOutputBlockSize() give. */
    void process(const AudioBlockView<const float>& inputBlock,
                 const AudioBlockView<float>& outputBlock);

    /** Input samples the next block must have (0 when unprepared). */
    std::uint64_t getInputBlockSize() const;

    /** Output samples the next block will have (0 when unprepared). */
    std::uint64_t getOutputBlockSize() const;

    /** The largest output block: the size of the caller's output buffer. */
    std::uint64_t getMaxOutputBlockSize() const noexcept { return maxOutputBlockSize; }

    /** The largest input block. */
    std::uint64_t getMaxInputBlockSize() const noexcept { return maxInputBlockSize; }

    /** Changes the fixed side's size, up to the maximum given at prepare(). */
    void setFixedBlockSize(std::uint64_t newFixedBlockSize);

    /** Starts new streams on every channel; the sizes stay. */
    void reset();

    /** Channels prepared (0 when unprepared). */
    std::uint64_t getNumChannels() const noexcept { return resampleInstances.size(); }

private:
    float inputSampleRate = 0.f;
    float outputSampleRate = 0.f;
    bool useFixedInputBlockSize = true;
    std::uint64_t maxInputBlockSize = 0;
    std::uint64_t maxOutputBlockSize = 0;
    Vector<CResampleBase*> resampleInstances;
    std::uint64_t fixedBlockSize = 0;

    void destroyInstances() noexcept;
};

} // namespace orvale
