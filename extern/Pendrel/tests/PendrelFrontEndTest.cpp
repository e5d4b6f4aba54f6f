/*
 * Checks the front end that turns blocks of audio into frames of 320 values, one frame every 10
 * ms. Most tests build a signal, pass it through prepare, process and flush with the helpers, and
 * compare the frames with a direct computation, with stored numbers or with another run. Runs that
 * should be equivalent, such as other block sizes, a reset or an extra flush, are compared bit for
 * bit, while resampled input gets a tolerance. The last test covers the calls that must be
 * refused, before and after prepare.
 */
#include "PendrelFrontEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace orvale;

namespace
{
// The number of values in one output frame, not a number of audio samples. Value i of frame n is
// at n * frameSize + i in the flat feature vector.
constexpr int frameSize = PendrelFrontEnd::featuresPerFrame;
constexpr double pi = 3.14159265358979323846;

// Offsets of each resolution's log energies and differences inside a frame.
constexpr int energyOffset[] = {0, 44, 136};
// Each resolution stores all its log energies and then as many differences. With 22, 46 and 92
// bands the energies fill 0-21, 44-89 and 136-227 and the differences 22-43, 90-135 and 228-319,
// which makes 320 values. A change to a band count moves every offset after it.
constexpr int diffOffset[] = {22, 90, 228};

using Channels = std::vector<std::vector<float>>;

// Feeds the whole signal in blocks and returns the frames that came out, without flushing, so the
// frames still waiting for later samples are missing until the caller flushes. There must be at
// least one channel, and the others must be as long as the first, because its length alone sets
// the loop. The state of frontEnd carries on from earlier calls.
std::vector<float> runFrontEnd(PendrelFrontEnd& frontEnd, const Channels& channels, int blockSize)
{
    std::vector<float> features;
    const std::size_t numSamples = channels[0].size();
    std::vector<const float*> pointers(channels.size());
    for (std::size_t start = 0; start < numSamples; start += static_cast<std::size_t>(blockSize))
    {
        // The last block holds only what is left: 44100 samples in blocks of 1024 end with one of
        // 68.
        const std::size_t n = std::min(static_cast<std::size_t>(blockSize), numSamples - start);
        for (std::size_t c = 0; c < channels.size(); ++c)
            pointers[c] = channels[c].data() + start;
        frontEnd.process(AudioBlockView<const float>(pointers.data(), pointers.size(), n),
                         features);
    }
    return features;
}

// A new front end for each call, so the result depends on the arguments alone and can serve as the
// reference for an instance that has been reset or flushed. blockSize is both the size announced
// to prepare and the size fed.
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

// The same seed gives the same samples within one build, but the standard leaves the
// distribution's algorithm open. This noise therefore suits tests that compare two results of the
// same run, not tests against stored numbers.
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
    // Each burst starts at phase zero, so it sets in without a jump, and it decays with a time
    // constant of 1/30 s. By the next onset, 0.46 s later, it has shrunk by a factor of about a
    // million.
    for (double onset : {0.31, 0.77, 1.24})
        if (t >= onset)
            value += 0.3 * std::exp(-(t - onset) * 30.0) * std::sin(2 * pi * 3000.0 * (t - onset));
    return value;
}

std::vector<float> sampled(double sampleRate, double seconds)
{
    std::vector<float> x(static_cast<std::size_t>(sampleRate * seconds));
    // The time comes from the index, so sample i at any rate is the same underlying signal at i /
    // sampleRate, and equal frame numbers can be compared across rates.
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

// Stricter than comparing values: 0.0f and -0.0f count as different, and equal NaN patterns as the
// same. The size test comes first because memcmp reads a.size() floats from both vectors.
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
        // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The
        // shift keeps 24 bits, which a float holds exactly, and the scaling maps 0 to 16777215
        // onto about -0.1 to 0.1.
        seed = seed * 1664525u + 1013904223u;
        const float noiseValue = static_cast<float>(seed >> 8) * (0.2f / 16777216.0f) - 0.1f;
        const auto inPeriod = static_cast<int>(i % static_cast<std::size_t>(period));
        // A click falls in a straight line to zero over 600 samples: 1 at its start, 0.5 at sample
        // 300, 0 from 600 on. The sign below flips every 7 samples, counted from the start of the
        // signal and not from the start of the click.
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
    // Frame n ends 2048 samples after its centre at 441 n for the largest frame size. Frame 95
    // needs 41895 + 2048 = 43943 of the 44100 samples, while frame 96 would need 44384, so frames
    // 0 to 95 come out before the flush.
    EXPECT_EQ(PendrelFrontEnd::getFeatureShape(f).first, 96u);
    EXPECT_EQ(PendrelFrontEnd::getFeatureShape(f).second, 320);
    frontEnd.flush(f, true);
    // The final flush adds the frames whose centres still lie within the signal or right at its
    // end: 44100 / 441 = 100, so the last is frame 100. The five added frames reach past the last
    // sample.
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
        // Differences are cut off at zero, so single bands may well be 0 where the energy fell.
        // Only the largest has to be positive to show that frame 1 was compared with frame 0.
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
    // Used without prepare, since only the filter bands are read from it. The reference therefore
    // shares the front end's own band weights and checks the framing, the window, the transform
    // and the logarithm; the weights have their own tests in the filterbank file.
    PendrelFrontEnd bandsSource;

    auto logEnergies = [&](int n, int r)
    {
        const int size = PendrelFrontEnd::fftSizes[static_cast<std::size_t>(r)];
        std::vector<double> frame(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i)
        {
            // Samples before the start of the signal count as zero. Frame 5 at size 4096 starts at
            // 2205 - 2048 = 157 and needs none, but the frame two earlier, which its difference
            // uses, starts at 1323 - 2048 = -725 and has 725 of them.
            const long index = 441L * n - size / 2 + i;
            const double sample = index >= 0 && index < static_cast<long>(x.size())
                                      ? x[static_cast<std::size_t>(index)]
                                      : 0.0;
            frame[static_cast<std::size_t>(i)] =
                sample * 0.5 * (1.0 - std::cos(2 * pi * (i + 1) / (size + 1)));
        }
        std::vector<double> magnitude(static_cast<std::size_t>(size / 2 + 1));
        // The input is real, so the bins above size / 2 only mirror those below and are not
        // computed. The transform is written out as a plain sum, which for size 4096 means 2049 x
        // 4096 terms, about 8.4 million for each frame.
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
            // The weights are stored without the zeros below the band, so weight i belongs to bin
            // firstBin + i. The sum runs over magnitudes, not their squares.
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
            // The earlier frame is diffLags[r] frames back. Both chosen frames, 5 and 40, lie far
            // enough into the signal for that frame to exist.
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

TEST(PendrelFrontEnd, keepsTheFeaturesTheNetworkWasTrainedOnWithinRounding)
{
    // The network was trained on these features; it is not retrained for a change in the
    // last bits, which another processor's square-root estimate, another libm or another
    // summation order brings, but it is for any real change. So the stored values are
    // compared within single-precision rounding: against a double-precision evaluation of
    // the definition the front end is off by at most 1.1e-6 on every value of every frame
    // of this signal at 44.1 kHz, so correct arrangements differ by about 2e-6; 1e-5 of
    // max(1, |value|) leaves room for that and still catches a scale error of 0.1 % (up to
    // 4e-4 on a log energy), a frame one hop off (1e-2 and more) or two bands swapped (the
    // means of neighbouring bands differ by 1e-3 and more).
    //
    // Stored: sampled values of the first frames, of frames at and between clicks and of
    // the last frame, for every resolution's energies and differences, and the mean of each
    // of the 320 values over all frames. At 44.1 kHz they were computed in double precision
    // from the definition (DFT, Hann window, filterbank table, log10); at 48 kHz, where the
    // resampler takes part, they come from the front end the network was trained with.
    struct Sample
    {
        std::size_t frame;
        // Index into the 320 values of a frame, using the offsets above: 146 is 136 + 10, the
        // energy of band 10 at size 4096, and 241 is 228 + 13, the difference of band 13 at the
        // same size.
        int index;
        double value;
    };
    struct Case
    {
        float rate;
        int blockSize;
        // 2.5 s at one frame per 10 ms is frames 0 to 250, so 251 at either rate. A different
        // count fails before any stored value is compared.
        std::size_t numFrames;
        std::vector<Sample> samples;
        std::vector<double> means;
    };
    // The clicks come every 0.3 s, which is every 30 frames: 30, 60 and 120 are at clicks, 45 is
    // halfway between two and 250 is the last frame. The differences of frame 0 are stored as 0,
    // since no frame precedes it. The tables depend on the exact input, so a change to
    // clicksOverNoise, its seeds or the lengths below makes them useless.
    const Case cases[] = {
        {44100.0f,
         1024,
         251,
         {
             {0, 0, 0.436252549},     {0, 25, 0},
             {0, 49, 0.42074148},     {0, 98, 0},
             {0, 146, 0.394215288},   {0, 241, 0},
             {1, 7, 0.144261292},     {1, 32, 0},
             {1, 56, 0.364097466},    {1, 105, 0},
             {1, 153, 0.532054396},   {1, 248, 0},
             {2, 14, 0.23697195},     {2, 39, 0.0273153251},
             {2, 63, 0.266048367},    {2, 112, 0},
             {2, 160, 0.409192207},   {2, 255, 0},
             {30, 21, 0.380569532},   {30, 24, 0.201553056},
             {30, 70, 0.61659412},    {30, 119, 0.158702248},
             {30, 167, 0.519735834},  {30, 262, 0.105357184},
             {45, 6, 0.2832067},      {45, 31, 0.0275680957},
             {45, 77, 0.323178851},   {45, 126, 0.00174787855},
             {45, 174, 0.479670766},  {45, 269, 0.0201738502},
             {60, 13, 0.602575819},   {60, 38, 0.885486352},
             {60, 84, 0.344490929},   {60, 133, 0.0256117557},
             {60, 181, 0.558430475},  {60, 276, 0.144692203},
             {120, 20, 0.64486921},   {120, 23, 0.425232957},
             {120, 45, 0.259821995},  {120, 94, 0.258921287},
             {120, 188, 0.557070627}, {120, 283, 0.133004678},
             {250, 5, 0.244385671},   {250, 30, 0},
             {250, 52, 0.251448247},  {250, 101, 0.0607916906},
             {250, 195, 0.355537302}, {250, 290, 0},
         },
         {
             0.22195708,   0.23199323,   0.24547467,   0.2370984,    0.23480525,   0.23349829,
             0.24560218,   0.2362315,    0.23611696,   0.2378758,    0.23746676,   0.23897265,
             0.24296131,   0.24414945,   0.25041122,   0.29390022,   0.28422803,   0.23862036,
             0.2352322,    0.23296516,   0.25206795,   0.23879803,   0.053235752,  0.058604799,
             0.053924809,  0.055989566,  0.05353049,   0.049477107,  0.040574727,  0.036989021,
             0.036978419,  0.039765754,  0.032543145,  0.030642794,  0.029776473,  0.02685214,
             0.029885546,  0.04505824,   0.040568102,  0.01741773,   0.0099670817, 0.0094102728,
             0.020026199,  0.011030022,  0.28058641,   0.29000748,   0.29191979,   0.29575641,
             0.32196886,   0.32937145,   0.30289178,   0.30512397,   0.30410304,   0.31260748,
             0.29390308,   0.30111185,   0.31401283,   0.32421516,   0.30370994,   0.30655523,
             0.31202643,   0.30557049,   0.30536683,   0.314656,     0.3088164,    0.30770843,
             0.31496935,   0.31512687,   0.31611552,   0.31746654,   0.32485786,   0.32018565,
             0.31949921,   0.33348458,   0.34295616,   0.37677303,   0.44872433,   0.36421266,
             0.32203837,   0.30834589,   0.30686536,   0.30445964,   0.3042447,    0.29981379,
             0.30275615,   0.33657674,   0.33867295,   0.29933234,   0.30171059,   0.30599545,
             0.050517861,  0.046935684,  0.049228434,  0.047017612,  0.049925614,  0.046483078,
             0.04780698,   0.048768097,  0.051206078,  0.0460229,    0.040927068,  0.038526926,
             0.039732647,  0.034460539,  0.034928292,  0.031877176,  0.029247627,  0.028433052,
             0.030361299,  0.028260035,  0.025418485,  0.024975806,  0.025880839,  0.024019889,
             0.024904834,  0.022583813,  0.021847844,  0.021452017,  0.022216383,  0.023094557,
             0.026912625,  0.034617716,  0.051082832,  0.032241092,  0.017048179,  0.013188822,
             0.01102019,   0.0087096309, 0.0078605894, 0.0077806892, 0.0077496142, 0.018736867,
             0.01899921,   0.0068599178, 0.0056173744, 0.0061406197, 0.35469479,   0.37003981,
             0.38617728,   0.37405248,   0.36071385,   0.371166,     0.38953241,   0.40905736,
             0.4367719,    0.41797857,   0.38488999,   0.36519384,   0.38530796,   0.39099912,
             0.3954106,    0.39145819,   0.38216644,   0.41318934,   0.37461211,   0.36330206,
             0.37662122,   0.37980782,   0.39926667,   0.40186816,   0.40078533,   0.41223485,
             0.40877366,   0.3805852,    0.3889453,    0.39592788,   0.39222452,   0.40230338,
             0.39269554,   0.38346794,   0.39258119,   0.38649715,   0.39766542,   0.40609952,
             0.38841751,   0.39103385,   0.39751753,   0.39332106,   0.38966681,   0.40920267,
             0.40056952,   0.40765214,   0.39809491,   0.40376372,   0.40601149,   0.4018998,
             0.41084953,   0.41828856,   0.41032554,   0.41370064,   0.40757629,   0.41104252,
             0.41451304,   0.43499919,   0.43436434,   0.44717515,   0.4629097,    0.48547727,
             0.56056203,   0.68495826,   0.56911324,   0.46593314,   0.42295948,   0.410192,
             0.40640482,   0.38703222,   0.38628041,   0.39207514,   0.38858362,   0.38572368,
             0.38775978,   0.38953473,   0.38141181,   0.37930901,   0.38390172,   0.38497749,
             0.38502392,   0.39794464,   0.50875853,   0.41884393,   0.38431658,   0.3765802,
             0.38242489,   0.38200216,   0.38450238,   0.38601559,   0.39634364,   0.45768545,
             0.054515621,  0.053410766,  0.049083936,  0.054805456,  0.054603675,  0.059475291,
             0.059765501,  0.061840427,  0.056704106,  0.065570968,  0.057917616,  0.056538703,
             0.054253347,  0.053703798,  0.057496787,  0.056322325,  0.05966755,   0.040242709,
             0.047539716,  0.055283281,  0.044922503,  0.049519598,  0.047072101,  0.045255848,
             0.052221456,  0.045962039,  0.040497392,  0.038817877,  0.034814015,  0.041887396,
             0.035650057,  0.032185937,  0.037292441,  0.032451815,  0.03266149,   0.033336888,
             0.030121435,  0.029285581,  0.031857452,  0.02855409,   0.034721668,  0.030986185,
             0.026926903,  0.031511918,  0.032052288,  0.029012865,  0.023264152,  0.025751545,
             0.02528561,   0.025406485,  0.026216134,  0.027241062,  0.026531807,  0.026298463,
             0.027746896,  0.026944212,  0.026526067,  0.027808117,  0.032527174,  0.03642883,
             0.04088149,   0.046576912,  0.064719887,  0.09896704,   0.070445679,  0.041464932,
             0.029024458,  0.021557702,  0.015562208,  0.013113863,  0.01033498,   0.011966978,
             0.012013063,  0.0099638764, 0.010662063,  0.009067124,  0.010510266,  0.0088444446,
             0.0086772566, 0.0076614818, 0.0080206412, 0.014205656,  0.048537153,  0.020113977,
             0.0079464093, 0.0076626076, 0.0071438489, 0.0065946575, 0.007362306,  0.0056068448,
             0.0099709643, 0.031428672,
         }},
        {48000.0f,
         1000,
         251,
         {
             {0, 0, 0.400740415},     {0, 25, 0},
             {0, 49, 0.442534655},    {0, 98, 0},
             {0, 146, 0.280962765},   {0, 241, 0},
             {1, 7, 0.1816466},       {1, 32, 0},
             {1, 56, 0.475235224},    {1, 105, 0},
             {1, 153, 0.4936333},     {1, 248, 0},
             {2, 14, 0.249991804},    {2, 39, 0.0364770889},
             {2, 63, 0.284132689},    {2, 112, 0},
             {2, 160, 0.366849363},   {2, 255, 0},
             {30, 21, 0.537186742},   {30, 24, 0.112932265},
             {30, 70, 0.489528209},   {30, 119, 0.137534618},
             {30, 167, 0.422147721},  {30, 262, 0.125168771},
             {45, 6, 0.125879332},    {45, 31, 0.0107103586},
             {45, 77, 0.248114973},   {45, 126, 0.0233878791},
             {45, 174, 0.292097449},  {45, 269, 0.0465733111},
             {60, 13, 0.433201998},   {60, 38, 1.10398924},
             {60, 84, 0.350420922},   {60, 133, 0.147583246},
             {60, 181, 0.358973354},  {60, 276, 0.0714425743},
             {120, 20, 0.531240284},  {120, 23, 0.0204652548},
             {120, 45, 0.124557368},  {120, 94, 0},
             {120, 188, 0.38623625},  {120, 283, 0.0750339627},
             {250, 5, 0.262521297},   {250, 30, 0.0181792974},
             {250, 52, 0.0521108322}, {250, 101, 0},
             {250, 195, 0.357121348}, {250, 290, 0},
         },
         {
             0.21241704,   0.21482958,   0.2318121,    0.22363908,   0.22113719,   0.22257793,
             0.23224134,   0.22682954,   0.22402157,   0.22407648,   0.22564547,   0.22754646,
             0.23077628,   0.23356923,   0.23496759,   0.26139501,   0.2874201,    0.2362279,
             0.2277984,    0.22230708,   0.22665201,   0.2186466,    0.047573172,  0.054454845,
             0.053728391,  0.050339166,  0.050445809,  0.042347069,  0.0376861,    0.029265132,
             0.03258268,   0.032661963,  0.028536958,  0.025151795,  0.024743641,  0.024027156,
             0.023164855,  0.036079526,  0.04524635,   0.023418646,  0.013671658,  0.010642784,
             0.015800597,  0.01611927,   0.26676682,   0.28431255,   0.28112056,   0.27721949,
             0.28790232,   0.31776509,   0.28890127,   0.29090138,   0.28400819,   0.27741937,
             0.28979062,   0.28391296,   0.29637799,   0.29598613,   0.30366645,   0.28855775,
             0.29036095,   0.28918969,   0.28744016,   0.29159,      0.2948715,    0.29415442,
             0.29360308,   0.29714206,   0.29783495,   0.29930866,   0.30396765,   0.30737408,
             0.303388,     0.30496596,   0.31822176,   0.33230035,   0.39012671,   0.42647837,
             0.33508613,   0.31195675,   0.2996166,    0.2974582,    0.29306788,   0.28975694,
             0.28439564,   0.28374621,   0.31941904,   0.29056966,   0.25890864,   0.2486658,
             0.046089873,  0.042823409,  0.044877376,  0.042969006,  0.050354831,  0.043072524,
             0.046516641,  0.040319476,  0.046488255,  0.047274652,  0.035943511,  0.038111245,
             0.036011051,  0.033730754,  0.033232862,  0.026920273,  0.026764183,  0.026001906,
             0.024835599,  0.025147686,  0.023955022,  0.023467708,  0.01954736,   0.021821054,
             0.018283427,  0.020023636,  0.018205502,  0.01645686,   0.017421972,  0.01832357,
             0.019834168,  0.025445426,  0.039096163,  0.04735101,   0.027342941,  0.016951069,
             0.013162406,  0.011551139,  0.0093090832, 0.0082856134, 0.0074834567, 0.0080441879,
             0.02140612,   0.013718064,  0.0059404413, 0.0049952432, 0.34854158,   0.36731762,
             0.36827258,   0.35437799,   0.34587804,   0.33229963,   0.36164158,   0.35995092,
             0.38984589,   0.42037004,   0.38416596,   0.35850416,   0.33505549,   0.36993158,
             0.37044798,   0.36795152,   0.35805843,   0.35812906,   0.38063088,   0.34847913,
             0.36536639,   0.3515592,    0.38064144,   0.37254228,   0.38406175,   0.3644137,
             0.38809328,   0.39321803,   0.35515697,   0.36542533,   0.3797925,    0.36875334,
             0.36384841,   0.37071538,   0.36472318,   0.37044099,   0.36425747,   0.37120773,
             0.37998667,   0.37528396,   0.37197143,   0.38184179,   0.36493189,   0.37357713,
             0.37533771,   0.38099295,   0.37788731,   0.3764783,    0.37982348,   0.38490035,
             0.37704213,   0.38475079,   0.39901109,   0.38872714,   0.38920962,   0.38824338,
             0.38639123,   0.38977308,   0.39683275,   0.40825848,   0.41634569,   0.43409052,
             0.44624326,   0.49134125,   0.6310744,    0.6334539,    0.48471429,   0.43412555,
             0.4124272,    0.40091253,   0.39094289,   0.37780105,   0.38169195,   0.37966269,
             0.3762093,    0.37199851,   0.37625463,   0.3704588,    0.36413903,   0.36265068,
             0.36387444,   0.36346933,   0.35905102,   0.43551284,   0.44285844,   0.35458558,
             0.33704438,   0.33209479,   0.32899658,   0.320675,     0.31275592,   0.30002991,
             0.054757092,  0.054512121,  0.052667956,  0.05326557,   0.042307993,  0.051767421,
             0.051257773,  0.061571702,  0.057740704,  0.051201645,  0.063064943,  0.049525594,
             0.054718753,  0.046336531,  0.055682179,  0.056010415,  0.056302268,  0.040848787,
             0.034954167,  0.054825316,  0.042003572,  0.040206972,  0.04110744,   0.037150436,
             0.041680858,  0.044292836,  0.040369941,  0.032782487,  0.036754156,  0.03397265,
             0.032052085,  0.030183365,  0.030854915,  0.028978944,  0.027400794,  0.028774057,
             0.028229744,  0.025797273,  0.026710895,  0.029192756,  0.025647711,  0.026973293,
             0.025718781,  0.023611804,  0.023741845,  0.026955105,  0.023353415,  0.018665447,
             0.021422764,  0.02145062,   0.021259468,  0.021456039,  0.02145217,   0.018563656,
             0.019462543,  0.020493792,  0.020903002,  0.023488558,  0.022219159,  0.025118679,
             0.02797786,   0.03410672,   0.039118144,  0.049281467,  0.087366743,  0.08785816,
             0.04911031,   0.035254216,  0.025834851,  0.020618738,  0.016157937,  0.014616374,
             0.012922382,  0.012505636,  0.010962268,  0.012123981,  0.009870101,  0.0094301365,
             0.01048684,   0.0084959125, 0.00787066,   0.0075918815, 0.0091990166, 0.035525185,
             0.038149008,  0.009421002,  0.0077058299, 0.006355874,  0.0059956676, 0.0058839141,
             0.0060738018, 0.0057290008,
         }},
    };
    // Absolute for values up to 1 and relative above: the stored 1.10398924 is allowed about
    // 1.1e-5, a value of 0.05 still 1e-5.
    constexpr double tolerance = 1e-5;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        const auto n = static_cast<std::size_t>(2.5f * c.rate);
        const int period = static_cast<int>(0.3f * c.rate);
        // The two channels have their clicks at the same samples but different noise. The front
        // end takes the mean of the channels, so the clicks keep their height and the noise is
        // mixed. The final flush is needed to reach the frame count in the table.
        const auto f = features({clicksOverNoise(n, 5, period), clicksOverNoise(n, 6, period)},
                                c.rate, true, c.blockSize);
        // Must hold before the loops below, which index f by frame and value without a check of
        // their own.
        ASSERT_EQ(f.size(), c.numFrames * frameSize);

        for (const auto& s : c.samples)
            EXPECT_NEAR(f[s.frame * frameSize + static_cast<std::size_t>(s.index)], s.value,
                        tolerance * std::max(1.0, std::abs(s.value)))
                << "frame " << s.frame << ", value " << s.index;

        // Guards the table itself: a dropped or doubled entry would shift the means after it
        // against the values they belong to.
        ASSERT_EQ(c.means.size(), static_cast<std::size_t>(frameSize));
        for (std::size_t i = 0; i < c.means.size(); ++i)
        {
            // Summed in double, so that adding 251 floats brings no rounding of its own into a
            // comparison at 1e-5.
            double sum = 0.0;
            for (std::size_t frame = 0; frame < c.numFrames; ++frame)
                sum += f[frame * frameSize + i];
            EXPECT_NEAR(sum / static_cast<double>(c.numFrames), c.means[i],
                        tolerance * std::max(1.0, std::abs(c.means[i])))
                << "mean of value " << i;
        }
    }
}

TEST(PendrelFrontEnd, clickPeaksInTheFrameAtItsTimeAlsoAfterAReset)
{
    for (float rate : {44100.0f, 48000.0f})
    {
        PendrelFrontEnd frontEnd;
        frontEnd.prepare({rate, 512});
        // Leaves the front end full of noise and not flushed, so the first reset below has real
        // state to clear. Later resets follow a final flush, and the second pass repeats every
        // position on the same instance.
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
                // Frame k is centred on this sample: k = 7 gives sample 3087 at 44.1 kHz and 3360
                // at 48 kHz, both at 70 ms. k = 0 puts the click on the very first sample, where
                // half of each frame lies before the signal.
                x[static_cast<std::size_t>(std::lround(k * rate / 100.0f))] = 1.0f;
                auto f = runFrontEnd(frontEnd, {x}, 512);
                frontEnd.flush(f, true);
                const std::size_t frames = f.size() / frameSize;
                for (int r = 0; r < 3; ++r)
                {
                    // A single click has a flat spectrum whose height is the window's value at the
                    // click, and the Hann window is highest in its middle. The log energies are
                    // therefore largest in the frame centred on the click. The strict comparison
                    // keeps the earliest frame on a tie.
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
        // 12345 samples are a multiple of neither the block of 1024 nor the hop of 441, so at 44.1
        // kHz the reset meets a partly filled hop. The non-final flush before the reset adds the
        // state of an interrupted stream.
        auto first = runFrontEnd(frontEnd, {noise(12345, 6)}, 1024);
        frontEnd.flush(first, false);
        frontEnd.reset();
        auto again = runFrontEnd(frontEnd, {x}, 1024);
        frontEnd.flush(again, true);
        // Compared with a new instance bit for bit: any sample, earlier energy or resampler
        // position that survived the reset would show in the frames.
        EXPECT_TRUE(sameBits(again, features({x}, rate, true)));
    }
}

TEST(PendrelFrontEnd, identicalChannelsGiveTheFramesOfOne)
{
    const auto x = noise(40000, 7);
    const auto mono = features({x}, 44100.0f, true);
    // Dividing by 2 or 4 is exact in binary floating point, so identical bits can be asked for.
    // With three channels the mean could round differently from the single channel.
    EXPECT_TRUE(sameBits(features({x, x}, 44100.0f, true), mono));
    EXPECT_TRUE(sameBits(features({x, x, x, x}, 44100.0f, true), mono));
    // The mean, not the sum: a channel of the negated signal cancels it.
    std::vector<float> negated(x.size());
    std::transform(x.begin(), x.end(), negated.begin(), [](float v) { return -v; });
    const auto silent = features({x, negated}, 44100.0f, true);
    // x + -x is exactly 0, log10(1 + 0) is 0 and so is the difference of two zeros, so no
    // tolerance is needed. The assertion stops at the first value that fails instead of reporting
    // thousands.
    for (float v : silent)
        ASSERT_EQ(v, 0.0f);
}

TEST(PendrelFrontEnd, frameTimesDoNotDependOnTheBlockSize)
{
    const auto x = noise(50000, 8);
    const auto reference = features({x}, 44100.0f, true, 1024);
    // One sample per call, exactly one hop, the length of the largest frame, and the whole signal
    // in a single call. Each size is also the one given to prepare. The frames must not show where
    // the blocks were cut, so samples have to be carried over between calls and several frames may
    // come out of one.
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
        // Frames are 10 ms apart at any input rate, so 1.6 s gives the same number of them. The
        // loop below needs equal sizes, as it reads both vectors with one index.
        ASSERT_EQ(f.size(), reference.size());
        double worst = 0.0;
        for (std::size_t n = 0; n < f.size() / frameSize; ++n)
            for (int r = 0; r < 3; ++r)
                for (int b = 0; b < PendrelFrontEnd::numBands[static_cast<std::size_t>(r)]; ++b)
                {
                    const std::size_t i =
                        n * frameSize + static_cast<std::size_t>(energyOffset[r] + b);
                    // Only log energies are compared, not differences. The worst value is
                    // collected over all frames and then checked once, which also lets the test
                    // report record how much room is left.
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
            // The flush appends frames computed as if the signal ended here. They are cut off
            // again, because the same frame numbers come out once more from the real samples that
            // follow; kept, they would be in the result twice.
            const std::size_t kept = f.size();
            frontEnd.flush(f, false);
            // Makes sure that the flush really produced frames, so that the comparison below
            // covers a flush that did some work.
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
        // Counted at the input rate: 300 samples are 6.8 ms at 44.1 kHz and 6.25 ms at 48 kHz,
        // less than one hop of 10 ms in both cases.
        std::size_t split; // samples fed before the flush
    };
    // 300 samples: the flush comes before the hops that precede frame 0 have passed.
    const Case cases[] = {{44100.0f, 300}, {44100.0f, 9000}, {48000.0f, 300}, {48000.0f, 9000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, flush after " << c.split);
        const auto x = noise(static_cast<std::size_t>(c.rate * 0.5f), 9);
        const auto without = run(c.rate, x, c.split, false);
        // 0.5 s covers frames 0 to 50. The count is checked on the run without the flush, and the
        // bit comparison then demands the same of the other.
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
    // At this rate both kinds of flush must give the same frames. The equality is asked for at
    // 44.1 kHz alone, where the input already has the rate the frames are defined at.
    EXPECT_TRUE(sameBits(f, features({x}, 44100.0f, true)));
}

TEST(PendrelFrontEnd, refusesInputItCannotUse)
{
    {
        PendrelFrontEnd frontEnd;
        std::vector<float> f;
        std::vector<float> x(16, 0.0f);
        // Neither process nor flush may be called before prepare. This instance has a scope of its
        // own, so the failed prepare calls below have no part in the later checks.
        EXPECT_THROW(frontEnd.process(AudioBlockView<const float>(x.data(), 16), f),
                     std::runtime_error);
        EXPECT_THROW(frontEnd.flush(f, true), std::runtime_error);
        EXPECT_THROW(frontEnd.prepare({0.0f, 1024}), std::runtime_error);
        // NaN compares false with everything, so a test such as rate <= 0 would let it through.
        // Infinity passes that test too, and each needs a refusal of its own.
        EXPECT_THROW(frontEnd.prepare({NAN, 1024}), std::runtime_error);
        EXPECT_THROW(frontEnd.prepare({INFINITY, 1024}), std::runtime_error);
        // Block sizes have an upper limit as well as a lower one: 2^25 = 33554432 samples is
        // refused, and so is 0.
        EXPECT_THROW(frontEnd.prepare({44100.0f, std::int64_t{1} << 25}), std::runtime_error);
        EXPECT_THROW(frontEnd.prepare({44100.0f, 0}), std::runtime_error);
    }
    PendrelFrontEnd frontEnd;
    frontEnd.prepare({44100.0f, 1024});
    std::vector<float> f;
    // One sample more than the prepared maximum, so that the oversized view refers to memory that
    // exists and the refusal comes from its length alone.
    std::vector<float> x(1025, 0.0f);
    EXPECT_THROW(frontEnd.process(AudioBlockView<const float>(x.data(), 1025), f),
                 std::runtime_error);
    EXPECT_THROW(frontEnd.process(AudioBlockView<const float>(x.data(), 0), f), std::runtime_error);
    EXPECT_THROW(
        frontEnd.process(
            AudioBlockView<const float>(static_cast<const float* const*>(nullptr), 0, 16), f),
        std::runtime_error);
    // The first channel is valid and the second null, so checking only the first pointer would not
    // be enough.
    const float* missing[] = {x.data(), nullptr};
    EXPECT_THROW(frontEnd.process(AudioBlockView<const float>(missing, 2, 16), f),
                 std::runtime_error);
    // A refused call must append nothing to the output. The accepted call after it shows that the
    // refusals left the front end usable, and that the maximum of 1024 is itself allowed.
    EXPECT_TRUE(f.empty());
    EXPECT_NO_THROW(frontEnd.process(AudioBlockView<const float>(x.data(), 1024), f));
    // Resolutions are numbered 0 to 2, so 3 is the first index past the end. It is reported as
    // std::out_of_range, which does not derive from the std::runtime_error of the other refusals.
    EXPECT_THROW(frontEnd.getFilterBands(3), std::out_of_range);
}
