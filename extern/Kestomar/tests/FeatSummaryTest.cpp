/*
 * Checks the path from timed feature frames to bar phase. computeBeatFeatures() picks a frame for
 * each beat, removes the mean and fills a distance matrix, which is read as similarities in full
 * mode or turned into a novelty curve by a checkerboard kernel in lag mode; estimateBeatPhase()
 * then reads such a curve. The matrix, the beat rows and the novelty all depend on an earlier
 * computeBeatFeatures() call on the same summary. Expected values come from small hand-made tables
 * or from double-precision references computed here.
 */
#include "KestomarFeatSummary.h"
#include "KestomarNovelty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

using namespace orvkestomar;

namespace
{
constexpr int kernelSize = 32;
constexpr float kernelWidth = 2.5f;
constexpr int numFeatures = 28;

/** Frames of numFeatures random values, one every hop seconds from hop on. */
void makeRandomFrames(FeatureMatrix& frames, int count, float hop, unsigned seed)
{
    // The caller's fixed seed makes the frames repeat from run to run, so a failure can be
    // reproduced.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    frames.init(2000, 2000, numFeatures);
    std::vector<float> row(numFeatures);
    for (int i = 0; i < count; ++i)
    {
        for (float& v : row)
            v = value(random);
        // Frame i lies at hop x (i + 1), so with a hop of 1 s the frame times coincide with the
        // beat times of makeBeatTimes().
        frames.appendRow(row.data(), hop * static_cast<float>(i + 1));
    }
}

void makeRow(CTBuffer<float>& out, const std::vector<float>& values)
{
    out.allocate(1, static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        out.getRow(0)[i] = values[i];
}

/** Beat times 1, 2, ... count (seconds). */
void makeBeatTimes(CTBuffer<float>& out, int count)
{
    out.allocate(1, count);
    for (int i = 0; i < count; ++i)
        out.getRow(0)[i] = static_cast<float>(i + 1);
}

// One minus the cosine of the angle between two rows: 0 for the same direction, 1 for orthogonal
// rows, 2 for opposite ones. A zero row has no direction, so it gets 0.5 instead of a division by
// zero.
double referenceDistance(const float* a, const float* b, int n)
{
    double dot = 0.0, sa = 0.0, sb = 0.0;
    for (int i = 0; i < n; ++i)
    {
        dot += double(a[i]) * b[i];
        sa += double(a[i]) * a[i];
        sb += double(b[i]) * b[i];
    }
    const double p = std::sqrt(sa) * std::sqrt(sb);
    return p == 0.0 ? 0.5 : 1.0 - dot / p;
}
} // namespace

TEST(CheckerboardKernel, isAGaussianTaperedCheckerboard)
{
    CTBuffer<float> kernel;
    makeCheckerboardKernel(kernel, kernelSize, kernelWidth);
    ASSERT_EQ(kernel.getNumRows(), kernelSize);
    ASSERT_EQ(kernel.getLength(), kernelSize);

    // The taper in double precision: g[i] = exp(-a^2 / 2), a = (i - 16) * 2.5 / 16.
    std::vector<double> g(kernelSize);
    for (int i = 0; i < kernelSize / 2; ++i)
    {
        const double a = (i - 16) * 2.5 / 16.0;
        // The taper is mirrored about the gap between indices 15 and 16, so no sample sits at the
        // centre. Index 0 has a = -2.5 and the value exp(-3.125), and index 31 shares it.
        g[i] = g[kernelSize - 1 - i] = std::exp(-0.5 * a * a);
    }
    EXPECT_NEAR(g[0], std::exp(-3.125), 1e-15);
    EXPECT_NEAR(g[15], std::exp(-0.5 * 0.15625 * 0.15625), 1e-15);

    for (int x = 0; x < kernelSize; ++x)
        for (int y = 0; y < kernelSize; ++y)
        {
            // Quadrants on the diagonal, where both indices lie in the same half, are positive;
            // the two mixed ones are negative.
            const double sign = (x < 16) == (y < 16) ? 1.0 : -1.0;
            const double expected = sign * g[x] * g[y];
            // The tolerance is relative, because the corners are much smaller than the centre and
            // an absolute one would hardly test them.
            EXPECT_NEAR(kernel.getRow(x)[y], expected, 1e-6 * std::fabs(expected))
                << "x " << x << " y " << y;
        }

    struct Case
    {
        int x, y;
        float sign;
    } cases[] = {{0, 0, 1},   {15, 15, 1},  {16, 16, 1},  {31, 31, 1},
                 {0, 31, -1}, {15, 16, -1}, {16, 15, -1}, {31, 0, -1}};
    // Cells on both sides of the quadrant borders pin the sign change between 15 and 16, where an
    // off-by-one would show.
    for (const Case& c : cases)
        EXPECT_EQ(std::signbit(kernel.getRow(c.x)[c.y]), c.sign < 0) << c.x << ", " << c.y;
    EXPECT_EQ(kernel.getRow(0)[0], kernel.getRow(31)[31]);
}

TEST(CheckerboardKernel, refusesSizesBelowTwoAndNonFiniteWidths)
{
    CTBuffer<float> kernel;
    EXPECT_THROW(makeCheckerboardKernel(kernel, 1, kernelWidth), std::invalid_argument);
    EXPECT_THROW(makeCheckerboardKernel(kernel, 0, kernelWidth), std::invalid_argument);
    EXPECT_THROW(makeCheckerboardKernel(kernel, 32, NAN), std::invalid_argument);
    // The size and width are the ones accepted elsewhere in these tests, so it is the mode, 2,
    // that must be refused.
    EXPECT_THROW(KestomarFeatSummary(2, 32, kernelWidth), std::invalid_argument);
}

TEST(CosineDistance, matchesTheTable)
{
    const std::vector<float> a = {1.0f, 2.0f, -3.0f, 0.5f};
    const std::vector<float> opposite = {-1.0f, -2.0f, 3.0f, -0.5f};
    const std::vector<float> scaled = {2.0f, 4.0f, -6.0f, 1.0f};
    const std::vector<float> orthogonal = {2.0f, -1.0f, 0.0f, 0.0f};
    const std::vector<float> zero = {0.0f, 0.0f, 0.0f, 0.0f};
    // The scaled row shows that length does not matter, only direction. The zero row gives 0.5 on
    // either side and even against itself, where a plain formula would divide 0 by 0.
    struct Case
    {
        const char* what;
        const std::vector<float>& x;
        const std::vector<float>& y;
        float expected;
    } cases[] = {
        {"identical", a, a, 0.0f},
        {"same direction", a, scaled, 0.0f},
        {"opposite", a, opposite, 2.0f},
        {"orthogonal", a, orthogonal, 1.0f},
        {"zero and a row", zero, a, 0.5f},
        {"a row and zero", a, zero, 0.5f},
        {"zero to itself", zero, zero, 0.5f},
    };
    for (const Case& c : cases)
    {
        const float d = cosineDistance(c.x.data(), c.y.data(), 4);
        EXPECT_NEAR(d, c.expected, 1e-6f) << c.what;
        EXPECT_NEAR(d, referenceDistance(c.x.data(), c.y.data(), 4), 1e-6) << c.what;
    }
    EXPECT_EQ(cosineDistance(zero.data(), zero.data(), 4), 0.5f);
}

TEST(FeatSummary, sizesFollowTheBeatCount)
{
    FeatureMatrix frames;
    makeRandomFrames(frames, 60, 1.0f, 1);
    // In lag mode the matrix has 32 rows and one column per beat, plus 16 when padded: 49 beats
    // give 65 columns. The novelty length is beats - 17 with or without padding and may go
    // negative. The values actually written number columns - 33, but not below 0: 65 columns give
    // 32, 49 give 16, and 5 give none.
    struct Case
    {
        int mode;
        int beats;
        bool padded;
        int rows, columns, noveltyLength, noveltyValues;
    } cases[] = {
        {KestomarFeatSummary::lagMode, 49, true, 32, 65, 32, 32},
        {KestomarFeatSummary::lagMode, 49, false, 32, 49, 32, 16},
        {KestomarFeatSummary::lagMode, 17, true, 32, 33, 0, 0},
        {KestomarFeatSummary::lagMode, 18, true, 32, 34, 1, 1},
        {KestomarFeatSummary::lagMode, 34, false, 32, 34, 17, 1},
        {KestomarFeatSummary::lagMode, 5, false, 32, 5, -12, 0},
        {KestomarFeatSummary::lagMode, 0, true, 32, 16, -17, 0},
        {KestomarFeatSummary::fullMode, 49, false, 49, 49, 32, -1},
    };
    for (const Case& c : cases)
    {
        KestomarFeatSummary summary(c.mode, kernelSize, kernelWidth);
        CTBuffer<float> beats;
        makeBeatTimes(beats, c.beats);
        summary.computeBeatFeatures(frames, beats, c.padded);
        int rows = 0, columns = 0;
        summary.getMatrixSize(rows, columns);
        EXPECT_EQ(rows, c.rows) << c.beats;
        EXPECT_EQ(columns, c.columns) << c.beats;
        EXPECT_EQ(summary.getNoveltyLength(), c.noveltyLength) << c.beats;
        EXPECT_EQ(summary.getKernelSize(), kernelSize);
        // A count of -1 marks the full-mode case, for which computeNovelty() would throw.
        if (c.noveltyValues < 0)
            continue;
        FeatureMatrix novelty;
        novelty.init(8, 8, 1);
        summary.computeNovelty(novelty);
        EXPECT_EQ(novelty.getCount(), c.noveltyValues) << c.beats << (c.padded ? " padded" : "");
        // Value i carries the time of beat i, which is i + 1 seconds here, with padding or
        // without.
        for (int i = 0; i < novelty.getCount(); ++i)
            EXPECT_EQ(novelty.getTime(i), static_cast<float>(i + 1));
    }
}

// Full mode has no lag matrix for the kernel to run along, so the call must throw even with plenty
// of beats.
TEST(FeatSummary, noveltyNeedsALagSummary)
{
    FeatureMatrix frames;
    makeRandomFrames(frames, 60, 1.0f, 1);
    CTBuffer<float> beats;
    makeBeatTimes(beats, 60);
    KestomarFeatSummary summary(KestomarFeatSummary::fullMode, kernelSize, kernelWidth);
    summary.computeBeatFeatures(frames, beats, false);
    FeatureMatrix novelty;
    novelty.init(60, 60, 1);
    EXPECT_THROW(summary.computeNovelty(novelty), std::logic_error);
}

TEST(FeatSummary, eachBeatTakesTheNearestFrameTheEarlierOnATie)
{
    // Frames at 1, 2 and 3 s, each a multiple of its own unit vector.
    FeatureMatrix frames;
    frames.init(10, 10, 3);
    const float rows[3][3] = {{4, 0, 0}, {0, 8, 0}, {0, 0, 16}};
    for (int i = 0; i < 3; ++i)
        frames.appendRow(rows[i], static_cast<float>(i + 1));

    // 1.5 and 2.5 lie halfway between two frames and take the earlier one, while 1.51 already
    // takes the later. Times before the first or far beyond the last frame take the frame at that
    // end.
    struct Case
    {
        float time;
        int frame;
    } cases[] = {{0.0f, 0}, {1.0f, 0},  {1.5f, 0},  {1.51f, 1},        {2.0f, 1},
                 {2.5f, 1}, {2.75f, 2}, {10.0f, 2}, {3.4028235e38f, 2}};
    std::vector<float> times;
    for (const Case& c : cases)
        times.push_back(c.time);
    CTBuffer<float> beats;
    makeRow(beats, times);

    KestomarFeatSummary summary(KestomarFeatSummary::lagMode, kernelSize, kernelWidth);
    summary.computeBeatFeatures(frames, beats, false);
    const FeatureMatrix& beatRows = summary.getBeatRows();
    ASSERT_EQ(beatRows.getCount(), static_cast<int>(times.size()));

    // The rows have the mean removed; the mean of the chosen frames, in double.
    double mean[3] = {0, 0, 0};
    for (const Case& c : cases)
        for (int d = 0; d < 3; ++d)
            mean[d] += rows[c.frame][d] / double(times.size());
    for (size_t i = 0; i < times.size(); ++i)
    {
        EXPECT_EQ(beatRows.getTime(static_cast<int>(i)), cases[i].time);
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(beatRows.getRow(static_cast<int>(i))[d], rows[cases[i].frame][d] - mean[d],
                        1e-5)
                << "beat at " << cases[i].time;
    }
}

TEST(FeatSummary, fullMatrixHoldsEveryPairAndItsDiagonalIsOneOrHalfForAZeroRow)
{
    // Beats on frames a, -a, 0, a, -a: the mean is zero, so the silent beat
    // stays a zero row.
    FeatureMatrix frames;
    frames.init(10, 10, 3);
    const float rows[3][3] = {{1, 2, 0.5f}, {-1, -2, -0.5f}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i)
        frames.appendRow(rows[i], static_cast<float>(i));
    CTBuffer<float> beats;
    makeRow(beats, {0.0f, 1.0f, 2.0f, 0.0f, 1.0f});

    KestomarFeatSummary summary(KestomarFeatSummary::fullMode, kernelSize, kernelWidth);
    summary.computeBeatFeatures(frames, beats, false);
    CTBuffer<float> similarity;
    similarity.allocate(5, 5);
    similarity.getRow(4)[1] = 99.0f; // no pair there: must stay as it was
    // Row m, column i of the result holds the similarity of beats i and i + m, so row m has 5 - m
    // values and the cells after them are not written.
    summary.getSimilarityMatrix(similarity, false);

    struct Case
    {
        int lag;
        std::vector<float> similarity;
    } cases[] = {
        {0, {1.0f, 1.0f, 0.5f, 1.0f, 1.0f}}, // the diagonal
        {1, {-1.0f, 0.5f, 0.5f, -1.0f}},
        {2, {0.5f, -1.0f, 0.5f}},
        {3, {1.0f, 1.0f}},
        {4, {-1.0f}},
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < c.similarity.size(); ++i)
            EXPECT_NEAR(similarity.getRow(c.lag)[i], c.similarity[i], 1e-6f)
                << "lag " << c.lag << " beat " << i;
    EXPECT_EQ(similarity.getRow(0)[2], 0.5f);
    EXPECT_EQ(similarity.getRow(4)[1], 99.0f);

    CTBuffer<float> tooSmall;
    // Five beats need five lags, so four rows must be refused although the columns suffice.
    tooSmall.allocate(4, 5);
    EXPECT_THROW(summary.getSimilarityMatrix(tooSmall, false), std::invalid_argument);
}

TEST(FeatSummary, fullMatrixEqualsCosineDistanceOfTheBeatRows)
{
    FeatureMatrix frames;
    makeRandomFrames(frames, 300, 0.1f, 7);
    CTBuffer<float> beats;
    makeBeatTimes(beats, 25);
    KestomarFeatSummary summary(KestomarFeatSummary::fullMode, kernelSize, kernelWidth);
    summary.computeBeatFeatures(frames, beats, false);
    const FeatureMatrix& beatRows = summary.getBeatRows();
    const CTBuffer<float>& distances = summary.getDistanceMatrix();
    // The comparison is exact: the matrix must hold the same bits as cosineDistance() on the
    // mean-free rows, so any faster way of filling it has to keep the order of its arithmetic.
    for (int i = 0; i < 25; ++i)
        for (int m = 0; i + m < 25; ++m)
            EXPECT_EQ(distances.getRow(m)[i],
                      cosineDistance(beatRows.getRow(i), beatRows.getRow(i + m), numFeatures));
}

// The analysis keeps one table of similarities: the summary's own triangle of
// distances, turned into 1 - distance in place and handed over. Its values are
// those of the copy getSimilarityMatrix writes, to the bit.
TEST(FeatSummary, takenSimilarityIsTheTriangleGetSimilarityMatrixWould)
{
    FeatureMatrix frames;
    makeRandomFrames(frames, 300, 0.1f, 11);
    CTBuffer<float> beats;
    makeBeatTimes(beats, 40);
    KestomarFeatSummary summary(KestomarFeatSummary::fullMode, kernelSize, kernelWidth);
    summary.computeBeatFeatures(frames, beats, false);
    ASSERT_TRUE(summary.getDistanceMatrix().isTriangle());
    CTBuffer<float> copied;
    copied.allocate(40, 40);
    summary.getSimilarityMatrix(copied, false);

    CTBuffer<float> taken;
    taken.allocate(3, 3); // replaced
    // The copy above has to be made first, since this call converts the distances in place and
    // leaves the summary without a matrix.
    summary.takeSimilarityMatrix(taken);
    ASSERT_TRUE(taken.isTriangle());
    ASSERT_EQ(taken.getNumRows(), 40);
    ASSERT_EQ(taken.getLength(), 40);
    for (int m = 0; m < 40; ++m)
    {
        ASSERT_EQ(taken.getRowLength(m), 40 - m);
        for (int i = 0; i < 40 - m; ++i)
            EXPECT_EQ(taken.getRow(m)[i], copied.getRow(m)[i]) << "lag " << m << " beat " << i;
    }
    EXPECT_TRUE(summary.getDistanceMatrix().isEmpty());

    // A lag summary holds a rectangle, not a triangle, so there is nothing it could hand over in
    // this form.
    KestomarFeatSummary lag(KestomarFeatSummary::lagMode, kernelSize, kernelWidth);
    lag.computeBeatFeatures(frames, beats, false);
    EXPECT_FALSE(lag.getDistanceMatrix().isTriangle());
    EXPECT_THROW(lag.takeSimilarityMatrix(taken), std::logic_error);
}

TEST(FeatSummary, lagMatrixLeavesTheLastKernelOfBeatsEmpty)
{
    FeatureMatrix frames;
    makeRandomFrames(frames, 100, 1.0f, 3);
    CTBuffer<float> beats;
    makeBeatTimes(beats, 80);
    for (bool padded : {false, true})
    {
        KestomarFeatSummary summary(KestomarFeatSummary::lagMode, kernelSize, kernelWidth);
        summary.computeBeatFeatures(frames, beats, padded);
        // Padding puts half a kernel of zero columns in front, which moves beat i to column i +
        // 16.
        const int offset = padded ? 16 : 0;
        const CTBuffer<float>& distances = summary.getDistanceMatrix();
        for (int m = 0; m < kernelSize; ++m)
        {
            for (int c = 0; c < offset; ++c)
                EXPECT_EQ(distances.getRow(m)[c], 0.0f);
            // Beats 48 to 79 stay empty in every lag, including those whose partner beat i + m
            // still exists.
            for (int i = 80 - kernelSize; i < 80; ++i)
                EXPECT_EQ(distances.getRow(m)[offset + i], 0.0f) << "lag " << m << " beat " << i;
            if (m > 0) // lag 0 is a beat's distance to itself
            {
                // Beat 47 is the last one filled, and even its longest lag stays in range: 47 + 31
                // = 78, below 80.
                EXPECT_GT(distances.getRow(m)[offset + 80 - kernelSize - 1], 0.0f);
            }
        }
    }
}

TEST(FeatSummary, noveltyMatchesADoublePrecisionKernelSum)
{
    FeatureMatrix frames;
    makeRandomFrames(frames, 120, 1.0f, 11);
    CTBuffer<float> beats;
    makeBeatTimes(beats, 100);
    CTBuffer<float> kernel;
    makeCheckerboardKernel(kernel, kernelSize, kernelWidth);

    for (bool padded : {false, true})
    {
        KestomarFeatSummary summary(KestomarFeatSummary::lagMode, kernelSize, kernelWidth);
        summary.computeBeatFeatures(frames, beats, padded);
        FeatureMatrix novelty;
        novelty.init(100, 100, 1);
        summary.computeNovelty(novelty);
        const FeatureMatrix& rows = summary.getBeatRows();

        // Beat at column c, or none for the padding and the beats whose
        // distances the lag matrix leaves out.
        const int offset = padded ? 16 : 0;
        // The first index is the earlier beat, because the loops below keep y at or above x. It
        // alone decides whether the pair is present: beats 68 and later count as 0, and so do
        // padding columns.
        auto distance = [&](int cx, int cy)
        {
            const int i = cx - offset, j = cy - offset;
            if (i < 0 || i >= 100 - kernelSize)
                return 0.0;
            return referenceDistance(rows.getRow(i), rows.getRow(j), numFeatures);
        };
        // 100 beats give 116 columns with padding and 100 without, and 33 fewer values: 83 and 67.
        ASSERT_EQ(novelty.getCount(), padded ? 83 : 67);
        for (int i = 0; i < novelty.getCount(); ++i)
        {
            double v = 0.0;
            // Starting y at x takes each symmetric pair once. The sum is negated because large
            // distances fall under the kernel's negative quadrant at a boundary, and novelty
            // should peak there.
            for (int x = 0; x < kernelSize; ++x)
                for (int y = x; y < kernelSize; ++y)
                    v += double(kernel.getRow(x)[y]) * distance(i + x, i + y);
            // With one column per row the values lie next to each other, so index i from row 0
            // reaches row i.
            EXPECT_NEAR(novelty.getRow(0)[i], -v, 1e-4) << i;
        }
    }
}

TEST(BeatPhase, picksTheOffsetWithTheLargestSumLeavingOutTheLastBar)
{
    struct Case
    {
        std::vector<float> novelty;
        int beatsPerBar;
        int phase;
    } cases[] = {
        {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}, 4, 2},
        {{5, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}, 4, 0},
        {{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5}, 3, 1}, // the 5 lies in the last bar
        {{1, 1, 1, 1, 1, 1, 1, 1}, 4, 0},             // a tie goes to the first
        {{3, 9, 2}, 1, 0},
        {{}, 4, 0},
        {{1, 2}, 4, 0},
    };
    for (const Case& c : cases)
    {
        FeatureMatrix novelty;
        novelty.init(16, 16, 1);
        for (size_t i = 0; i < c.novelty.size(); ++i)
            novelty.appendRow(&c.novelty[i], static_cast<float>(i));
        EXPECT_EQ(estimateBeatPhase(novelty, c.beatsPerBar), c.phase);
    }
    FeatureMatrix novelty;
    novelty.init(4, 4, 1);
    // A bar of zero beats has no phases to choose from and must be refused.
    EXPECT_THROW(estimateBeatPhase(novelty, 0), std::invalid_argument);
}
