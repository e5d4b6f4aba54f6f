#pragma once

#include "Algorithms/AudioBlockView.h"
#include "Algorithms/ComplexAudioBlockView.h"
#include "Algorithms/VectorView.h"

#include <cstdint>
#include <memory>

namespace orvale
{

/** Turns blocks of real samples into complex spectra: each channel is
    windowed with a normalised analysis window, zero-padded, transformed by a
    real FFT object of the vector library and written as complex bins
    (DC, 0), bins 1 .. fftSize/2 - 1, (Nyquist, 0).

    @code
    Fft fft;
    fft.prepare ({ 1024, fillHannWindow, 1, 0 });
    spectra.resize (1, 2049);
    fft.process (frame, spectra.withNumBins (fft.getNumFftBins()));   // 513 bins
    @endcode
*/
class Fft
{
public:
    /** Fills a window of blockSize elements (every element written). */
    using AnalysisWindow = void (*)(VectorView<float> window);

    struct Parameters
    {
        std::uint64_t blockSize = 0; ///< samples per channel; a power of two, multiple of 32
        AnalysisWindow analysisWindow = nullptr; ///< the analysis window
        std::uint64_t zeroPadFactor =
            1; ///< transform size = blockSize x zeroPadFactor; a power of two
        /** 0: window unchanged; 1: scaled by 2 / sum(w); 2: scaled by
            2 / sqrt(fftSize x sum(w^2)); anything else: as 0. */
        std::int32_t normalisation = 0;
    };

    Fft() noexcept;
    ~Fft();
    Fft(Fft&&) noexcept;
    Fft& operator=(Fft&&) noexcept;
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    /** Builds a new transform for parameters; it replaces the current one only
        when it could be built. Throws std::runtime_error ("Cannot prepare, ...")
        for bad parameters and std::bad_alloc, keeping the current transform. */
    void prepare(const Parameters& parameters);

    /** Writes getNumFftBins() bins per channel of inputSamples to
        outputSpectrum from its start bin. Throws std::runtime_error
        ("Cannot process, ...") before prepare and for mismatched shapes. */
    void process(AudioBlockView<const float> inputSamples,
                 ComplexAudioBlockView<float, ComplexInterleavedLayout> outputSpectrum);

    /** Complex bins per channel: fftSize / 2 + 1 (0 before prepare). */
    std::uint64_t getNumFftBins() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> pimpl;
};

/** w[i] = 0.5 (1 - cos(2 pi (i + 1) / (N + 1))), N = window.size(): a Hann
    window without its zero end points, in single precision. */
void fillHannWindow(VectorView<float> window) noexcept;

} // namespace orvale
