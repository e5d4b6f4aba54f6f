/*
 * Computes spectra of multichannel audio blocks with an FFT object from the vector library.
 * prepare builds an Impl, which validates the parameters, creates the FFT object, has the caller
 * fill the analysis window, and gives the object a scaled copy of it. process then transforms
 * channel by channel straight into the output's storage and unpacks the result in place. It
 * depends on a successful prepare, whose block size and bin count fix the shapes it accepts.
 */
#include "Algorithms/Fft.h"

#include "Algorithms/Precondition.h"
#include "Algorithms/Vector.h"
#include "Algorithms/ViewOperations.h"

#include "VectorFft/CorvfFFT.h"
#include "VectorFft/VectorOps.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace orvale
{

namespace
{
/** Owns an FFT object of the vector library's installed level. */
struct FftObject
{
    // Copying is deleted because two holders of one pointer would both destroy it.
    FftObject() noexcept = default;
    FftObject(const FftObject&) = delete;
    FftObject& operator=(const FftObject&) = delete;
    ~FftObject()
    {
        // The pointer is still null when creation was refused before the factory ran.
        if (object != nullptr)
            vectorOps().destroyFft(&object);
    }

    CorvfFFT_If* object = nullptr;
};

/** createFft with the counts narrowed to its 32-bit ints; sizes the factory
    cannot be told are refused here rather than wrapped around. */
int createFftObject(FftObject& fft, std::uint64_t blockSize, std::uint64_t zeroPadFactor)
{
    constexpr auto maxCount = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    // Both factors are bounded before they are multiplied, so the 64-bit product stays below 2^62
    // and cannot wrap.
    if (blockSize > maxCount || zeroPadFactor > maxCount || blockSize * zeroPadFactor > maxCount)
        return vectorLibInvalidArgument;
    return vectorOps().createFft(&fft.object, static_cast<int>(blockSize),
                                 static_cast<int>(zeroPadFactor), fftWindowCustom);
}
} // namespace

struct Fft::Impl
{
    explicit Impl(const Parameters& parameters)
    {
        // The block length must be a positive multiple of 32: 4096 passes, 4100 (remainder 4) is
        // refused.
        ORV_PREPARE_CHECK(parameters.blockSize > 0 && parameters.blockSize % 32 == 0);
        ORV_PREPARE_CHECK(parameters.analysisWindow != nullptr);
        ORV_PREPARE_CHECK(parameters.zeroPadFactor > 0);

        blockSize = parameters.blockSize;
        // The member fft holds the object from here on, so a later throw in this constructor still
        // destroys it.
        const int fftCreateInstanceError =
            createFftObject(fft, parameters.blockSize, parameters.zeroPadFactor);
        ORV_PREPARE_CHECK(fftCreateInstanceError == 0);

        Vector<float> window(blockSize);
        parameters.analysisWindow(window);
        // Measured before scaling, because the normalisation below needs the window as the caller
        // filled it.
        const float r = rms(window);
        scale = 1.0f;
        if (parameters.normalisation == 1)
        {
            // For 32 ones the sum is 32 and the scale 0.0625.
            scale = 2.0f / sum(window);
        }
        else if (parameters.normalisation == 2)
        {
            // r * r * b is the sum of the squared window values, so the scale is 2 / sqrt(b * z *
            // that sum). For 32 ones and z = 1 this is 2 / sqrt(32 * 32) = 0.0625.
            const float b = static_cast<float>(parameters.blockSize);
            const float z = static_cast<float>(parameters.zeroPadFactor);
            scale = 2.0f / std::sqrt(b * z * (r * r * b));
        }
        // The transform is linear, so scaling the window scales the spectrum and process needs no
        // extra pass.
        multiply(window, scale);
        fft.object->setCustomWindow(window.data());
    }

    std::uint64_t getNumFftBins() const noexcept
    {
        const auto fftSize = static_cast<std::uint64_t>(fft.object->getFftSize());
        // A size of 4096 gives 2049 bins, an odd size of 5 gives 3.
        return fftSize % 2 == 0 ? fftSize / 2 + 1 : (fftSize + 1) / 2;
    }

    std::uint64_t blockSize = 0;
    float scale = 1.0f;
    FftObject fft;
};

// Defaulted here rather than in a header because destroying the pimpl needs the complete Impl.
Fft::Fft() noexcept = default;
Fft::~Fft() = default;
Fft::Fft(Fft&&) noexcept = default;
Fft& Fft::operator=(Fft&&) noexcept = default;

void Fft::prepare(const Parameters& parameters)
{
    // The new Impl is complete before it replaces the old one, so a throwing constructor leaves
    // the earlier set-up in use.
    pimpl = std::make_unique<Impl>(parameters);
}

void Fft::process(AudioBlockView<const float> inputSamples,
                  ComplexAudioBlockView<float, ComplexInterleavedLayout> outputSpectrum)
{
    // Must come first, since the next line dereferences pimpl.
    ORV_PROCESS_CHECK(pimpl != nullptr);
    const std::uint64_t blockSize = pimpl->blockSize;
    ORV_PROCESS_CHECK(inputSamples.getNumChannels() == outputSpectrum.getNumChannels());
    ORV_PROCESS_CHECK(inputSamples.getNumSamples() == blockSize);
    ORV_PROCESS_CHECK(outputSpectrum.getNumBins() == getNumFftBins());

    const auto numBins = static_cast<std::int32_t>(getNumFftBins());
    for (std::uint64_t c = 0; c < inputSamples.getNumChannels(); ++c)
    {
        // The packed spectrum (fftSize floats) fits in the channel's 2 x numBins floats, so
        // it is unpacked where it lands; the transform copes with input inside the channel.
        float* firstBin = outputSpectrum.getChannelPointers()[c] + 2 * outputSpectrum.getStartBin();
        pimpl->fft.object->forward(firstBin, inputSamples.getChannel(c).data());
        unpackSpectrum(firstBin, firstBin + 1, firstBin, numBins);
    }
}

std::uint64_t Fft::getNumFftBins() const noexcept
{
    return pimpl != nullptr ? pimpl->getNumFftBins() : 0;
}

void fillHannWindow(VectorView<float> window) noexcept
{
    const std::uint64_t n = window.size();
    const float denominator = static_cast<float>(n + 1);
    for (std::uint64_t i = 0; i < n; ++i)
    {
        // Index and length are both shifted by one, so neither end is zero: three elements give
        // 0.5, 1, 0.5.
        const float c = std::cos((static_cast<float>(i) + 1.0f) * 6.2831855f / denominator);
        window[i] = (1.0f - c) * 0.5f;
    }
}

} // namespace orvale
