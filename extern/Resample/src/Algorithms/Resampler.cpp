/*
 * Resamples a multi-channel float stream with one single-channel resampler per channel, holding
 * either the input or the output block size fixed while the other side follows from the rates and
 * the stream position. prepare() builds the instances and the size limits, and has to come before
 * process(). The caller reads getInputBlockSize() and getOutputBlockSize() ahead of each process()
 * call, which checks its blocks against them. Channel 0 answers for the varying side, since the
 * channels share the same rates and sample counts.
 */
#include "Resample/Resampler.h"

#include "Algorithms/Precondition.h"
#include "Resample/CResampleFloat.h"
#include "Resample/ResampleFactory.h"

#include <cmath>
#include <new>

namespace orvale
{

namespace
{
// Block sizes go to the classic resampler as 32-bit counts, and its buffers
// grow with them; 16 M samples per block is far beyond any real use.
constexpr std::uint64_t maxSupportedBlockSize = std::uint64_t{1} << 24;

// Instances built by a prepare that has not yet committed; released unless
// handed over.
struct PendingInstances
{
    Vector<CResampleBase*> list;
    ~PendingInstances()
    {
        // A null entry does no harm here, as deleting null does nothing.
        for (std::uint64_t c = 0; c < list.size(); ++c)
            destroyResampleInstance(&list.data()[c]);
    }
};
} // namespace

Resampler::~Resampler()
{
    destroyInstances();
}

// Leaves the list at its old length with null entries, so calls that use the instances must wait
// until a new list is in place.
void Resampler::destroyInstances() noexcept
{
    for (std::uint64_t c = 0; c < resampleInstances.size(); ++c)
        destroyResampleInstance(&resampleInstances.data()[c]);
}

void Resampler::prepare(const Parameters& parameters)
{
    ORV_PREPARE_CHECK(parameters.numChannels > 0);
    ORV_PREPARE_CHECK(parameters.inputSampleRate > 0.f);
    ORV_PREPARE_CHECK(parameters.outputSampleRate > 0.f);
    ORV_PREPARE_CHECK(parameters.maxFixedBlockSize > 0);

    const std::int32_t interpolatorLength = parameters.interpolatorLength.value_or(16);
    ORV_PREPARE_CHECK(interpolatorLength > 0 && interpolatorLength <= 120);

    const float inRate = parameters.inputSampleRate;
    const float outRate = parameters.outputSampleRate;
    // The checks above already refuse NaN, which fails > 0, but let infinity through.
    ORV_PREPARE_CHECK(std::isfinite(inRate) && std::isfinite(outRate));
    // Has to precede the cast to int below. Whole numbers up to 2^24 also convert to float
    // exactly, so the size estimate starts from the true block size.
    ORV_PREPARE_CHECK(parameters.maxFixedBlockSize <= maxSupportedBlockSize);

    // Everything is worked out and built on the side; the previous state stays
    // untouched until nothing can fail any more.
    const int maxFixed = static_cast<int>(parameters.maxFixedBlockSize);
    std::uint64_t newMaxInput = 0;
    std::uint64_t newMaxOutput = 0;
    if (parameters.useFixedInputBlockSize)
    {
        newMaxInput = parameters.maxFixedBlockSize;
        // Upper bound for one output block: 512 frames from 44100 to 48000 Hz give 557.28 + 0.5 =
        // 557.78, cut to 557, plus 1 = 558. The check comes before the cast because converting a
        // float too large for the integer type is undefined.
        const float largest = (outRate / inRate) * static_cast<float>(maxFixed) + 0.5f;
        ORV_PREPARE_CHECK(largest < static_cast<float>(maxSupportedBlockSize));
        newMaxOutput = static_cast<std::uint64_t>(largest) + 1;
    }
    else
    {
        newMaxOutput = parameters.maxFixedBlockSize;
        // A fresh instance asks for the most input: its first block must also
        // fill the history. Counting needs no buffers, so the probe stays bare.
        const CResampleFloat probe(interpolatorLength, 1, 1);
        newMaxInput =
            static_cast<std::uint64_t>(probe.getNumInputSamplesNeeded(maxFixed, inRate, outRate));
        // The derived size needs its own limit: going from 48000 to 8000 Hz takes about six input
        // frames per output frame, so an accepted output size can still ask for too much input.
        ORV_PREPARE_CHECK(newMaxInput <= maxSupportedBlockSize);
    }

    PendingInstances built;
    built.list.resize(parameters.numChannels);
    for (std::uint64_t c = 0; c < parameters.numChannels; ++c)
    {
        // Type 0 selects the float resampler, with one channel per instance. The lower bound of 1
        // is there because the factory refuses a smaller block size.
        const int status =
            createResampleInstance(&built.list.data()[c], interpolatorLength,
                                   static_cast<int>(std::max<std::uint64_t>(newMaxInput, 1)), 1, 0);
        ORV_PREPARE_CHECK(status == 0);
        // Unity gain: the classic resampler's own default of 0.99 is for its
        // other users.
        setResampleGain(built.list.data()[c], 1.0f);
    }
    CResampleBase* first = built.list.data()[0];
    ORV_PREPARE_CHECK(first->supportsRates(inRate, outRate));
    for (std::uint64_t c = 0; c < built.list.size(); ++c)
        built.list.data()[c]->setRates(0.0, inRate, outRate);

    // The old instances must go before the assignment, which overwrites the pointers to them.
    destroyInstances();
    resampleInstances = std::move(built.list);
    inputSampleRate = inRate;
    outputSampleRate = outRate;
    useFixedInputBlockSize = parameters.useFixedInputBlockSize;
    maxInputBlockSize = newMaxInput;
    maxOutputBlockSize = newMaxOutput;
    fixedBlockSize = parameters.maxFixedBlockSize;
}

std::uint64_t Resampler::getInputBlockSize() const
{
    if (resampleInstances.size() == 0)
        return 0;
    if (useFixedInputBlockSize)
        return fixedBlockSize;
    // The answer can differ from block to block: 512 output frames from 44100 to 48000 Hz use
    // 470.4 input frames on average, yet each block takes a whole number.
    const int needed = resampleInstances.data()[0]->getNumInputSamplesNeeded(
        static_cast<int>(fixedBlockSize), inputSampleRate, outputSampleRate);
    return static_cast<std::uint64_t>(needed);
}

std::uint64_t Resampler::getOutputBlockSize() const
{
    if (resampleInstances.size() == 0)
        return 0;
    if (!useFixedInputBlockSize)
        return fixedBlockSize;
    const int produced = resampleInstances.data()[0]->getNumOutputSamples(
        static_cast<int>(fixedBlockSize), inputSampleRate, outputSampleRate);
    return static_cast<std::uint64_t>(produced);
}

void Resampler::setFixedBlockSize(std::uint64_t newFixedBlockSize)
{
    // On the fixed side the stored maximum is the size given to prepare(), so smaller blocks, even
    // 0, are accepted without rebuilding the instances.
    ORV_PREPARE_CHECK(newFixedBlockSize <=
                      (useFixedInputBlockSize ? maxInputBlockSize : maxOutputBlockSize));
    fixedBlockSize = newFixedBlockSize;
}

// Repeats the setRates() call that prepare() makes, with the stored rates. A size chosen through
// setFixedBlockSize() stays in force.
void Resampler::reset()
{
    for (std::uint64_t c = 0; c < resampleInstances.size(); ++c)
        resampleInstances.data()[c]->setRates(0.0, inputSampleRate, outputSampleRate);
}

void Resampler::process(const AudioBlockView<const float>& inputBlock,
                        const AudioBlockView<float>& outputBlock)
{
    // clang-format off
    ORV_PROCESS_CHECK(inputBlock.hasDimensions (ChannelCount{ resampleInstances.size() }, SampleCount{ getInputBlockSize() }));
    ORV_PROCESS_CHECK(outputBlock.hasDimensions (ChannelCount{ resampleInstances.size() }, SampleCount{ getOutputBlockSize() }));
    // clang-format on

    const int inputSamples = static_cast<int>(inputBlock.getNumSamples());
    // Both counts are taken from the blocks before the loop. The size getters ask channel 0, whose
    // answer may change once its instance has run, while the remaining channels must still get the
    // same counts.
    const int outputSamples = static_cast<int>(outputBlock.getNumSamples());
    for (std::uint64_t c = 0; c < resampleInstances.size(); ++c)
    {
        CResampleBase* instance = resampleInstances.data()[c];
        const float* in = inputBlock.getChannel(c).data();
        float* out = outputBlock.getChannel(c).data();
        if (useFixedInputBlockSize)
            instance->process(in, out, inputSampleRate, outputSampleRate, 1, inputSamples);
        else
            instance->processFixedOutput(in, out, inputSampleRate, outputSampleRate, 1,
                                         inputSamples, outputSamples);
    }
}

} // namespace orvale
