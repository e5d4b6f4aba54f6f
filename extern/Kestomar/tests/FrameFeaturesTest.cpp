/*
 * Checks the level, bass and cepstral features against known values and against double-precision
 * formulas. computeFeatures() runs fresh extractors the way a caller must, with process() first
 * and getResult() after it, giving time samples to the level and a magnitude spectrum to the other
 * two. The remaining tests look inside the cepstral tables, at band edges, filter weights and
 * cosine rows, and check that skipping zero weights does not alter the result.
 */
#include "LogBassEnergy.h"
#include "MFCC.h"
#include "RMS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace orvkestomar;

namespace
{
// 2048 bins cover 0 to 5512.5 Hz, which makes a bin 2.69 Hz wide; the bin numbers expected below
// depend on this.
constexpr int frameLength = 4096;
constexpr int bins = 2048;
constexpr float rate = 11025.0f;

struct Features
{
    float rms;
    float bass;
    std::vector<float> mfcc;
};

/** The three features the engine computes, of a frame of time samples (RMS)
    and of a magnitude spectrum (the other two). */
Features computeFeatures(const std::vector<float>& frame, const std::vector<float>& spectrum)
{
    RMS rms(frameLength, rate);
    LogBassEnergy bass(bins, rate);
    MFCC mfcc(bins, 4.0f, rate);
    // The coefficients start at 1, so a getResult() that wrote nothing could not pass for the
    // zeros expected of a silent spectrum.
    Features f{0.0f, 0.0f, std::vector<float>(MFCC::numCoefficients, 1.0f)};
    EXPECT_EQ(rms.process(frame.data(), frameLength), 0);
    rms.getResult(&f.rms);
    EXPECT_EQ(bass.process(spectrum.data(), bins), 0);
    bass.getResult(&f.bass);
    EXPECT_EQ(mfcc.process(spectrum.data(), bins), 0);
    mfcc.getResult(f.mfcc.data());
    return f;
}

/** Band edges in double precision, straight from the definition. */
std::vector<double> referenceEdges(double scale)
{
    std::vector<double> e(42);
    // The scale divides only the starting offset here; referenceWeight() applies the second
    // division to the whole edge.
    for (int i = 0; i < 13; ++i)
        e[i] = 133.3333 / scale + i * 66.666664;
    for (int j = 0; j < 29; ++j)
        e[13 + j] = e[12] * std::pow(1.0711703, j + 1);
    return e;
}

// The triangle of band m at bin k, zero on the outer edges and beyond them. The 4.0 is the scale
// that the tests pass to MFCC and must change with it.
double referenceWeight(const std::vector<double>& e, int m, int k)
{
    const double lower = e[m] / 4.0, centre = e[m + 1] / 4.0, upper = e[m + 2] / 4.0;
    const double f = k * (rate * 0.5) / bins;
    if (lower < f && f <= centre)
        return 2.0 / (upper - lower) * (f - lower) / (centre - lower);
    if (centre < f && f < upper)
        return 2.0 / (upper - lower) * (upper - f) / (upper - centre);
    return 0.0;
}
} // namespace

TEST(FrameFeatures, matchTheTableOfKnownFrames)
{
    // Bins 14 and 15 straddle the end of the bass band: 10 in bin 14 gives 2 x log10(10) = 2,
    // while the same in bin 15 gives 0. A constant 0.1 gives 10 x log10(0.1) = -10, and a constant
    // 1 gives 0, the same as silence.
    const struct
    {
        const char* name;
        float timeValue; // every time sample
        int spectrumBin; // the one non-zero magnitude, or -1
        float expectedRms;
        float expectedBass;
    } cases[] = {
        {"zero frame", 0.0f, -1, 0.0f, 0.0f},
        {"constant 1", 1.0f, -1, 0.0f, 0.0f},
        {"constant 0.1", 0.1f, -1, -10.0f, 0.0f},
        {"energy only in bin 15", 0.0f, 15, 0.0f, 0.0f},
        {"energy 10 in bin 14", 0.0f, 14, 0.0f, 2.0f},
        {"energy 10 in bin 0", 0.0f, 0, 0.0f, 2.0f},
    };
    for (const auto& c : cases)
    {
        std::vector<float> frame(frameLength, c.timeValue);
        std::vector<float> spectrum(bins, 0.0f);
        if (c.spectrumBin >= 0)
            spectrum[static_cast<size_t>(c.spectrumBin)] = 10.0f;
        const Features f = computeFeatures(frame, spectrum);
        // 4096 squares summed in single precision: about 5e-5 dB off at 0.1.
        EXPECT_NEAR(f.rms, c.expectedRms, 1e-4f) << c.name;
        EXPECT_NEAR(f.bass, c.expectedBass, 1e-6f) << c.name;
        if (c.spectrumBin < 0)
        {
            for (float v : f.mfcc)
                EXPECT_EQ(v, 0.0f) << c.name << ": silent bands add nothing";
        }
    }
}

TEST(FrameFeatures, rmsIsTenTimesLog10OfTheAmplitude)
{
    // A full-period sine of amplitude 0.5 has an RMS amplitude of 0.5 / sqrt(2).
    std::vector<float> frame(frameLength);
    // 64 whole periods fit the frame, so the mean square is exactly half the squared amplitude,
    // with no remainder from a cut period.
    for (int i = 0; i < frameLength; ++i)
        frame[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 64.0 * i / frameLength));
    const Features f = computeFeatures(frame, std::vector<float>(bins, 0.0f));
    EXPECT_NEAR(f.rms, 10.0 * std::log10(0.5 / std::sqrt(2.0)), 1e-5);
}

TEST(LogBassEnergy, coversBinsZeroToFourteenAtTheEngineRate)
{
    // 2048 x 80 / 11025 is 14.86, which truncates to 14.
    EXPECT_EQ(LogBassEnergy(bins, rate).getLastBin(), 14);
}

TEST(MFCC, firstFilterIsNonZeroExactlyOnBinsFourToFifteen)
{
    MFCC mfcc(bins, 4.0f, rate);
    const float* filter0 = mfcc.getFilter(0);
    // Band 0 lies between 8.33 and 41.67 Hz. Bin 3 at 8.07 Hz falls just below it and bin 4 at
    // 10.77 Hz inside; bin 15 at 40.37 Hz is still inside and bin 16 at 43.07 Hz is not.
    for (int k = 0; k < bins; ++k)
        EXPECT_EQ(filter0[k] != 0.0f, k >= 4 && k <= 15) << "bin " << k;
    for (int m = 0; m < MFCC::numBands; ++m)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(mfcc.getFilter(m)[k], 0.0f) << "no band reaches below 8.33 Hz";
}

TEST(MFCC, bandEdgesAndWeightsFollowTheDoubleScaledDefinition)
{
    float edges[42];
    MFCC::computeBandEdges(4.0f, edges);
    const std::vector<double> e = referenceEdges(4.0);
    for (int i = 0; i < 42; ++i)
        EXPECT_NEAR(edges[i], e[i], 1e-5 * e[i]) << "edge " << i;
    EXPECT_NEAR(edges[0], 33.333325, 1e-4);
    // Divided by the scale of 4 once more, this edge becomes the 1529.88 Hz where the last band
    // ends.
    EXPECT_NEAR(edges[41], 6119.5, 0.1);

    MFCC mfcc(bins, 4.0f, rate);
    double largestError = 0.0;
    for (int m = 0; m < MFCC::numBands; ++m)
        for (int k = 0; k < bins; ++k)
            largestError =
                std::max(largestError, std::fabs(mfcc.getFilter(m)[k] - referenceWeight(e, m, k)));
    EXPECT_LT(largestError, 1e-5);
}

TEST(MFCC, dctIsOrthonormal)
{
    MFCC mfcc(bins, 4.0f, rate);
    for (int a = 0; a < MFCC::numCoefficients; ++a)
        for (int b = a; b < MFCC::numCoefficients; ++b)
        {
            // A row times itself must give 1 and two different rows 0. Row 0 passes only with its
            // own smaller factor.
            double dot = 0.0;
            for (int k = 0; k < MFCC::numBands; ++k)
                dot += static_cast<double>(mfcc.getDctRow(a)[k]) * mfcc.getDctRow(b)[k];
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-6) << "rows " << a << ", " << b;
        }
}

TEST(MFCC, matchesADoublePrecisionReference)
{
    // A spectrum with energy in every band: a smooth slope plus a few peaks.
    std::vector<float> spectrum(bins);
    // Peaks at every 37th bin from bin 5 on make the band energies uneven, so swapped bands or a
    // wrong cosine row would move the coefficients.
    for (int k = 0; k < bins; ++k)
        spectrum[k] = 0.01f / (1.0f + 0.01f * k) + ((k % 37) == 5 ? 0.2f : 0.0f);

    const Features f = computeFeatures(std::vector<float>(frameLength, 0.0f), spectrum);

    const std::vector<double> e = referenceEdges(4.0);
    double energy[40];
    for (int m = 0; m < 40; ++m)
    {
        double sum = 0.0;
        for (int k = 0; k < bins; ++k)
            sum += spectrum[k] * referenceWeight(e, m, k);
        energy[m] = sum > 0.0 ? std::log10(sum) : sum;
    }
    for (int j = 0; j < 26; ++j)
    {
        double c = 0.0;
        // The first row is scaled by sqrt(1 / 40) and the others by sqrt(2 / 40), written out here
        // apart from the code under test.
        for (int m = 0; m < 40; ++m)
            c += energy[m] * std::cos(M_PI * j * (2 * m + 1) / 80.0) *
                 (j == 0 ? std::sqrt(1.0 / 40.0) : std::sqrt(2.0 / 40.0));
        EXPECT_NEAR(f.mfcc[j], c, 1e-4) << "coefficient " << j;
    }

    double bass = 0.0;
    for (int k = 0; k <= 14; ++k)
        bass += spectrum[k];
    // The same spectrum also checks the bass value, as twice the logarithm of the plain sum over
    // bins 0 to 14.
    EXPECT_NEAR(f.bass, 2.0 * std::log10(bass), 1e-5);
}

TEST(MFCC, summingEachBandsSupportGivesTheBitsOfTheSumOverEveryBin)
{
    // The filterbank skips the zero weights outside each band; with finite
    // magnitudes that must not change a single bit of the cepstrum, whatever
    // the number of bins handed in.
    std::vector<float> spectrum(bins);
    unsigned state = 12345u;
    for (float& v : spectrum)
    {
        // The unsigned arithmetic wraps by definition. Dropping the low 8 bits of a 32-bit state
        // leaves a number below 16777216, which a float holds exactly, so the magnitudes lie from
        // 0 to just under 3.
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / 16777216.0f * 3.0f;
    }
    MFCC mfcc(bins, 4.0f, rate);
    // 700 bins reach past the last band at 1529.88 Hz, 40 bins stop near 105 Hz and cut off the
    // higher bands, and 5 bins leave a single weight, that of bin 4 in band 0.
    for (int n : {bins, 700, 40, 5})
    {
        float energy[MFCC::numBands];
        for (int m = 0; m < MFCC::numBands; ++m)
        {
            float sum = 0.0f;
            for (int k = 0; k < n; ++k)
            {
                const float product = spectrum[k] * mfcc.getFilter(m)[k];
                sum += product;
            }
            energy[m] = sum > 0.0f ? std::log(sum) * log10Factor : sum;
        }
        std::vector<float> got(MFCC::numCoefficients);
        ASSERT_EQ(mfcc.process(spectrum.data(), n), 0);
        mfcc.getResult(got.data());
        for (int j = 0; j < MFCC::numCoefficients; ++j)
        {
            float c = 0.0f;
            for (int m = 0; m < MFCC::numBands; ++m)
                c += energy[m] * mfcc.getDctRow(j)[m];
            // Exact equality holds only while both sides add in the same order, with bins and
            // bands ascending, and form the product before adding it.
            EXPECT_EQ(got[j], c) << "n " << n << ", coefficient " << j;
        }
    }
}
