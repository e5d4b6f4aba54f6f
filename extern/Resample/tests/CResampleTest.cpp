/*
 * Tests the windowed-sinc resampler in its float and 16-bit forms. makeInstance() builds an owned
 * instance with its rates set, runStream() feeds it a mono stream in chosen blocks, and
 * filteredInput() computes the expected output directly in double as a separate reference. The
 * tests pin down counts, positions, independence from block sizes, refusals that leave the state
 * alone and the surplus carried by fixed-size output. Calls on one instance build on each other,
 * so comparisons use a fresh instance or a twin.
 */
#include "Resample/CResampleFloat.h"
#include "Resample/CResampleInt.h"
#include "Resample/ResampleFactory.h"
#include "ResampleTestSignals.h"

#include "VectorFft/VectorOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace resampletest;

namespace
{
struct Destroy
{
    // The pointer arrives by value, so destroyResampleInstance() nulls this copy and not the
    // owner's pointer.
    void operator()(CResampleBase* instance) const { destroyResampleInstance(&instance); }
};
using Instance = std::unique_ptr<CResampleBase, Destroy>;

// A gain of 1 replaces the 0.99 an instance starts with, so outputs compare directly with the
// filtered input. Setting the rates here brings the history to its size before the first block.
Instance makeInstance(int length, int maxBlock, float inRate, float outRate, int channels = 1,
                      int type = 0, float gain = 1.f)
{
    CResampleBase* raw = nullptr;
    // EXPECT and not ASSERT, because a failed ASSERT returns without a value, which a function
    // with a result cannot do.
    EXPECT_EQ(createResampleInstance(&raw, length, maxBlock, channels, type), 0);
    EXPECT_EQ(setResampleGain(raw, gain), 0);
    raw->setRates(0.0, inRate, outRate);
    return Instance(raw);
}

/** Runs a mono stream through process() in the given blocks; the outputs of all
    calls, concatenated. Checks that getNumOutputSamples predicted every call. */
std::vector<float> runStream(CResampleBase& resampler, const std::vector<float>& input,
                             const std::vector<int>& blocks, float inRate, float outRate,
                             std::vector<int>* counts = nullptr)
{
    std::vector<float> output;
    // Room for eight times the largest block. The steepest rise among these tests doubles the
    // rate, so a call stays well below it.
    std::vector<float> out(static_cast<std::size_t>(resampler.getMaxBlockFrames()) * 8 + 64);
    std::size_t done = 0;
    for (int n : blocks)
    {
        // Asked first, since the count depends on state that process() then changes.
        const int predicted = resampler.getNumOutputSamples(n, inRate, outRate);
        const int produced =
            resampler.process(input.data() + done, out.data(), inRate, outRate, 1, n);
        EXPECT_EQ(produced, predicted);
        if (counts != nullptr)
            counts->push_back(produced);
        output.insert(output.end(), out.begin(), out.begin() + produced);
        done += static_cast<std::size_t>(n);
    }
    return output;
}

/** The one-sided filter of the classic resampler at distance u input-sample
    intervals (of the table, i.e. after stretching), computed in double. */
double filterAt(double u, int length, double cutoff)
{
    // sin(pi u c) / (pi u) tends to c as u goes to 0, and the window is 1 there; the formula below
    // would divide 0 by 0.
    if (u == 0.0)
        return cutoff;
    // Sums the squares of (x / 2)^k / k! by multiplying each term by (x / 2k)^2. At x = 9 the
    // terms no longer change the sum long before k reaches 200.
    const auto besselI0 = [](double x)
    {
        double sum = 1, term = 1;
        for (int k = 1; k < 200; ++k)
        {
            term *= (x / (2 * k)) * (x / (2 * k));
            sum += term;
        }
        return sum;
    };
    // v runs from 0 at the centre to 1 at entry 256 x length - 1. For length 3 that is u = 767 /
    // 256, about 2.996.
    const double v = u * 256.0 / (256.0 * length - 1.0);
    // Between that entry and u = length, v exceeds 1. The max keeps the root real there and the
    // window stays at 1 / I0(9).
    const double window = besselI0(9.0 * std::sqrt(std::max(0.0, 1.0 - v * v))) / besselI0(9.0);
    return window * std::sin(pi * u * cutoff) / (pi * u);
}

/** The windowed-sinc filtered input at input position t (0 = first input
    sample; samples outside the input count as silence). */
double filteredInput(const std::vector<float>& x, double t, int length, double ratio, double gain)
{
    // A falling rate widens the filter by 1 / ratio: at ratio 0.25 and length 16 it reaches 64
    // input frames to each side. A rising rate leaves its width alone.
    const double stretch = std::min(1.0, ratio);
    // Length 3 gives 0.90234375 and length 16 gives 0.9125, the values filterStartsAtTheCutoff
    // expects.
    const double cutoff = (static_cast<float>(length) * 0.025f) * 0.03125f + 0.9f;
    const long centre = static_cast<long>(std::floor(t));
    double sum = 0;
    // The cast drops less than half of 1 / stretch, and the doubled length makes up for it. From
    // 48000 to 44100 at length 3, the loop scans 8 frames to each side where about 3.3 count.
    for (long n = centre - 2 * length * static_cast<long>(1 / stretch) - 2;
         n <= centre + 2 * length * static_cast<long>(1 / stretch) + 2; ++n)
    {
        const double u = std::abs(t - static_cast<double>(n)) * stretch;
        // The left half (frames up to the centre) reaches L intervals, the
        // right half one table entry less.
        const double limit = n <= centre ? length : length - 1.0 / 256.0;
        if (u >= limit || n < 0 || n >= static_cast<long>(x.size()))
            continue;
        sum += x[static_cast<std::size_t>(n)] * filterAt(u, length, cutoff);
    }
    // A filter widened by 1 / ratio sums that many times more input, so the factor ratio brings
    // the level back.
    return sum * gain * (ratio < 1 ? ratio : 1.0);
}

/** An interpolator length and a conversion. */
struct RateCase
{
    int length;
    float inRate, outRate;
};

struct CountCase
{
    int length;
    float inRate, outRate;
    // What getHistoryFrames() must give before the first block is processed.
    int historyAfterSetRates;
    std::vector<int> expected; ///< outputs of successive blocks of 1024 frames
};
} // namespace

// From 48000 to 44100 a block of 1024 is worth 940.8 outputs, so later calls give 941 or 940. The
// first gives fewer because the history must fill: doubling the rate gives 2 x (1024 - 8) = 2032,
// and a quarter of the rate (1024 - 69) / 4 = 238.75, counted as 239.
TEST(CResample, callsReturnTheWorkedExampleCounts)
{
    const std::vector<CountCase> cases = {
        {3, 48000.f, 44100.f, 8, {934, 941, 941, 941, 940, 941}},
        {3, 22050.f, 44100.f, 8, {2032, 2048, 2048, 2048}},
        {16, 44100.f, 11025.f, 69, {239, 256, 256, 256}},
    };
    for (const auto& c : cases)
    {
        auto resampler = makeInstance(c.length, 1024, c.inRate, c.outRate);
        EXPECT_EQ(resampler->getHistoryFrames(), c.historyAfterSetRates);
        const auto input = noise(1024 * c.expected.size(), 1);
        std::vector<int> counts;
        runStream(*resampler, input, std::vector<int>(c.expected.size(), 1024), c.inRate, c.outRate,
                  &counts);
        EXPECT_EQ(counts, c.expected) << c.inRate << " -> " << c.outRate;
    }
}

// Without setRates() the instance starts at 34 frames, and processing at a quarter of the rate
// raises this to 69. The counts equal those of the third case above, so the late growth does not
// alter them.
TEST(CResample, historyGrowsInProcessWithoutSetRates)
{
    CResampleBase* raw = nullptr;
    ASSERT_EQ(createResampleInstance(&raw, 16, 1024, 1, 0), 0);
    Instance resampler(raw);
    EXPECT_EQ(resampler->getHistoryFrames(), 34);
    std::vector<int> counts;
    runStream(*resampler, noise(3072, 2), {1024, 1024, 1024}, 44100.f, 11025.f, &counts);
    EXPECT_EQ(resampler->getHistoryFrames(), 69);
    EXPECT_EQ(counts, (std::vector<int>{239, 256, 256}));
}

TEST(CResample, outputIsTheFilteredInputAtItsExactPosition)
{
    // The cases cover a small fall in rate, a doubling, a quarter of the rate with a long filter,
    // and a moderate rise.
    for (const RateCase c : {RateCase{3, 48000.f, 44100.f}, RateCase{3, 22050.f, 44100.f},
                             RateCase{16, 44100.f, 11025.f}, RateCase{8, 32000.f, 44100.f}})
    {
        auto resampler = makeInstance(c.length, 1000, c.inRate, c.outRate);
        const auto input = noise(6000, 3);
        const auto output =
            runStream(*resampler, input, blocksFor(input.size(), {1000}), c.inRate, c.outRate);
        // Without this, an empty output would leave the worst error at 0 and pass.
        ASSERT_GT(output.size(), 1000u);
        // The positions advance by the single-precision reciprocal of the ratio.
        const float ratio = c.outRate / c.inRate;
        const double step = static_cast<double>(1.f / ratio);
        double worst = 0;
        for (std::size_t j = 0; j < output.size(); ++j)
            worst = std::max(
                worst, std::abs(output[j] - filteredInput(input, j * step, c.length, ratio, 1.0)));
        // Table interpolation and the 1/32768-frame position grid, against a
        // signal of peak 0.5.
        EXPECT_LT(worst, 2e-4) << c.inRate << " -> " << c.outRate << ", L = " << c.length;
    }
}

// 1000 Hz lies well below half of the lowest output rate, 11025, so its level must survive. The
// expected delay is 0, not the two samples of the fast resampler, because output j belongs to
// input position j x step.
TEST(CResample, sineKeepsItsTimingAndAmplitude)
{
    for (const RateCase c : {RateCase{3, 48000.f, 44100.f}, RateCase{16, 48000.f, 44100.f},
                             RateCase{16, 44100.f, 11025.f}, RateCase{3, 22050.f, 44100.f}})
    {
        auto resampler = makeInstance(c.length, 1024, c.inRate, c.outRate);
        const auto input = sine(static_cast<std::size_t>(c.inRate), 1000.0, c.inRate);
        const auto output =
            runStream(*resampler, input, blocksFor(input.size(), {1024}), c.inRate, c.outRate);
        // The phase gained per input sample. The last argument of the fit is the distance between
        // outputs, inRate / outRate input samples.
        const double omega = 2 * pi * 1000.0 / c.inRate;
        const std::size_t settle = 200;
        const SineFit fit = fitSine(output, settle, output.size() - 2 * settle, omega,
                                    static_cast<double>(c.inRate) / c.outRate);
        EXPECT_NEAR(decibels(fit.amplitude), 0.0, 0.1)
            << c.inRate << " -> " << c.outRate << " L " << c.length;
        EXPECT_NEAR(fit.delay, 0.0, 0.01) << c.inRate << " -> " << c.outRate << " L " << c.length;
    }
}

TEST(CResample, blockSizesDoNotChangeTheOutput)
{
    const int maxBlock = 1024;
    // Blocks of 1, 2 and 3 frames are shorter than the smallest history, 8, so it has to build up
    // over several calls. The 0 shows that an empty call disturbs nothing.
    const std::vector<std::vector<int>> patterns = {
        {1}, {2}, {3}, {1000}, {maxBlock}, {1, 2, 3, 1000, maxBlock, 0}};
    for (const RateCase c : {RateCase{3, 48000.f, 44100.f}, RateCase{3, 22050.f, 44100.f},
                             RateCase{16, 44100.f, 11025.f}, RateCase{3, 96000.f, 44100.f}})
    {
        const auto input = noise(5000, 4);
        std::vector<float> reference;
        for (const auto& pattern : patterns)
        {
            // A fresh instance for each pattern, as history and position carry over between calls.
            // The output of the first pattern, one frame at a time, becomes the reference.
            auto resampler = makeInstance(c.length, maxBlock, c.inRate, c.outRate);
            const auto output =
                runStream(*resampler, input, blocksFor(input.size(), pattern), c.inRate, c.outRate);
            if (reference.empty())
            {
                reference = output;
                continue;
            }
            // The stream's end may fall differently; what was emitted must agree.
            const std::size_t common = std::min(reference.size(), output.size());
            EXPECT_LE(std::max(reference.size(), output.size()) - common, 2u);
            // Exact equality, so the arithmetic for a frame may not depend on where the blocks
            // were cut.
            for (std::size_t j = 0; j < common; ++j)
                ASSERT_EQ(output[j], reference[j]) << "frame " << j << ", blocks of " << pattern[0]
                                                   << ", " << c.inRate << " -> " << c.outRate;
        }
    }
}

// 5 frames are fewer than the history of 8, so the first call cannot produce anything yet.
TEST(CResample, shortFirstCallReturnsNothingAndItsFramesCountLater)
{
    auto resampler = makeInstance(3, 1024, 48000.f, 44100.f);
    const auto input = noise(2048, 5);
    std::vector<int> counts;
    runStream(*resampler, input, {5, 1019, 1024}, 48000.f, 44100.f, &counts);
    // 5 + 1019 frames are the first 1024: the same 934 as a single first block.
    EXPECT_EQ(counts, (std::vector<int>{0, 934, 941}));
}

// Each refused call has one wrong argument: 257 frames where 256 is the limit, two channels for a
// mono instance, a zero rate, a NaN rate, and 300 frames for fixed output. The twin sees none of
// them, so equal streams at the end show that position and history did not move.
TEST(CResample, refusesBlockLargerThanPrepared)
{
    auto resampler = makeInstance(3, 256, 48000.f, 44100.f);
    auto twin = makeInstance(3, 256, 48000.f, 44100.f);
    const auto input = noise(1024, 6);
    std::vector<float> out(1024);
    EXPECT_THROW(resampler->process(input.data(), out.data(), 48000.f, 44100.f, 1, 257),
                 std::invalid_argument);
    EXPECT_THROW(resampler->process(input.data(), out.data(), 48000.f, 44100.f, 2, 16),
                 std::invalid_argument);
    EXPECT_THROW(resampler->process(input.data(), out.data(), 0.f, 44100.f, 1, 16),
                 std::invalid_argument);
    EXPECT_THROW(resampler->process(input.data(), out.data(), 48000.f, NAN, 1, 16),
                 std::invalid_argument);
    EXPECT_THROW(
        resampler->processFixedOutput(input.data(), out.data(), 48000.f, 44100.f, 1, 300, 100),
        std::invalid_argument);
    // The refused calls left no trace.
    const auto blocks = blocksFor(input.size(), {256});
    EXPECT_EQ(runStream(*resampler, input, blocks, 48000.f, 44100.f),
              runStream(*twin, input, blocks, 48000.f, 44100.f));
}

// 48000 to 100 widens the filter 480 times, to 1440 input frames a side at length 3, and is still
// accepted. 48000 to 10 would need 14400 a side, and supportsRates(), setRates() and process()
// must agree in refusing it.
TEST(CResample, refusesRatioWhoseHistoryDoesNotFit)
{
    auto resampler = makeInstance(3, 64, 48000.f, 44100.f);
    EXPECT_TRUE(resampler->supportsRates(48000.f, 100.f));
    EXPECT_FALSE(resampler->supportsRates(48000.f, 10.f));
    EXPECT_THROW(resampler->setRates(0.0, 48000.f, 10.f), std::invalid_argument);
    std::vector<float> in(64), out(64);
    EXPECT_THROW(resampler->process(in.data(), out.data(), 48000.f, 10.f, 1, 64),
                 std::invalid_argument);
    // The first rates still work after the refusals: (64 - 8) x 0.91875 is 51.45, counted as 52.
    EXPECT_EQ(resampler->process(in.data(), out.data(), 48000.f, 44100.f, 1, 64), 52);
}

TEST(CResample, fixedOutputDeliversExactlyAndCarriesTheSurplus)
{
    // 1024 frames at 44100 -> 4400 Hz give 102.2 frames per call; 100 are asked.
    auto fixed = makeInstance(3, 1024, 44100.f, 4400.f);
    // Runs the same input through process() to give the unbroken stream that the fixed-size calls
    // must reproduce.
    auto plain = makeInstance(3, 1024, 44100.f, 4400.f);
    const int calls = 1000;
    const auto input = noise(1024 * calls, 7);
    const auto expected = runStream(*plain, input, std::vector<int>(calls, 1024), 44100.f, 4400.f);

    std::vector<float> delivered;
    std::vector<float> out(100);
    for (int call = 0; call < calls; ++call)
    {
        const int n = fixed->processFixedOutput(input.data() + 1024 * call, out.data(), 44100.f,
                                                4400.f, 1, 1024, 100);
        // The first call still fills the history and falls a frame short.
        if (call > 0)
        {
            ASSERT_EQ(n, 100) << "call " << call;
        }
        delivered.insert(delivered.end(), out.begin(), out.begin() + n);
    }
    // About 2.17 frames are left over per call, some 2170 in 1000 calls, less what the first call
    // lacked.
    EXPECT_GT(fixed->getCarriedFrames(), 2000);
    // Delivered and carried frames must add up to the plain total, so a dropped or doubled surplus
    // frame shows here.
    ASSERT_EQ(delivered.size() + fixed->getCarriedFrames(), expected.size());
    for (std::size_t j = 0; j < delivered.size(); ++j)
        ASSERT_EQ(delivered[j], expected[j]) << j;
}

// The input needed changes from call to call with the position and the frames already carried, so
// it is asked for anew each time. Over 300 calls it must be enough for a full output, yet not so
// much that another whole output piles up.
TEST(CResample, fixedOutputAsksForTheInputItNeeds)
{
    struct Case
    {
        int length;
        float inRate, outRate;
        int outputFrames;
    };
    for (const Case c : {Case{16, 44100.f, 11025.f, 256}, Case{3, 48000.f, 44100.f, 441},
                         Case{3, 22050.f, 44100.f, 100}, Case{16, 96000.f, 44100.f, 512}})
    {
        auto resampler = makeInstance(c.length, 4096, c.inRate, c.outRate);
        // Each call gets the same samples again, since counts alone are checked.
        const auto input = noise(4096, 8);
        std::vector<float> out(static_cast<std::size_t>(c.outputFrames));
        for (int call = 0; call < 300; ++call)
        {
            const int needed =
                resampler->getNumInputSamplesNeeded(c.outputFrames, c.inRate, c.outRate);
            ASSERT_LE(needed, 4096);
            ASSERT_EQ(resampler->processFixedOutput(input.data(), out.data(), c.inRate, c.outRate,
                                                    1, needed, c.outputFrames),
                      c.outputFrames)
                << "call " << call << ", " << c.inRate << " -> " << c.outRate;
            ASSERT_LT(resampler->getCarriedFrames(), c.outputFrames);
        }
    }
    auto analyser = makeInstance(16, 4096, 44100.f, 11025.f);
    // 1093 equals 256 x 4 input frames plus the 69 frames of history at this ratio.
    EXPECT_EQ(analyser->getNumInputSamplesNeeded(256, 44100.f, 11025.f), 1093);
}

// Sizes count frames, not samples: 8192 stereo frames are 16384 floats. Of the 2 x (8192 - 8) =
// 16368 frames made, 16000 are delivered and 368 carried.
TEST(CResample, stagingGrowsWithTheRequestedBlock)
{
    auto resampler = makeInstance(3, 8192, 22050.f, 44100.f, 2);
    const auto input = noise(2 * 8192, 9);
    std::vector<float> out(2 * 16384);
    // 8192 frames doubled need far more than the 512-element initial staging.
    const int n =
        resampler->processFixedOutput(input.data(), out.data(), 22050.f, 44100.f, 2, 8192, 16000);
    EXPECT_EQ(n, 16000);
    EXPECT_EQ(resampler->getCarriedFrames(), 2 * (8192 - 8) - 16000);
}

// filterAt() divides its window by the value at 9, so an error there would scale the whole filter.
// At 0 just the first term of the series, 1, is left.
TEST(CResample, besselI0MatchesItsSeries)
{
    EXPECT_EQ(CResampleBase::besselI0(0.f), 1.f);
    EXPECT_NEAR(CResampleBase::besselI0(9.f), 1093.588, 0.01);
    EXPECT_NEAR(CResampleBase::besselI0(1.f), 1.2660659, 1e-6);
}

// The table's first entry is the filter's centre, where the sinc equals the cutoff and the window
// is 1. The length 16 instance is not initialised, so the cutoff must be known from construction.
TEST(CResample, filterStartsAtTheCutoff)
{
    CResampleFloat resampler(3, 16, 1);
    ASSERT_EQ(resampler.init(), 0);
    EXPECT_FLOAT_EQ(resampler.getCutoff(), 0.90234375f);
    EXPECT_EQ(resampler.getFilterTable()[0], 0.90234375f);
    EXPECT_FLOAT_EQ(CResampleFloat(16, 16, 1).getCutoff(), 0.9125f);
}

TEST(CResample, factoryRefusesBadArguments)
{
    // A marker address that is not dereferenced; it shows whether a refused call wrote to the
    // caller's pointer. A bad length leaves it alone, while a bad type sets it to null.
    CResampleBase* untouched = reinterpret_cast<CResampleBase*>(0x10);
    EXPECT_EQ(createResampleInstance(&untouched, 0, 1024, 1, 0), vectorLibInvalidArgument);
    EXPECT_EQ(createResampleInstance(&untouched, 121, 1024, 1, 0), vectorLibInvalidArgument);
    EXPECT_EQ(untouched, reinterpret_cast<CResampleBase*>(0x10));

    CResampleBase* instance = reinterpret_cast<CResampleBase*>(0x10);
    EXPECT_EQ(createResampleInstance(&instance, 3, 1024, 1, 2), vectorLibInvalidArgument);
    EXPECT_EQ(instance, nullptr);
    // instance is already null here, so these two lines check the return codes alone.
    EXPECT_EQ(createResampleInstance(&instance, 3, 0, 1, 0), vectorLibInvalidArgument);
    EXPECT_EQ(createResampleInstance(&instance, 3, 1024, 0, 0), vectorLibInvalidArgument);

    ASSERT_EQ(createResampleInstance(&instance, 3, 1024, 1, 0), 0);
    EXPECT_FLOAT_EQ(instance->getOutputGain(), 0.99f);
    // A gain must be above 0, and a refused one leaves the 0.99 in place.
    EXPECT_EQ(setResampleGain(instance, 0.f), vectorLibInvalidArgument);
    EXPECT_EQ(setResampleGain(instance, -1.f), vectorLibInvalidArgument);
    EXPECT_FLOAT_EQ(instance->getOutputGain(), 0.99f);
    EXPECT_EQ(destroyResampleInstance(&instance), 0);
    EXPECT_EQ(instance, nullptr);
    // The first call nulled the pointer, and destroying null counts as success.
    EXPECT_EQ(destroyResampleInstance(&instance), 0);
}

TEST(CResample, int16VariantFollowsTheFloatOne)
{
    auto floats = makeInstance(3, 1024, 48000.f, 44100.f, 1, 0, 0.99f);
    auto ints = makeInstance(3, 1024, 48000.f, 44100.f, 1, 1, 0.99f);
    const auto input = sine(4096, 1000.0, 48000.0, 0.5);
    std::vector<std::int16_t> input16(input.size());
    for (std::size_t k = 0; k < input.size(); ++k)
        input16[k] = static_cast<std::int16_t>(std::lrint(input[k] * 32768.0));

    std::vector<float> outF(1024);
    std::vector<std::int16_t> outI(1024);
    for (int block = 0; block < 4; ++block)
    {
        const int nF =
            floats->process(input.data() + 1024 * block, outF.data(), 48000.f, 44100.f, 1, 1024);
        const int nI =
            ints->process(input16.data() + 1024 * block, outI.data(), 48000.f, 44100.f, 1, 1024);
        ASSERT_EQ(nI, nF);
        for (int j = 0; j < nF; ++j)
            ASSERT_NEAR(outI[j] / 32768.0, outF[j], 2e-3) << "block " << block << ", frame " << j;
    }
    std::vector<std::int16_t> fixed(100);
    // The four blocks above have filled the history, so the 16-bit form must deliver all 100
    // frames at once.
    EXPECT_EQ(
        ints->processFixedOutput(input16.data(), fixed.data(), 48000.f, 44100.f, 1, 1024, 100),
        100);
}

// The right channel is the left one negated, so any mixing of the two would cancel samples and
// show at once. The mono instance supplies the expected values.
TEST(CResample, interleavedChannelsAreIndependent)
{
    auto stereo = makeInstance(3, 512, 48000.f, 44100.f, 2);
    auto mono = makeInstance(3, 512, 48000.f, 44100.f, 1);
    const auto left = noise(2048, 10);
    std::vector<float> interleaved(2 * left.size());
    for (std::size_t k = 0; k < left.size(); ++k)
    {
        interleaved[2 * k] = left[k];
        interleaved[2 * k + 1] = -left[k];
    }
    // 512 frames are enough for the output, as going from 48000 to 44100 makes fewer frames than
    // it takes.
    std::vector<float> outStereo(2 * 512), outMono(512);
    for (int block = 0; block < 4; ++block)
    {
        // The offset into the interleaved input counts samples, hence 2 x 512 per block, while the
        // last argument counts frames.
        const int n = stereo->process(interleaved.data() + 2 * 512 * block, outStereo.data(),
                                      48000.f, 44100.f, 2, 512);
        ASSERT_EQ(
            mono->process(left.data() + 512 * block, outMono.data(), 48000.f, 44100.f, 1, 512), n);
        for (int j = 0; j < n; ++j)
        {
            ASSERT_EQ(outStereo[2 * j], outMono[j]);
            ASSERT_EQ(outStereo[2 * j + 1], -outMono[j]);
        }
    }
}
