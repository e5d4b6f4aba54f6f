#include "PendrelFrontEnd.h"

#include "OrvTest/BitHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace orvale;
using orvtest::bitHash;

namespace
{
constexpr int frameSize = PendrelFrontEnd::featuresPerFrame;
constexpr double pi = 3.14159265358979323846;

// Offsets of each resolution's log energies and differences inside a frame.
constexpr int energyOffset[] = {0, 44, 136};
constexpr int diffOffset[] = {22, 90, 228};

using Channels = std::vector<std::vector<float>>;

std::vector<float> runFrontEnd(PendrelFrontEnd& frontEnd, const Channels& channels, int blockSize)
{
    std::vector<float> features;
    const std::size_t numSamples = channels[0].size();
    std::vector<const float*> pointers(channels.size());
    for (std::size_t start = 0; start < numSamples; start += static_cast<std::size_t>(blockSize))
    {
        const std::size_t n = std::min(static_cast<std::size_t>(blockSize), numSamples - start);
        for (std::size_t c = 0; c < channels.size(); ++c)
            pointers[c] = channels[c].data() + start;
        frontEnd.process(AudioBlockView<const float>(pointers.data(), pointers.size(), n),
                         features);
    }
    return features;
}

std::vector<float> features(const Channels& channels, float sampleRate, bool finalFlush,
                            int blockSize = 1024)
{
    PendrelFrontEnd frontEnd;
    frontEnd.prepare({sampleRate, blockSize});
    auto result = runFrontEnd(frontEnd, channels, blockSize);
    if (finalFlush)
        frontEnd.flush(result, true);
    return result;
}

std::vector<float> noise(std::size_t n, unsigned seed, float amplitude = 0.3f)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> x(n);
    for (auto& v : x)
        v = uniform(generator);
    return x;
}

// A signal defined in continuous time, so that it can be sampled at any rate: a chord of
// slowly swelling partials with a few soft bursts.
double musicAt(double t)
{
    double value = 0.0;
    const double partials[] = {110.0, 220.0, 330.0, 523.25, 880.0, 1318.5, 2637.0};
    for (std::size_t i = 0; i < std::size(partials); ++i)
        value += 0.08 * (1.0 + 0.5 * std::sin(2 * pi * 0.7 * t + i)) *
                 std::sin(2 * pi * partials[i] * t);
    for (double onset : {0.31, 0.77, 1.24})
        if (t >= onset)
            value += 0.3 * std::exp(-(t - onset) * 30.0) * std::sin(2 * pi * 3000.0 * (t - onset));
    return value;
}

std::vector<float> sampled(double sampleRate, double seconds)
{
    std::vector<float> x(static_cast<std::size_t>(sampleRate * seconds));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(musicAt(static_cast<double>(i) / sampleRate));
    return x;
}

double sumOfLogEnergies(const std::vector<float>& f, std::size_t frame, int r)
{
    double total = 0.0;
    for (int b = 0; b < PendrelFrontEnd::numBands[static_cast<std::size_t>(r)]; ++b)
        total += f[frame * frameSize + static_cast<std::size_t>(energyOffset[r] + b)];
    return total;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Clicks of alternating sign every 0.3 s over integer-generated noise: the same samples on
// every platform, without the standard library's distributions or maths functions.
std::vector<float> clicksOverNoise(std::size_t n, unsigned seed, int period)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noiseValue = static_cast<float>(seed >> 8) * (0.2f / 16777216.0f) - 0.1f;
        const auto inPeriod = static_cast<int>(i % static_cast<std::size_t>(period));
        const float decay = inPeriod < 600 ? 1.0f - static_cast<float>(inPeriod) / 600.0f : 0.0f;
        const float sign = (i / 7) % 2 == 0 ? 1.0f : -1.0f;
        x[i] = noiseValue + 0.6f * decay * sign;
    }
    return x;
}

} // namespace

TEST(PendrelFrontEnd, oneSecondGives96FramesThen101AfterAFinalFlush)
{
    PendrelFrontEnd frontEnd;
    frontEnd.prepare({44100.0f, 1024});
    auto f = runFrontEnd(frontEnd, {noise(44100, 1)}, 1024);
    EXPECT_EQ(PendrelFrontEnd::getFeatureShape(f).first, 96u);
    EXPECT_EQ(PendrelFrontEnd::getFeatureShape(f).second, 320);
    frontEnd.flush(f, true);
    EXPECT_EQ(f.size(), 101u * frameSize);
}

TEST(PendrelFrontEnd, firstFramesHaveZeroDifferencesWhereNoEarlierFrameExists)
{
    const auto f = features({noise(20000, 2)}, 44100.0f, false);
    ASSERT_GE(f.size(), 2u * frameSize);
    for (int r = 0; r < 3; ++r)
        for (int b = 0; b < PendrelFrontEnd::numBands[static_cast<std::size_t>(r)]; ++b)
            EXPECT_EQ(f[static_cast<std::size_t>(diffOffset[r] + b)], 0.0f) << r << " " << b;

    // Frame 1: the 4096 frame still looks two frames back, the others have real changes.
    for (int b = 0; b < 92; ++b)
        EXPECT_EQ(f[frameSize + static_cast<std::size_t>(diffOffset[2] + b)], 0.0f) << b;
    for (int r = 0; r < 2; ++r)
    {
        float largest = 0.0f;
        for (int b = 0; b < PendrelFrontEnd::numBands[static_cast<std::size_t>(r)]; ++b)
            largest = std::max(largest, f[frameSize + static_cast<std::size_t>(diffOffset[r] + b)]);
        EXPECT_GT(largest, 0.0f) << r;
    }
}

TEST(PendrelFrontEnd, framesMatchADoublePrecisionReference)
{
    // Frame n is centred on input sample 441 n; each frame size N takes the N samples around
    // it with the Hann window w[i] = 0.5 (1 - cos(2 pi (i + 1) / (N + 1))).
    const auto x = noise(30000, 3, 0.5f);
    const auto f = features({x}, 44100.0f, false);
    PendrelFrontEnd bandsSource;

    auto logEnergies = [&](int n, int r)
    {
        const int size = PendrelFrontEnd::fftSizes[static_cast<std::size_t>(r)];
        std::vector<double> frame(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i)
        {
            const long index = 441L * n - size / 2 + i;
            const double sample = index >= 0 && index < static_cast<long>(x.size())
                                      ? x[static_cast<std::size_t>(index)]
                                      : 0.0;
            frame[static_cast<std::size_t>(i)] =
                sample * 0.5 * (1.0 - std::cos(2 * pi * (i + 1) / (size + 1)));
        }
        std::vector<double> magnitude(static_cast<std::size_t>(size / 2 + 1));
        for (int k = 0; k <= size / 2; ++k)
        {
            std::complex<double> sum = 0.0;
            for (int i = 0; i < size; ++i)
                sum += frame[static_cast<std::size_t>(i)] * std::polar(1.0, -2 * pi * k * i / size);
            magnitude[static_cast<std::size_t>(k)] = std::abs(sum);
        }
        std::vector<double> result;
        for (const auto& band : bandsSource.getFilterBands(r))
        {
            double energy = 0.0;
            for (std::size_t i = 0; i < band.weights.size(); ++i)
                energy += band.weights[i] * magnitude[static_cast<std::size_t>(band.firstBin) + i];
            result.push_back(std::log10(1.0 + energy));
        }
        return result;
    };

    for (int n : {5, 40})
        for (int r = 0; r < 3; ++r)
        {
            SCOPED_TRACE(::testing::Message() << "frame " << n << " r " << r);
            const auto current = logEnergies(n, r);
            const auto earlier =
                logEnergies(n - PendrelFrontEnd::diffLags[static_cast<std::size_t>(r)], r);
            for (std::size_t b = 0; b < current.size(); ++b)
            {
                const std::size_t base = static_cast<std::size_t>(n) * frameSize;
                // Single-precision FFT, dot products and logarithm: a few 1e-6 of the value.
                EXPECT_NEAR(f[base + static_cast<std::size_t>(energyOffset[r]) + b], current[b],
                            2e-5)
                    << b;
                EXPECT_NEAR(f[base + static_cast<std::size_t>(diffOffset[r]) + b],
                            std::max(0.0, current[b] - earlier[b]), 4e-5)
                    << b;
            }
        }
}

TEST(PendrelFrontEnd, keepsTheExactFeaturesTheNetworkWasTrainedOn)
{
    // The trained network expects these features to the last bit, so a faster front end
    // must produce them unchanged. The hashes were taken from the front end the network
    // was trained with; a rewrite that changes any bit fails here.
    struct Case
    {
        float rate;
        int blockSize;
        std::uint64_t expectedHash;
    };
    const Case cases[] = {{44100.0f, 1024, 0x7a889e1102ac5c17u},
                          {48000.0f, 1000, 0xa66c1170c33af637u}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        const auto n = static_cast<std::size_t>(2.5f * c.rate);
        const int period = static_cast<int>(0.3f * c.rate);
        const auto f = features({clicksOverNoise(n, 5, period), clicksOverNoise(n, 6, period)},
                                c.rate, true, c.blockSize);
        EXPECT_EQ(f.size() % frameSize, 0u);
        EXPECT_EQ(bitHash(f), c.expectedHash) << std::hex << bitHash(f);
    }
}

TEST(PendrelFrontEnd, clickPeaksInTheFrameAtItsTimeAlsoAfterAReset)
{
    for (float rate : {44100.0f, 48000.0f})
    {
        PendrelFrontEnd frontEnd;
        frontEnd.prepare({rate, 512});
        runFrontEnd(frontEnd, {noise(30000, 4)}, 512);

        for (int pass = 0; pass < 2; ++pass)
        {
            for (int k : {0, 7, 23, 60})
            {
                SCOPED_TRACE(::testing::Message()
                             << "rate " << rate << " pass " << pass << " k " << k);
                frontEnd.reset();
                // At 48 kHz the click sits at the same time, k x 10 ms.
                std::vector<float> x(static_cast<std::size_t>(rate * 0.8f), 0.0f);
                x[static_cast<std::size_t>(std::lround(k * rate / 100.0f))] = 1.0f;
                auto f = runFrontEnd(frontEnd, {x}, 512);
                frontEnd.flush(f, true);
                const std::size_t frames = f.size() / frameSize;
                for (int r = 0; r < 3; ++r)
                {
                    std::size_t peak = 0;
                    for (std::size_t n = 1; n < frames; ++n)
                        if (sumOfLogEnergies(f, n, r) > sumOfLogEnergies(f, peak, r))
                            peak = n;
                    EXPECT_EQ(peak, static_cast<std::size_t>(k)) << "r " << r;
                }
            }
        }
    }
}

TEST(PendrelFrontEnd, resetStartsAFreshSignal)
{
    for (float rate : {44100.0f, 48000.0f, 22050.0f})
    {
        SCOPED_TRACE(rate);
        const auto x = noise(static_cast<std::size_t>(rate), 5);
        PendrelFrontEnd frontEnd;
        frontEnd.prepare({rate, 1024});
        auto first = runFrontEnd(frontEnd, {noise(12345, 6)}, 1024);
        frontEnd.flush(first, false);
        frontEnd.reset();
        auto again = runFrontEnd(frontEnd, {x}, 1024);
        frontEnd.flush(again, true);
        EXPECT_TRUE(sameBits(again, features({x}, rate, true)));
    }
}

TEST(PendrelFrontEnd, identicalChannelsGiveTheFramesOfOne)
{
    const auto x = noise(40000, 7);
    const auto mono = features({x}, 44100.0f, true);
    EXPECT_TRUE(sameBits(features({x, x}, 44100.0f, true), mono));
    EXPECT_TRUE(sameBits(features({x, x, x, x}, 44100.0f, true), mono));
    // The mean, not the sum: a channel of the negated signal cancels it.
    std::vector<float> negated(x.size());
    std::transform(x.begin(), x.end(), negated.begin(), [](float v) { return -v; });
    const auto silent = features({x, negated}, 44100.0f, true);
    for (float v : silent)
        ASSERT_EQ(v, 0.0f);
}

TEST(PendrelFrontEnd, frameTimesDoNotDependOnTheBlockSize)
{
    const auto x = noise(50000, 8);
    const auto reference = features({x}, 44100.0f, true, 1024);
    for (int blockSize : {1, 441, 4096, 50000})
        EXPECT_TRUE(sameBits(features({x}, 44100.0f, true, blockSize), reference)) << blockSize;
}

TEST(PendrelFrontEnd, resampledInputGivesFramesCloseToTheSameSignalAt44100)
{
    const auto reference = features({sampled(44100.0, 1.6)}, 44100.0f, true);
    for (double rate : {48000.0, 32000.0})
    {
        SCOPED_TRACE(rate);
        const auto f = features({sampled(rate, 1.6)}, static_cast<float>(rate), true);
        ASSERT_EQ(f.size(), reference.size());
        double worst = 0.0;
        for (std::size_t n = 0; n < f.size() / frameSize; ++n)
            for (int r = 0; r < 3; ++r)
                for (int b = 0; b < PendrelFrontEnd::numBands[static_cast<std::size_t>(r)]; ++b)
                {
                    const std::size_t i =
                        n * frameSize + static_cast<std::size_t>(energyOffset[r] + b);
                    worst = std::max(worst, static_cast<double>(std::abs(f[i] - reference[i])));
                }
        RecordProperty("worstLogEnergyDifferenceAt" + std::to_string(static_cast<int>(rate)),
                       std::to_string(worst));
        // Tolerance 0.02 in log10(1 + energy) on every band of every frame, the first and
        // the last included (the short interpolator leaves about 0.005 at 48 kHz and 0.013
        // at 32 kHz).
        EXPECT_LT(worst, 0.02);
    }
}

TEST(PendrelFrontEnd, nonFinalFlushLeavesTheFollowingFramesUnchanged)
{
    // The same blocks with and without a non-final flush between them; the frames the flush
    // appends are dropped, as the tracker does.
    auto run = [](float rate, const std::vector<float>& x, std::size_t split, bool withFlush)
    {
        PendrelFrontEnd frontEnd;
        frontEnd.prepare({rate, 256});
        const std::vector<float> head(x.begin(), x.begin() + static_cast<long>(split));
        const std::vector<float> tail(x.begin() + static_cast<long>(split), x.end());
        auto f = runFrontEnd(frontEnd, {head}, 256);
        if (withFlush)
        {
            const std::size_t kept = f.size();
            frontEnd.flush(f, false);
            EXPECT_GT(f.size(), kept);
            f.resize(kept);
        }
        auto more = runFrontEnd(frontEnd, {tail}, 256);
        f.insert(f.end(), more.begin(), more.end());
        frontEnd.flush(f, true);
        return f;
    };

    struct Case
    {
        float rate;
        std::size_t split; // samples fed before the flush
    };
    // 300 samples: the flush comes before the hops that precede frame 0 have passed.
    const Case cases[] = {{44100.0f, 300}, {44100.0f, 9000}, {48000.0f, 300}, {48000.0f, 9000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, flush after " << c.split);
        const auto x = noise(static_cast<std::size_t>(c.rate * 0.5f), 9);
        const auto without = run(c.rate, x, c.split, false);
        EXPECT_EQ(without.size(), 51u * frameSize);
        EXPECT_TRUE(sameBits(run(c.rate, x, c.split, true), without));
    }
}

TEST(PendrelFrontEnd, nonFinalFlushAt44100GivesTheFramesOfAFinalOne)
{
    const auto x = noise(20000, 10);
    PendrelFrontEnd frontEnd;
    frontEnd.prepare({44100.0f, 1024});
    auto f = runFrontEnd(frontEnd, {x}, 1024);
    frontEnd.flush(f, false);
    EXPECT_TRUE(sameBits(f, features({x}, 44100.0f, true)));
}

TEST(PendrelFrontEnd, refusesInputItCannotUse)
{
    {
        PendrelFrontEnd frontEnd;
        std::vector<float> f;
        std::vector<float> x(16, 0.0f);
        EXPECT_THROW(frontEnd.process(AudioBlockView<const float>(x.data(), 16), f),
                     std::runtime_error);
        EXPECT_THROW(frontEnd.flush(f, true), std::runtime_error);
        EXPECT_THROW(frontEnd.prepare({0.0f, 1024}), std::runtime_error);
        EXPECT_THROW(frontEnd.prepare({NAN, 1024}), std::runtime_error);
        EXPECT_THROW(frontEnd.prepare({INFINITY, 1024}), std::runtime_error);
        EXPECT_THROW(frontEnd.prepare({44100.0f, std::int64_t{1} << 25}), std::runtime_error);
        EXPECT_THROW(frontEnd.prepare({44100.0f, 0}), std::runtime_error);
    }
    PendrelFrontEnd frontEnd;
    frontEnd.prepare({44100.0f, 1024});
    std::vector<float> f;
    std::vector<float> x(1025, 0.0f);
    EXPECT_THROW(frontEnd.process(AudioBlockView<const float>(x.data(), 1025), f),
                 std::runtime_error);
    EXPECT_THROW(frontEnd.process(AudioBlockView<const float>(x.data(), 0), f), std::runtime_error);
    EXPECT_THROW(
        frontEnd.process(
            AudioBlockView<const float>(static_cast<const float* const*>(nullptr), 0, 16), f),
        std::runtime_error);
    const float* missing[] = {x.data(), nullptr};
    EXPECT_THROW(frontEnd.process(AudioBlockView<const float>(missing, 2, 16), f),
                 std::runtime_error);
    EXPECT_TRUE(f.empty());
    EXPECT_NO_THROW(frontEnd.process(AudioBlockView<const float>(x.data(), 1024), f));
    EXPECT_THROW(frontEnd.getFilterBands(3), std::out_of_range);
}
