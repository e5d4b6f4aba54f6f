/*
 * Tests the forward real transform of Fft through its public calls: prepare takes a parameter set,
 * then process turns a block of real samples into interleaved complex bins. Expected values come
 * from a direct DFT in double precision, from closed formulas or from a second run of the same
 * transform. The tests of refused calls compare the complete message through failsWith, so the
 * wording of each condition in the library is pinned here and has to change together with it.
 */
#include "Algorithms/Fft.h"
#include "Algorithms/AudioBlock.h"
#include "Algorithms/ComplexAudioBlock.h"
#include "Algorithms/Vector.h"

#include "PreconditionMatchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

using namespace orvale;

namespace
{
// Only the end of the path in a message is compared with this, so the directory the build ran in
// does not matter.
const std::string fftSource = "extern/Algorithms/src/Fft.cpp";
const double pi = 3.14159265358979323846;

// A rectangular window with the signature that analysisWindow takes; some tests also use it to
// make a constant input.
void fillOnes(VectorView<float> window)
{
    for (float& w : window)
        w = 1.0f;
}

// Leaves normalisation at its default; a test that wants a scale sets it on the returned value
// before prepare.
Fft::Parameters hann(std::uint64_t blockSize, std::uint64_t zeroPadFactor = 1)
{
    Fft::Parameters p;
    p.blockSize = blockSize;
    p.analysisWindow = fillHannWindow;
    p.zeroPadFactor = zeroPadFactor;
    return p;
}

/** The DFT of x (zero-padded to size) in double precision. */
std::vector<std::complex<double>> referenceSpectrum(const std::vector<double>& x, std::size_t size)
{
    // The spectrum of a real input has conjugate symmetry, so size / 2 + 1 bins hold all of it.
    std::vector<std::complex<double>> bins(size / 2 + 1);
    // The inner loop stops at x.size() because padded zeros add nothing to the sum, while the
    // angle still divides by the padded size.
    for (std::size_t k = 0; k < bins.size(); ++k)
        for (std::size_t n = 0; n < x.size(); ++n)
            bins[k] += x[n] * std::polar(1.0, -2.0 * pi * double(k) * double(n) / double(size));
    return bins;
}
} // namespace

TEST(FillHannWindow, endsAboveZeroAndSymmetric)
{
    // The window is 0.5 * (1 - cos(2 pi (i + 1) / (n + 1))), so the zeros of the curve fall just
    // outside the block. For n = 3 the angles are pi / 2, pi and 3 pi / 2, which gives 0.5, 1 and
    // 0.5.
    Vector<float> three(3);
    fillHannWindow(three);
    EXPECT_NEAR(three[0], 0.5f, 1e-6f);
    EXPECT_NEAR(three[1], 1.0f, 1e-6f);
    EXPECT_NEAR(three[2], 0.5f, 1e-6f);

    // A single sample has the angle 2 pi * 1 / 2 = pi and so sits on the peak.
    Vector<float> one(1);
    fillHannWindow(one);
    EXPECT_NEAR(one[0], 1.0f, 1e-6f);

    Vector<float> w(1024);
    fillHannWindow(w);
    for (std::uint64_t i = 0; i < 1024; ++i)
    {
        const double expected = 0.5 * (1.0 - std::cos(2.0 * pi * double(i + 1) / 1025.0));
        ASSERT_NEAR(w[i], expected, 1e-6) << i;
        ASSERT_NEAR(w[i], w[1023 - i], 1e-6) << i;
    }
    // The first value is only about 9.4e-6, close to the tolerance used above, so its sign gets a
    // check of its own.
    EXPECT_GT(w[0], 0.0f);
}

TEST(Fft, binCounts)
{
    // Each row is block size, zero-pad factor and expected bins, blockSize * factor / 2 + 1. 1024
    // padded by 2 gives 2048 / 2 + 1 = 1025, the same as 2048 without padding.
    const std::uint64_t cases[][3] = {
        {1024, 1, 513}, {2048, 1, 1025}, {4096, 1, 2049}, {1024, 2, 1025}};
    for (const auto& c : cases)
    {
        Fft fft;
        fft.prepare(hann(c[0], c[1]));
        EXPECT_EQ(fft.getNumFftBins(), c[2]) << c[0] << " x " << c[1];
    }
    // Before prepare the count is zero; asking for it is not an error.
    EXPECT_EQ(Fft().getNumFftBins(), 0u);
}

TEST(Fft, hannSpectrumMatchesDoubleReference)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    // The second case covers zero padding: 256 samples in a transform of 512 points, which gives
    // 257 bins.
    const std::uint64_t cases[][2] = {{1024, 1}, {256, 2}};
    for (const auto& c : cases)
    {
        const std::uint64_t blockSize = c[0], zeroPad = c[1];
        Fft fft;
        fft.prepare(hann(blockSize, zeroPad));
        const std::uint64_t numBins = fft.getNumFftBins();

        AudioBlock<float> input(2, blockSize);
        for (std::uint64_t ch = 0; ch < 2; ++ch)
            for (float& x : input.getChannel(ch))
                x = uniform(random);
        // The storage has four spare bins. process insists on the exact bin count, so it gets a
        // view cut down to numBins.
        ComplexAudioBlock<float, ComplexInterleavedLayout> output(2, numBins + 4);
        fft.process(input, output.withNumBins(numBins));

        for (std::uint64_t ch = 0; ch < 2; ++ch)
        {
            // The window is worked out again from its formula instead of calling fillHannWindow,
            // so an error in that function would show up here too. No scale is applied, because
            // the default normalisation is expected to leave the plain DFT sum.
            std::vector<double> windowed(blockSize);
            for (std::uint64_t i = 0; i < blockSize; ++i)
                windowed[i] = double(input.getChannel(ch)[i]) * 0.5 *
                              (1.0 - std::cos(2.0 * pi * double(i + 1) / double(blockSize + 1)));
            const auto reference = referenceSpectrum(windowed, blockSize * zeroPad);
            const auto channel = output.getChannel(ch);
            for (std::uint64_t k = 0; k < numBins; ++k)
            {
                // Single-precision transform of N values of size <= 1: error grows ~ sqrt(N) eps.
                ASSERT_NEAR(channel.getBin(k)[0], reference[k].real(), 2e-4) << "bin " << k;
                ASSERT_NEAR(channel.getBin(k)[1], reference[k].imag(), 2e-4) << "bin " << k;
            }
            // The first and last bins of a real signal's spectrum are purely real. The comparison
            // is exact, so even a small rounding residue in the imaginary part fails.
            EXPECT_EQ(channel.getBin(0)[1], 0.0f);
            EXPECT_EQ(channel.getBin(numBins - 1)[1], 0.0f);
        }
    }
}

TEST(Fft, normalisationOneGivesUnitMagnitudeForAFullScaleSine)
{
    const std::uint64_t blockSize = 1024;
    Fft::Parameters p;
    p.blockSize = blockSize;
    p.analysisWindow = fillOnes;
    // A sine of amplitude 1 that sits on a bin has a raw magnitude of 1024 / 2 = 512 under a
    // window of ones, so the scale expected here is 2 / 1024.
    p.normalisation = 1;
    Fft fft;
    fft.prepare(p);

    // Whole bin numbers give whole cycles in the block, so nothing leaks into the neighbours. Bins
    // 0 and 512 are left out because a sine at those frequencies samples to zero everywhere.
    const int bins[] = {1, 37, 300, 511};
    for (const int bin : bins)
    {
        Vector<float> sine(blockSize);
        for (std::uint64_t i = 0; i < blockSize; ++i)
            sine[i] = float(std::sin(2.0 * pi * bin * double(i) / double(blockSize)));
        ComplexAudioBlock<float, ComplexInterleavedLayout> output(1, fft.getNumFftBins());
        fft.process(AudioBlockView<const float>(sine.data(), blockSize), output);
        const float* value = output.getChannel(0).getBin(bin);
        EXPECT_NEAR(std::hypot(value[0], value[1]), 1.0, 1e-5) << "bin " << bin;
        // For bin 511 this is bin 512, the last of the 513, so the index stays in range.
        const float* neighbour = output.getChannel(0).getBin(bin + 1);
        EXPECT_NEAR(std::hypot(neighbour[0], neighbour[1]), 0.0, 1e-5) << "bin " << bin;
    }
}

TEST(Fft, normalisationTwoScalesBySquaredWindowEnergy)
{
    const std::uint64_t blockSize = 512, zeroPad = 2;
    Fft::Parameters p = hann(blockSize, zeroPad);
    p.normalisation = 2;
    Fft fft;
    fft.prepare(p);
    // With ones as input, bin 0 before scaling is simply the sum of the window, which makes the
    // scale easy to isolate.
    Vector<float> ones(blockSize);
    fillOnes(ones);
    ComplexAudioBlock<float, ComplexInterleavedLayout> output(1, fft.getNumFftBins());
    fft.process(AudioBlockView<const float>(ones.data(), blockSize), output);

    double sum = 0.0, sumSquares = 0.0;
    for (std::uint64_t i = 0; i < blockSize; ++i)
    {
        const double w = 0.5 * (1.0 - std::cos(2.0 * pi * double(i + 1) / double(blockSize + 1)));
        sum += w;
        sumSquares += w * w;
    }
    // The scale is 2 / sqrt(size * sum of squares), where size is the padded 512 * 2 = 1024 and
    // not the block size. The window sums to 256.5 and its squares to 192.375, so the result is
    // about 1.156.
    const double expectedDc = sum * 2.0 / std::sqrt(double(blockSize * zeroPad) * sumSquares);
    EXPECT_NEAR(output.getChannel(0).getBin(0)[0], expectedDc, 1e-5 * expectedDc);
}

TEST(Fft, writesFromTheOutputsStartBin)
{
    Fft fft;
    fft.prepare(hann(64));
    Vector<float> ones(64);
    fillOnes(ones);
    // The transform of 64 points writes 33 bins, which leaves 5 stored bins before them and 2
    // behind. The marker in the real parts shows whether those are touched.
    ComplexAudioBlock<float, ComplexInterleavedLayout> storage(1, 40);
    for (std::uint64_t k = 0; k < 40; ++k)
        storage.getChannel(0).getBin(k)[0] = -7.0f;
    // A view of bins 5 .. 37 of the stored 40.
    float* const channels[] = {storage.getChannelPointers()[0]};
    // The constructor called here has no argument for a start bin, so a local subclass sets the
    // range on the members directly.
    struct Shifted : ComplexAudioBlockView<float, ComplexInterleavedLayout>
    {
        Shifted(float* const* c) : ComplexAudioBlockView(c, 1, 40)
        {
            startBin = 5;
            numBins = 33;
        }
    } shifted(channels);
    fft.process(AudioBlockView<const float>(ones.data(), 64), shifted);
    // Bins 4 and 38 lie directly beside the view and must keep the marker; bin 5 receives the
    // first bin of the spectrum, whose imaginary part is zero.
    EXPECT_EQ(storage.getChannel(0).getBin(4)[0], -7.0f);
    EXPECT_NE(storage.getChannel(0).getBin(5)[0], -7.0f);
    EXPECT_EQ(storage.getChannel(0).getBin(5)[1], 0.0f);
    EXPECT_EQ(storage.getChannel(0).getBin(38)[0], -7.0f);
}

TEST(Fft, inputInsideTheOutputGivesTheSameSpectrum)
{
    // The spectrum is normally transformed where it lands; input samples that share the
    // output's storage must not be overwritten before they are read.
    Fft fft;
    fft.prepare(hann(64));
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(64);
    for (float& v : x)
        v = uniform(generator);

    // The run with separate storage is the reference. The shared runs below must equal it exactly,
    // not just within a tolerance.
    ComplexAudioBlock<float, ComplexInterleavedLayout> apart(1, 33);
    fft.process(AudioBlockView<const float>(x.data(), 64), apart);

    // The output channel holds 66 floats: the input fits at offsets 0 to 2.
    for (std::uint64_t offset : {0u, 1u, 2u})
    {
        SCOPED_TRACE(offset);
        ComplexAudioBlock<float, ComplexInterleavedLayout> shared(1, 33);
        float* samples = shared.getChannelPointers()[0] + offset;
        std::copy(x.begin(), x.end(), samples);
        // The spectrum covers all 66 floats of the channel, so the samples are gone after this
        // call. At offset 2 they reach up to float 65, the last one.
        fft.process(AudioBlockView<const float>(samples, 64), shared);
        for (std::uint64_t k = 0; k < 33; ++k)
        {
            EXPECT_EQ(shared.getChannel(0).getBin(k)[0], apart.getChannel(0).getBin(k)[0]) << k;
            EXPECT_EQ(shared.getChannel(0).getBin(k)[1], apart.getChannel(0).getBin(k)[1]) << k;
        }
    }
}

TEST(Fft, prepareChecksInOrder)
{
    // condition is the text of the check that must be the first to fail for the other three
    // values.
    struct Case
    {
        std::uint64_t blockSize;
        Fft::AnalysisWindow window;
        std::uint64_t zeroPadFactor;
        const char* condition;
    };
    const char* sizeCheck = "parameters.blockSize > 0 && parameters.blockSize % 32 == 0";
    // Rows with several bad values pin the order. The first has no size, no window and a zero
    // factor, and the size must be reported; the fourth has a good size and must stop at the
    // window before the factor. 16 and 1000 are not multiples of 32.
    const Case cases[] = {
        {0, nullptr, 0, sizeCheck},
        {16, fillHannWindow, 1, sizeCheck},
        {1000, fillHannWindow, 1, sizeCheck},
        {1024, nullptr, 0, "parameters.analysisWindow != nullptr"},
        {1024, fillHannWindow, 0, "parameters.zeroPadFactor > 0"},
        {96, fillHannWindow, 1, "fftCreateInstanceError == 0"},
        {1024, fillHannWindow, 3, "fftCreateInstanceError == 0"},
        {std::uint64_t{1} << 40, fillHannWindow, 1, "fftCreateInstanceError == 0"},
        {std::uint64_t{1} << 20, fillHannWindow, std::uint64_t{1} << 20,
         "fftCreateInstanceError == 0"},
    };
    // The last four rows pass the checks on the parameters and fail at the creation of the
    // transform: 96 and 1024 * 3 = 3072 are not powers of two, and the other two both ask for 2^40
    // points.
    for (const Case& c : cases)
    {
        Fft::Parameters p;
        p.blockSize = c.blockSize;
        p.analysisWindow = c.window;
        p.zeroPadFactor = c.zeroPadFactor;
        Fft fft;
        EXPECT_TRUE(failsWith([&] { fft.prepare(p); }, "Cannot prepare", c.condition, fftSource))
            << c.blockSize;
    }
}

TEST(Fft, processChecksInOrder)
{
    AudioBlock<float> input(1, 1024);
    input.clear();
    // One bin more than the transform of 1024 points yields, so that withNumBins can give views
    // that are too short, exact or too long.
    ComplexAudioBlock<float, ComplexInterleavedLayout> output(1, 514);

    // The bin count is wrong here as well, 514 against 0, so the missing transform has to be
    // noticed first.
    Fft empty;
    EXPECT_TRUE(failsWith([&] { empty.process(input, output); }, "Cannot process",
                          "pimpl != nullptr", fftSource));

    Fft fft;
    fft.prepare(hann(1024));
    ComplexAudioBlock<float, ComplexInterleavedLayout> stereoOutput(2, 513);
    EXPECT_TRUE(failsWith([&] { fft.process(input, stereoOutput); }, "Cannot process",
                          "inputSamples.getNumChannels() == outputSpectrum.getNumChannels()",
                          fftSource));
    // Samples and bins are both wrong, 512 bins against 513; the check on the samples comes first.
    AudioBlock<float> shortInput(1, 512);
    EXPECT_TRUE(failsWith([&] { fft.process(shortInput, output.withNumBins(512)); },
                          "Cannot process", "inputSamples.getNumSamples() == blockSize",
                          fftSource));
    for (const std::uint64_t bins : {512u, 514u})
        EXPECT_TRUE(failsWith([&] { fft.process(input, output.withNumBins(bins)); },
                              "Cannot process", "outputSpectrum.getNumBins() == getNumFftBins()",
                              fftSource))
            << bins;
    // The exact count must pass: an exception here would fail the test.
    fft.process(input, output.withNumBins(513));
}

TEST(Fft, failedRePrepareKeepsThePreviousTransform)
{
    Fft fft;
    fft.prepare(hann(1024));
    Vector<float> ones(1024);
    fillOnes(ones);
    ComplexAudioBlock<float, ComplexInterleavedLayout> before(1, 513);
    fft.process(AudioBlockView<const float>(ones.data(), 1024), before);

    // 96 gets as far as creating the transform and 16 is refused at the size check. Either way the
    // state from the earlier prepare has to survive, so new state may replace the old only once
    // nothing can fail any more.
    EXPECT_THROW(fft.prepare(hann(96)), std::runtime_error);
    EXPECT_THROW(fft.prepare(hann(16)), std::runtime_error);
    ASSERT_EQ(fft.getNumFftBins(), 513u);
    ComplexAudioBlock<float, ComplexInterleavedLayout> after(1, 513);
    fft.process(AudioBlockView<const float>(ones.data(), 1024), after);
    for (std::uint64_t k = 0; k < 513; ++k)
        ASSERT_EQ(after.getChannel(0).getBin(k)[0], before.getChannel(0).getBin(k)[0]) << k;

    // The refusals must not block a later valid prepare, which does replace the transform.
    fft.prepare(hann(2048));
    EXPECT_EQ(fft.getNumFftBins(), 1025u);
}

TEST(Fft, movesHandTheTransformOver)
{
    Fft a;
    a.prepare(hann(256));
    Fft b = std::move(a);
    EXPECT_EQ(b.getNumFftBins(), 129u);
    // Reading the moved-from object is deliberate: it must act like one that was never prepared.
    EXPECT_EQ(a.getNumFftBins(), 0u);
    // A moved-from object must also be able to take a transform back.
    a = std::move(b);
    EXPECT_EQ(a.getNumFftBins(), 129u);
}
