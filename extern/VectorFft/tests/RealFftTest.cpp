/*
 * Tests the in-place real FFT, its two complex cores, the bit reversal and the windowed forward
 * variant. Most tests feed a random signal through RealFftWork, which holds the index and trig
 * tables a transform fills on first use and reads afterwards, and compare the result with a
 * double-precision reference. Others pin small worked spectra, the table contents and their reuse.
 * The inverse is unnormalised, so a forward and inverse pair returns the input times n / 2. The
 * cores and the windowed variant take tables that an earlier run may have filled.
 */
#include "RealFft.h"
#include "FftReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace fftreference;

namespace
{
// The portable transform with its own work areas, sized as CorvfFFTGen sizes them.
struct RealFftWork
{
    // The sizes come from the largest n the work areas will serve: n = 256 gives 11 + 2 = 13 index
    // entries and 321 trig floats. A smaller n may use them later, a larger one may not.
    explicit RealFftWork(int n)
        : index(static_cast<size_t>(std::sqrt(n * 0.5)) + 2, -1),
          trig(static_cast<size_t>(n) * 5 / 4 + 1, 0.0f)
    {
        // Zero says that no tables exist yet; after a run this entry holds a quarter of the size
        // they were built for. The other entries start at -1, so the transform cannot rely on them
        // being cleared.
        index[0] = 0;
    }

    void run(int n, int direction, float* a)
    {
        realFft(n, direction, a, index.data(), trig.data());
    }

    std::vector<int> index;
    std::vector<float> trig;
};

// Single-precision rounding grows with log2(n) and stays far below this.
constexpr double tolerance = 1e-5;

/** The largest difference of a value from want, over want's root mean square. */
double largestErrorOverRms(const std::vector<float>& got, const std::vector<double>& want)
{
    // got must be at least as long as want. If want is empty or all zeros the quotient is NaN or
    // infinite, and a less-than check against the bound then fails instead of passing unnoticed.
    double largest = 0.0, energy = 0.0;
    for (size_t i = 0; i < want.size(); ++i)
    {
        largest = std::max(largest, std::abs(static_cast<double>(got[i]) - want[i]));
        energy += want[i] * want[i];
    }
    // For want = {3, 4} the root mean square is sqrt(25 / 2), about 3.54, so an error of 0.01 in
    // one value gives about 0.0028.
    return largest / std::sqrt(energy / static_cast<double>(want.size()));
}
} // namespace

TEST(RealFft, referenceFftMatchesDirectDft)
{
    // The direct sum is slow but simple, so it vouches for fastDft, which the tests below use as
    // their reference at sizes where the direct sum takes too long.
    for (int n = 2; n <= 512; n *= 2)
    {
        const std::vector<float> x = randomSignal(n, 7u + static_cast<unsigned>(n));
        const std::vector<double> xd(x.begin(), x.end());
        EXPECT_LT(relativeError(pack(fastDft(xd)), pack(directDft(xd))), 1e-12) << "n = " << n;
    }
}

TEST(RealFft, forwardMatchesDoublePrecisionDftAndInverseGivesHalfNTimesInput)
{
    for (int n = 4; n <= 65536; n *= 2)
    {
        const std::vector<float> x = randomSignal(n, static_cast<unsigned>(n));
        const std::vector<double> xd(x.begin(), x.end());
        // The direct sum costs n * n steps, hence the switch to the fast reference above 1024.
        const std::vector<double> want = n <= 1024 ? pack(directDft(xd)) : pack(fastDft(xd));

        RealFftWork work(n);
        std::vector<float> a = x;
        work.run(n, 1, a.data());
        EXPECT_LT(relativeError(a, want), tolerance) << "forward, n = " << n;

        // This runs on the forward result in place, so the inverse check carries the rounding of
        // both passes.
        work.run(n, -1, a.data());
        std::vector<double> scaled(xd);
        // n is a power of two from 4 up, so the integer division is exact.
        for (double& v : scaled)
            v *= n / 2;
        EXPECT_LT(relativeError(a, scaled), tolerance) << "inverse, n = " << n;
    }
}

TEST(RealFft, fourPointExample)
{
    RealFftWork work(4);
    std::vector<float> a = {1, 2, 3, 4};
    work.run(4, 1, a.data());
    // The packed order is the sum, the alternating sum, then real and imaginary parts of the bins
    // between: 1+2+3+4 = 10, 1-2+3-4 = -2, and bin 1 is (1-3) + (4-2)i = -2 + 2i. These are small
    // whole numbers, so exact equality is fair.
    EXPECT_EQ(a, (std::vector<float>{10, -2, -2, 2}));
    work.run(4, -1, a.data());
    EXPECT_EQ(a, (std::vector<float>{2, 4, 6, 8}));
}

TEST(RealFft, impulseAtSampleOneOfEight)
{
    RealFftWork work(8);
    std::vector<float> a = {0, 1, 0, 0, 0, 0, 0, 0};
    work.run(8, 1, a.data());
    const float h = 0.70710677f;
    // Bin k of this impulse is exp(-i * pi * k / 4): 1 for bin 0, -1 for bin 4, which is stored
    // second, then (h, -h), (0, -1) and (-h, -h) for bins 1 to 3. This fixes the sign of the
    // exponent as well as the packing.
    const std::vector<float> want = {1, -1, h, -h, 0, -1, -h, -h};
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(a[i], want[i], 1e-7f) << "float " << i;
}

TEST(RealFft, thirtyTwoPointTables)
{
    RealFftWork work(32);
    std::vector<float> a(32, 0.0f);
    // The tables depend on the size and not on the signal, so zeros are enough to get them built.
    work.run(32, 1, a.data());

    // Cosine and sine pairs for 0, 45, 22.5 and 67.5 degrees, that is, steps 0, 2, 1, 3 of 22.5
    // degrees in bit-reversed order.
    const float twiddles[] = {1.0f,         0.0f,         0.707106769f, 0.707106769f,
                              0.923879504f, 0.382683456f, 0.382683456f, 0.923879504f};
    // Entry 0 is cos(pi / 4); entry i from 1 on is half of cos(i * pi / 16), so entry 4 is 0.7071
    // / 2 = 0.35355. This table follows directly after the n / 4 = 8 twiddle floats.
    const float cosines[] = {0.707106769f, 0.490392625f, 0.461939752f, 0.415734798f,
                             0.353553385f, 0.277785122f, 0.191341728f, 0.0975451618f};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(work.trig[i], twiddles[i]) << "twiddle " << i;
        EXPECT_FLOAT_EQ(work.trig[8 + i], cosines[i]) << "cosine " << i;
    }
}

TEST(RealFft, tablesAreBuiltOnceAndReused)
{
    const int n = 256;
    RealFftWork work(n);
    std::vector<float> a = randomSignal(n, 3u);
    work.run(n, 1, a.data());
    // The first two entries record the lengths of the twiddle and cosine tables, 64 each here; the
    // transform goes by them to tell whether its tables are large enough.
    EXPECT_EQ(work.index[0], n / 4);
    EXPECT_EQ(work.index[1], n / 4);

    // A rebuild would overwrite the marked twiddle.
    work.trig[3] = 123.0f;
    // The output is left unchecked because the marked twiddle spoils it.
    work.run(n, 1, a.data());
    EXPECT_EQ(work.trig[3], 123.0f);
    EXPECT_EQ(work.index[0], n / 4);
    EXPECT_EQ(work.index[1], n / 4);
}

TEST(RealFft, tablesBuiltForALargerSizeServeSmallerSizes)
{
    RealFftWork work(4096);
    std::vector<float> big(4096, 0.0f);
    work.run(4096, 1, big.data());

    // In bit-reversed order a longer twiddle table begins with the angles of a shorter one, so
    // small sizes can read its front. The recorded length must stay at 4096 / 4 = 1024, since a
    // rebuild for a smaller n would spoil the tables for the large one.
    for (int n = 4; n <= 2048; n *= 2)
    {
        const std::vector<float> x = randomSignal(n, 11u);
        const std::vector<double> xd(x.begin(), x.end());
        std::vector<float> a = x;
        work.run(n, 1, a.data());
        EXPECT_LT(relativeError(a, pack(fastDft(xd))), tolerance) << "n = " << n;
        EXPECT_EQ(work.index[0], 1024) << "tables kept";
    }
}

TEST(RealFft, backwardCoreConjugatesForwardCore)
{
    for (int n : {4, 8, 16, 32, 64, 128})
    {
        RealFftWork work(n);
        // The cores receive only the trig table and no index area to record a build in, so a full
        // transform of the same size has to come first.
        std::vector<float> warm(static_cast<size_t>(n), 0.0f);
        work.run(n, 1, warm.data()); // builds the twiddles

        const std::vector<float> x = randomSignal(n, 5u);
        std::vector<float> forward = x, backward = x;
        complexFftForwardCore(n, forward.data(), work.trig.data());
        complexFftBackwardCore(n, backward.data(), work.trig.data());
        for (int i = 0; i < n; i += 2)
        {
            // For the same input the backward core gives the forward result with its imaginary
            // parts negated. That equals an inverse transform of the conjugated input, so a caller
            // who wants a plain inverse must conjugate the input too.
            EXPECT_EQ(backward[i], forward[i]);
            EXPECT_EQ(backward[i + 1], -forward[i + 1]);
        }
    }
}

TEST(RealFft, bitReversalMovesEveryValueToItsReversedIndex)
{
    for (int values : {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024})
    {
        std::vector<float> a(2 * static_cast<size_t>(values));
        for (int i = 0; i < values; ++i)
        {
            // Each complex value is (i, -i), which shows its origin and also reveals a pair whose
            // halves were separated.
            a[2 * i] = static_cast<float>(i);
            a[2 * i + 1] = static_cast<float>(-i);
        }
        std::vector<int> offsets(static_cast<size_t>(std::sqrt(values)) + 1);
        // The length counts floats, two for each complex value, while the offsets area grows with
        // the square root of the number of values: 33 entries for 1024.
        bitReversePermute(2 * values, offsets.data(), a.data());

        int bits = 0;
        while ((1 << bits) < values)
            ++bits;
        for (int i = 0; i < values; ++i)
        {
            int reversed = 0;
            // Mirrors the low bits of i: with 8 values there are 3 bits, so 1 (001) goes to 4
            // (100) and 3 (011) to 6 (110).
            for (int b = 0; b < bits; ++b)
                reversed |= ((i >> b) & 1) << (bits - 1 - b);
            ASSERT_EQ(a[2 * reversed], static_cast<float>(i)) << values << " values";
            ASSERT_EQ(a[2 * reversed + 1], static_cast<float>(-i)) << values << " values";
        }
    }
}

TEST(RealFft, everyValueStaysWithinRoundingOfTheExactTransform)
{
    // Features computed with this transform trained the beat tracker's network. The input
    // comes from integer arithmetic only, so it is the same everywhere; the output is not
    // bit for bit, since the twiddles come from libm's cosf and sinf, whose last bits may
    // differ between libm builds and their processor-specific variants, and a faster
    // arrangement may add in another order. So each value, not only the norm, is held
    // within 1e-5 of the spectrum's root mean square of the double-precision transform:
    // single-precision rounding leaves at most 1.1e-6 of it up to n = 8192, while a wrong
    // twiddle, a value in the wrong place or a scale error moves a value by far more.
    constexpr double bound = 1e-5;
    // The state runs on from one size to the next, so adding, dropping or reordering sizes changes
    // the input of those that follow.
    std::uint32_t state = 3u;
    for (int n = 4; n <= 8192; n *= 2)
    {
        SCOPED_TRACE(::testing::Message() << "n = " << n);
        std::vector<float> a(static_cast<size_t>(n));
        for (float& v : a)
        {
            state = state * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly, and dividing by 2^23 and subtracting 1 maps
            // them to [-1, 1) without rounding: 12582912 becomes 1.5 - 1 = 0.5.
            v = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
        }
        // Copied before the transform overwrites a, as both references need the original signal.
        const std::vector<double> x(a.begin(), a.end());
        RealFftWork work(n);

        work.run(n, 1, a.data());
        const std::vector<double> spectrum = pack(fastDft(x));
        EXPECT_LT(largestErrorOverRms(a, spectrum), bound) << "forward";

        work.run(n, -1, a.data());
        std::vector<double> scaled(x);
        for (double& v : scaled)
            v *= n / 2;
        EXPECT_LT(largestErrorOverRms(a, scaled), bound) << "inverse of the forward";
    }
}

TEST(RealFft, windowedForwardMatchesCopyWindowTransformBitForBit)
{
    struct Case
    {
        int n, inputFloats;
        bool windowed;
        int tableSize; // the size the work areas are first used with
    };
    // An input shorter than n, as in 64 with 32, tests zero padding; 512 with a table size of 8192
    // tests tables left by a larger transform.
    const Case cases[] = {
        {4, 4, true, 4},          {8, 8, false, 8},          {16, 16, true, 16},
        {32, 32, false, 32},      {64, 32, true, 64},        {1024, 1024, true, 1024},
        {2048, 2048, true, 2048}, {4096, 4096, false, 4096}, {4096, 1024, true, 4096},
        {512, 512, true, 8192},   {8192, 8192, true, 8192}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "n " << c.n << ", input " << c.inputFloats << ", table " << c.tableSize);
        const std::vector<float> x = randomSignal(c.inputFloats, 21u);
        const std::vector<float> window = randomSignal(c.inputFloats, 22u);

        // Starting from zeros supplies the padding behind a short input.
        std::vector<float> want(static_cast<size_t>(c.n), 0.0f);
        for (int i = 0; i < c.inputFloats; ++i)
            want[static_cast<size_t>(i)] =
                c.windowed ? window[static_cast<size_t>(i)] * x[static_cast<size_t>(i)]
                           : x[static_cast<size_t>(i)];
        RealFftWork reference(c.tableSize);
        // Both work areas go through the same larger run first, so the two transforms read tables
        // built alike and a difference in bits can only come from the transforms.
        if (c.tableSize > c.n)
        {
            std::vector<float> larger(static_cast<size_t>(c.tableSize), 0.0f);
            reference.run(c.tableSize, 1, larger.data());
        }
        reference.run(c.n, 1, want.data());

        RealFftWork work(c.tableSize);
        if (c.tableSize > c.n)
        {
            std::vector<float> larger(static_cast<size_t>(c.tableSize), 0.0f);
            work.run(c.tableSize, 1, larger.data());
        }
        std::vector<int> reversed(static_cast<size_t>(c.n / 2));
        fillBitReversedIndices(c.n / 2, reversed.data());
        // Filled with -1 so that a float left unwritten does not pass for a zero.
        std::vector<float> got(static_cast<size_t>(c.n), -1.0f);
        std::vector<float> scratch(static_cast<size_t>(c.n));
        realFftForwardWindowed(c.n, x.data(), c.windowed ? window.data() : nullptr, c.inputFloats,
                               reversed.data(), got.data(), scratch.data(), work.index.data(),
                               work.trig.data());
        // Comparing bytes is stricter than comparing floats, since it also tells -0.0 from 0.0. A
        // change in the order of the additions on one path alone can break it.
        EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0);
    }
}
