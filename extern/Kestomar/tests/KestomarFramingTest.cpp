#include "Kestomar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using orvkestomar::FeatureMatrix;
using orvkestomar::Kestomar;

namespace
{
constexpr int frameLength = 4096;
constexpr int hop = 512;
constexpr int numFeatures = 28;

using Signal = std::vector<std::vector<float>>; // channels x samples

/** A deterministic test signal: two tones per channel and a little noise. */
Signal makeSignal(int channels, int samples, double rate)
{
    Signal s(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(samples)));
    uint32_t noise = 12345u;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            const double t = i / rate;
            s[c][i] =
                static_cast<float>(0.4 * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * t) +
                                   0.2 * std::sin(2.0 * M_PI * 30.0 * t) +
                                   0.05 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0));
        }
    return s;
}

/** Runs a signal through an engine in blocks of blockSize (the whole signal
    when 0) and ends the input. */
std::unique_ptr<Kestomar> analyseInBlocks(const Signal& s, float rate, int blockSize)
{
    std::unique_ptr<Kestomar> engine(new Kestomar());
    EXPECT_EQ(engine->init(rate, static_cast<int>(s.size())), 0);
    const int total = static_cast<int>(s[0].size());
    if (blockSize <= 0)
        blockSize = total;
    std::vector<const float*> channels(s.size());
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min(blockSize, total - start);
        for (size_t c = 0; c < s.size(); ++c)
            channels[c] = s[c].data() + start;
        EXPECT_EQ(engine->process(channels.data(), n), 0);
    }
    EXPECT_EQ(engine->finishProcess(), 0);
    return engine;
}

/** The resampled length of n input samples: the outputs k at input position
    k x step lie inside the input (step as the engine forms it). */
int resampledLength(int n, float rate)
{
    const double step = static_cast<double>(rate / 11025.0f);
    int k = 0;
    while (k * step < n)
        ++k;
    return k;
}

int expectedFrames(int resampled)
{
    return (resampled >= frameLength ? (resampled - frameLength) / hop + 1 : 0) + 1;
}

float frameTime(int k)
{
    return static_cast<float>(hop * k + 2048) / 11025.0f;
}
} // namespace

namespace
{
/** The features of frame k of a signal at 11025 Hz, in double precision from
    the definitions: the resampler at step 1 delays by two samples (and so
    yields as many samples as it is given), the channels are summed and halved, the Hann window is
   symmetric over 4096 points and the magnitudes are scaled by 1/2048. */
std::vector<double> referenceFeatures(const Signal& s, int k)
{
    std::vector<double> x(frameLength);
    for (int i = 0; i < frameLength; ++i)
    {
        const int resampled = hop * k + i;
        const int input = resampled - 2;
        double sum = 0.0;
        if (input >= 0 && resampled < static_cast<int>(s[0].size()))
            for (const auto& channel : s)
                sum += channel[static_cast<size_t>(input)];
        x[i] = sum * 0.5;
    }

    std::vector<double> f(numFeatures, 0.0);
    double squares = 0.0;
    for (double v : x)
        squares += v * v;
    f[0] = 10.0 * std::log10(std::sqrt(squares / frameLength));

    std::vector<double> cosTable(frameLength), sinTable(frameLength);
    for (int i = 0; i < frameLength; ++i)
    {
        cosTable[i] = std::cos(2.0 * M_PI * i / frameLength);
        sinTable[i] = std::sin(2.0 * M_PI * i / frameLength);
    }
    for (int i = 0; i < frameLength; ++i)
        x[i] *= 0.5 * (1.0 - std::cos(2.0 * M_PI * i / (frameLength - 1)));

    const int usedBins = 600; // the highest band ends at 1529.88 Hz, bin 568
    std::vector<double> magnitude(usedBins);
    for (int b = 0; b < usedBins; ++b)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < frameLength; ++i)
        {
            const int phase = static_cast<int>((static_cast<int64_t>(b) * i) % frameLength);
            re += x[i] * cosTable[phase];
            im -= x[i] * sinTable[phase];
        }
        magnitude[b] = std::sqrt(re * re + im * im) / 2048.0;
    }

    double bass = 0.0;
    for (int b = 0; b <= 14; ++b)
        bass += magnitude[b];
    f[1] = 2.0 * std::log10(bass);

    double edges[42];
    for (int i = 0; i < 13; ++i)
        edges[i] = 133.3333 / 4.0 + i * 66.666664;
    for (int j = 0; j < 29; ++j)
        edges[13 + j] = edges[12] * std::pow(1.0711703, j + 1);
    double energy[40];
    for (int m = 0; m < 40; ++m)
    {
        const double lower = edges[m] / 4, centre = edges[m + 1] / 4, upper = edges[m + 2] / 4;
        double sum = 0.0;
        for (int b = 0; b < usedBins; ++b)
        {
            const double hz = b * 5512.5 / 2048.0;
            double w = 0.0;
            if (lower < hz && hz <= centre)
                w = 2.0 / (upper - lower) * (hz - lower) / (centre - lower);
            else if (centre < hz && hz < upper)
                w = 2.0 / (upper - lower) * (upper - hz) / (upper - centre);
            sum += w * magnitude[b];
        }
        energy[m] = std::log10(sum);
    }
    for (int j = 0; j < 26; ++j)
    {
        double c = 0.0;
        for (int m = 0; m < 40; ++m)
            c += energy[m] * std::cos(M_PI * j * (2 * m + 1) / 80.0) *
                 std::sqrt((j == 0 ? 1.0 : 2.0) / 40.0);
        f[2 + j] = c;
    }
    return f;
}
} // namespace

TEST(KestomarFraming, shortRecordingGivesOneFrameAtTheHalfFrame)
{
    const Signal s = makeSignal(1, 4095, 11025.0);
    const auto engine = analyseInBlocks(s, 11025.0f, 1024);
    const FeatureMatrix& frames = engine->getFrameFeatures();
    ASSERT_EQ(frames.getCount(), 1);
    // Built from the whole recording, zero-padded.
    const std::vector<double> expected = referenceFeatures(s, 0);
    for (int v = 0; v < numFeatures; ++v)
        EXPECT_NEAR(frames.getRow(0)[v], expected[v], 5e-5) << "value " << v;
    EXPECT_EQ(frames.getTime(0), 2048.0f / 11025.0f);
    EXPECT_NEAR(frames.getTime(0), 0.18576f, 1e-5f);
    EXPECT_TRUE(engine->areFeaturesComplete());
}

TEST(KestomarFraming, exactlyOneFrameOfAudioGivesTwoFrames)
{
    const Signal s = makeSignal(2, 4096, 11025.0);
    const auto engine = analyseInBlocks(s, 11025.0f, 1000);
    const FeatureMatrix& frames = engine->getFrameFeatures();
    ASSERT_EQ(frames.getCount(), 2);
    EXPECT_EQ(frames.getTime(0), 2048.0f / 11025.0f);
    EXPECT_EQ(frames.getTime(1), 2560.0f / 11025.0f);
}

TEST(KestomarFraming, frameCountFollowsTheResampledLength)
{
    for (float rate : {11025.0f, 22050.0f, 44100.0f, 48000.0f})
    {
        const double ratio = rate / 11025.0;
        // Around the first frame boundary, and a few hops further on.
        std::vector<int> lengths;
        for (int resampled : {100, 4095, 4096, 4097, 4607, 4608, 4609, 9000, 20000})
            lengths.push_back(static_cast<int>(std::ceil(resampled * ratio)));
        for (int n : lengths)
        {
            const Signal s = makeSignal(1, n, rate);
            const auto engine = analyseInBlocks(s, rate, 1024);
            const FeatureMatrix& frames = engine->getFrameFeatures();
            const int resampled = resampledLength(n, rate);
            ASSERT_EQ(frames.getCount(), expectedFrames(resampled))
                << rate << " Hz, " << n << " samples, " << resampled << " resampled";
            for (int k = 0; k < frames.getCount(); ++k)
                EXPECT_EQ(frames.getTime(k), frameTime(k));
        }
    }
}

TEST(KestomarFraming, framesDoNotDependOnHowTheInputIsCut)
{
    for (float rate : {11025.0f, 22050.0f, 44100.0f, 48000.0f})
    {
        const Signal s = makeSignal(2, static_cast<int>(1.3 * rate), rate);
        const auto reference = analyseInBlocks(s, rate, 1024);
        const FeatureMatrix& expected = reference->getFrameFeatures();
        ASSERT_GT(expected.getCount(), 10);
        // 0 hands the whole signal over at once: more than one block's worth.
        for (int blockSize : {4000, 777, 1, 0})
        {
            const auto engine = analyseInBlocks(s, rate, blockSize);
            const FeatureMatrix& frames = engine->getFrameFeatures();
            ASSERT_EQ(frames.getCount(), expected.getCount())
                << rate << " Hz, blocks " << blockSize;
            for (int k = 0; k < frames.getCount(); ++k)
            {
                EXPECT_EQ(frames.getTime(k), expected.getTime(k));
                for (int v = 0; v < numFeatures; ++v)
                    ASSERT_EQ(frames.getRow(k)[v], expected.getRow(k)[v])
                        << rate << " Hz, blocks " << blockSize << ", frame " << k << ", value "
                        << v;
            }
        }
    }
}

TEST(KestomarFraming, silenceGivesZeroFeaturesInEveryFrame)
{
    const Signal s(2, std::vector<float>(30000, 0.0f));
    const auto engine = analyseInBlocks(s, 44100.0f, 1024);
    const FeatureMatrix& frames = engine->getFrameFeatures();
    ASSERT_EQ(frames.getCount(), expectedFrames(7500));
    for (int k = 0; k < frames.getCount(); ++k)
        for (int v = 0; v < numFeatures; ++v)
            ASSERT_EQ(frames.getRow(k)[v], 0.0f) << "frame " << k << ", value " << v;
}

TEST(KestomarFraming, downMixHalvesTheSumOfTheChannels)
{
    // A stereo signal of two equal channels is the mean of the two, the mono
    // signal half of its one channel: 3.01 of these 10 x log10 units apart.
    const Signal mono = makeSignal(1, 20000, 11025.0);
    const Signal stereo = {mono[0], mono[0]};
    const auto m = analyseInBlocks(mono, 11025.0f, 1024);
    const auto s = analyseInBlocks(stereo, 11025.0f, 1024);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(s->getFrameFeatures().getRow(k)[0] - m->getFrameFeatures().getRow(k)[0],
                    10.0 * std::log10(2.0), 1e-4);
}

TEST(KestomarFraming, frameFeaturesMatchADoublePrecisionReference)
{
    const Signal s = makeSignal(2, 12000, 11025.0);
    const auto engine = analyseInBlocks(s, 11025.0f, 1024);
    const FeatureMatrix& frames = engine->getFrameFeatures();
    ASSERT_EQ(frames.getCount(), 17);
    // Two frames of the stream and the zero-padded last one.
    for (int k : {0, 3, 16})
    {
        const std::vector<double> expected = referenceFeatures(s, k);
        // Single-precision sums over 4096 samples and the float FFT keep every
        // value within about 1e-5 of the reference.
        EXPECT_NEAR(frames.getRow(k)[0], expected[0], 5e-5) << "RMS of frame " << k;
        EXPECT_NEAR(frames.getRow(k)[1], expected[1], 5e-5) << "bass of frame " << k;
        for (int v = 2; v < numFeatures; ++v)
            EXPECT_NEAR(frames.getRow(k)[v], expected[v], 5e-5)
                << "MFCC " << v - 2 << " of frame " << k;
    }
}
